/*
 * Unit tests for the config.xml readers and UpdateVersionInfo, run in a ProgramFolder whose
 * delivered config.xml gives the values checked first. The readers find sections by element name
 * under a root of any name, take the last section of that name, and join ip and port with a colon
 * without trimming. A file that is missing or malformed, or a present section lacking a value,
 * raises an Error naming config.xml. The file is read again at every call. UpdateVersionInfo
 * changes only the versionInfo text of the last Product section and returns whether it wrote.
 */
#include "store/config.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "store/xml.h"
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
  // The second ServerIp wins even though it lists port before ip, and its spaces are kept: "host "
  // + ":" + " 8080".
  EXPECT_EQ(ReadServerAddress(), "host : 8080") << "joined as written, nothing trimmed";
  EXPECT_EQ(ReadDownloadServerAddress(), "");
  EXPECT_EQ(ReadProductId(), "");
  EXPECT_EQ(ReadVersionInfo(), "");
  RAgent agent = ReadAgent();
  EXPECT_EQ(agent.Judge, "1");
  EXPECT_EQ(agent.Address, "proxy");
  EXPECT_EQ(agent.Port, "3128");
  EXPECT_EQ(agent.UserName, "u");
  // An Agent field missing from its section comes back empty.
  EXPECT_EQ(agent.PassWord, "");
}

TEST(Config, IsReadAnewOnEveryCall) {
  ProgramFolder folder;
  EXPECT_EQ(ReadServerAddress(), "127.0.0.1:18080");
  ProgramFolder::write("config.xml", "<c><ServerIp><ip>10.0.0.9</ip><port>80</port></ServerIp></c>");
  // The new value shows at once, so nothing is cached between calls.
  EXPECT_EQ(ReadServerAddress(), "10.0.0.9:80");
}

TEST(Config, MissingRequiredValuesAndBadFilesAreErrorsNamingTheFile) {
  ProgramFolder folder;
  struct Case {
    const char* content;  // nullptr: no file at all
    // Each reader takes the file name, which the loop passes as "config.xml".
    std::string (*read)(const std::string&);
  } cases[] = {
      {"<c><Product><productId>p</productId></Product></c>", ReadVersionInfo},
      {"<c><Product><productId></productId><versionInfo>1</versionInfo></Product></c>", ReadProductId},
      {"<c><ServerIp><ip>h</ip></ServerIp></c>", ReadServerAddress},
      {"<c><DownloadServerIp><port>1</port></DownloadServerIp></c>", ReadDownloadServerAddress},
      {"<c><ServerIp><ip>h</ip>", ReadServerAddress},
      {nullptr, ReadProductId},
  };
  // Removing the file first keeps each case independent, and lets the nullptr case run with no
  // file at all.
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
  // With no file, ReadAgent throws even though an absent Agent section only gives empty fields.
  EXPECT_THROW(ReadAgent(), Error);
}

TEST(Config, TheVersionOfAnEarlierReleaseIsBroughtUpToTheProgramsOwn) {
  ProgramFolder folder;
  // A folder made by 0.9 and edited since: its own servers, a proxy, a comment,
  // an element this client does not know, two Product sections (the last counts).
  const std::string old = R"(<?xml version="1.0" encoding="GB2312"?>
<config>
  <!-- settings of this office -->
  <Product><productId>OLD</productId><versionInfo>0.8</versionInfo></Product>
  <ServerIp><ip>tax.example.cn</ip><port>8443</port></ServerIp>
  <Product>
    <productId>QUILLMERE-ETAX</productId>
    <versionInfo>0.9</versionInfo>
  </Product>
  <DownloadServerIp><ip>update.example.cn</ip><port>80</port></DownloadServerIp>
  <Agent><Judge>1</Judge><Address>proxy</Address><Port>3128</Port><UserName>u</UserName><PassWord>p</PassWord></Agent>
  <Note>kept</Note>
</config>)";
  ProgramFolder::write("config.xml", old);
  // The expected document is the old text with only the last Product's version changed. Comparing
  // serializations then proves the comment, the unknown Note, the first Product's 0.8, the servers
  // and the proxy all stay as they were.
  xml::Document expected = xml::Document::parse(old, "config.xml");
  expected.root().lastChild("Product").child("versionInfo").setText("1.0");

  EXPECT_TRUE(UpdateVersionInfo("1.0"));
  EXPECT_EQ(ReadVersionInfo(), "1.0");
  EXPECT_EQ(ReadProductId(), "QUILLMERE-ETAX");
  EXPECT_EQ(ReadServerAddress(), "tax.example.cn:8443");
  EXPECT_EQ(xml::Document::load("config.xml").serialize(), expected.serialize())
      << "nothing but the version changed";

  // Up to date: the file is not touched.
  const std::string current = ProgramFolder::read("config.xml");
  EXPECT_FALSE(UpdateVersionInfo("1.0"));
  EXPECT_EQ(ProgramFolder::read("config.xml"), current);
}

TEST(Config, VersionUpdateOfOddFiles) {
  ProgramFolder folder;
  struct Case {
    const char* content;
    bool rewritten;
    const char* version;  // ReadVersionInfo afterwards; nullptr: the file stays as it was
  } cases[] = {
      {"<c><ServerIp><ip>h</ip><port>1</port></ServerIp></c>", false, nullptr},  // no Product
      {"<c><Product><productId>p</productId></Product></c>", true, "1.0"},
      {"<c><Product><productId>p</productId><versionInfo/></Product></c>", true, "1.0"},
  };
  for (const Case& c : cases) {
    ProgramFolder::write("config.xml", c.content);
    EXPECT_EQ(UpdateVersionInfo("1.0"), c.rewritten) << c.content;
    if (c.version)
      EXPECT_EQ(ReadVersionInfo(), c.version) << c.content;
    else
      EXPECT_EQ(ProgramFolder::read("config.xml"), c.content);
  }
  // A malformed file is reported with its name and left as it is.
  ProgramFolder::write("config.xml", "<c><Product><versionInfo>0.9</versionInfo>");
  try {
    UpdateVersionInfo("1.0");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("config.xml"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ProgramFolder::read("config.xml"), "<c><Product><versionInfo>0.9</versionInfo>");
}

}  // namespace quill
