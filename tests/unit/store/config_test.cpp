#include "store/config.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/program_folder.h"

namespace quill {

using testing::ProgramFolder;

TEST(Config, ReadsTheDeliveredFile) {
  ProgramFolder folder;
  EXPECT_FALSE(ReadProductId().empty());
  EXPECT_EQ(ReadVersionInfo(), "1.0");
  EXPECT_EQ(ReadServerAddress(), "127.0.0.1:18080");
  EXPECT_EQ(ReadDownloadServerAddress(), "127.0.0.1:18080");
  EXPECT_EQ(ReadAgent().Address, "");
}

TEST(Config, LastOccurrenceWinsAndAbsentSectionsAreEmpty) {
  ProgramFolder folder;
  ProgramFolder::write("config.xml", R"(<?xml version="1.0" encoding="GB2312"?>
<any>
  <ServerIp><ip>first</ip><port>1</port></ServerIp>
  <Other><ip>x</ip></Other>
  <ServerIp><port> 8080</port><ip>host </ip></ServerIp>
  <Agent><Judge>1</Judge><Address>proxy</Address><Port>3128</Port><UserName>u</UserName></Agent>
</any>)");
  EXPECT_EQ(ReadServerAddress(), "host : 8080") << "joined as written, nothing trimmed";
  EXPECT_EQ(ReadDownloadServerAddress(), "");
  EXPECT_EQ(ReadProductId(), "");
  EXPECT_EQ(ReadVersionInfo(), "");
  RAgent agent = ReadAgent();
  EXPECT_EQ(agent.Judge, "1");
  EXPECT_EQ(agent.Address, "proxy");
  EXPECT_EQ(agent.Port, "3128");
  EXPECT_EQ(agent.UserName, "u");
  EXPECT_EQ(agent.PassWord, "");
}

TEST(Config, IsReadAnewOnEveryCall) {
  ProgramFolder folder;
  EXPECT_EQ(ReadServerAddress(), "127.0.0.1:18080");
  ProgramFolder::write("config.xml", "<c><ServerIp><ip>10.0.0.9</ip><port>80</port></ServerIp></c>");
  EXPECT_EQ(ReadServerAddress(), "10.0.0.9:80");
}

TEST(Config, MissingRequiredValuesAndBadFilesAreErrorsNamingTheFile) {
  ProgramFolder folder;
  struct Case {
    const char* content;  // nullptr: no file at all
    std::string (*read)(const std::string&);
  } cases[] = {
      {"<c><Product><productId>p</productId></Product></c>", ReadVersionInfo},
      {"<c><Product><productId></productId><versionInfo>1</versionInfo></Product></c>", ReadProductId},
      {"<c><ServerIp><ip>h</ip></ServerIp></c>", ReadServerAddress},
      {"<c><DownloadServerIp><port>1</port></DownloadServerIp></c>", ReadDownloadServerAddress},
      {"<c><ServerIp><ip>h</ip>", ReadServerAddress},
      {nullptr, ReadProductId},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("config.xml");
    if (c.content) ProgramFolder::write("config.xml", c.content);
    try {
      c.read("config.xml");
      ADD_FAILURE() << (c.content ? c.content : "no file");
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("config.xml"), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove("config.xml");
  EXPECT_THROW(ReadAgent(), Error);
}

}  // namespace quill
