#include "store/accounts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "store/doc_index.h"
#include "store/xml.h"
#include "support/program_folder.h"

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;

TEST(Accounts, CheckLoginComparesExactlyAndTheLastRecordDecides) {
  ProgramFolder folder;
  ProgramFolder::write(kLoginFile, R"(<?xml version="1.0" encoding="GB2312"?>
<Users>
  <User><UserId>alice</UserId><Password>old</Password><TaxRegCode>T1</TaxRegCode></User>
  <Account><UserId>bob</UserId><Password>Pw</Password><TaxRegCode>T2</TaxRegCode></Account>
  <User><UserId>alice</UserId><Password>new</Password><TaxRegCode>T3</TaxRegCode></User>
</Users>)");
  struct Case {
    const char* user;
    const char* password;
    const char* expected;
  } cases[] = {
      {"alice", "new", "T3"}, {"alice", "old", "1"}, {"bob", "Pw", "T2"},   {"bob", "pw", "1"},
      {"bob ", "Pw", "2"},    {"Bob", "Pw", "2"},    {"carol", "x", "2"},   {"bob", "Pw ", "1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckLogin(c.user, c.password), c.expected) << c.user << "/" << c.password;
}

TEST(Accounts, NewAccountGetsItsRecordFolderAndIndex) {
  ProgramFolder folder;
  fs::create_directory("xml/taxpayer1");  // a folder of that name already there does no harm
  ASSERT_TRUE(AddUserAccount("taxpayer1", "secret", "taxpayer1"));
  EXPECT_EQ(CheckLogin("taxpayer1", "secret"), "taxpayer1");

  xml::Document login = xml::Document::load(kLoginFile);
  EXPECT_EQ(login.encoding(), "GB2312");
  EXPECT_EQ(login.root().name(), "LOGIN");
  xml::Node user = login.root().lastChild("User");
  ASSERT_TRUE(user);
  std::vector<std::string> names;
  for (xml::Node c : user.children()) names.push_back(c.name());
  EXPECT_EQ(names, (std::vector<std::string>{"UserId", "Password", "TaxRegCode"}));

  xml::Document index = xml::Document::load("xml/taxpayer1/INFO.xml");
  EXPECT_EQ(index.encoding(), "GB2312");
  EXPECT_EQ(index.root().name(), "INFO");
}

TEST(Accounts, AnIndexAlreadyInTheFolderIsKept) {
  ProgramFolder folder;
  fs::create_directory("xml/u1");
  ProgramFolder::write("xml/u1/INFO.xml", "<INFO><kept/></INFO>");
  ASSERT_TRUE(AddUserAccount("u1", "p", "u1"));
  EXPECT_TRUE(xml::Document::load("xml/u1/INFO.xml").root().child("kept"));
}

TEST(Accounts, RefusedOrFailedCreationWritesNothing) {
  ProgramFolder folder;
  const std::string before = ProgramFolder::read(kLoginFile);
  for (const char* bad : {"", "..", "../evil", "a/b", "a\\b", "x:y"}) {
    EXPECT_THROW(AddUserAccount(bad, "p", bad), Error) << bad;
    EXPECT_EQ(ProgramFolder::read(kLoginFile), before);
  }
  EXPECT_FALSE(fs::exists("evil"));
  EXPECT_EQ(std::distance(fs::directory_iterator("xml"), fs::directory_iterator()), 2)
      << "only INFO_LOGIN.xml and ZD_Pub";

  ProgramFolder::write(kLoginFile, "<Users><User>");
  try {
    AddUserAccount("u2", "p", "u2");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("INFO_LOGIN.xml"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists("xml/u2"));
  EXPECT_THROW(CheckLogin("u2", "p"), Error);
}

}  // namespace quill
