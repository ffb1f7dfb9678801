/*
 * Unit tests for the login-file account store. Each test starts from its own ProgramFolder, then
 * either seeds kLoginFile by hand or creates accounts with AddUserAccount. It calls CheckLogin and
 * verifyLogin and checks both their answers and the exact bytes of the file. The cases show
 * CheckLogin answering with a tax registration code, "1" for a wrong password or "2" for an
 * unknown user, while verifyLogin returns a LoginCheck kind. Covered are salted hashing at
 * creation, rehashing a clear-text record at its first accepted login, refusing stored hashes that
 * cannot be checked, and refusing unsafe user names without writing anything.
 */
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

// Both User and Account elements count as records, and when a user id repeats the later record
// decides. So alice with "old" gets "1", because her last record holds "new" and code T3. Both
// fields must match exactly: "Bob" and "bob " are unknown ("2"), while "pw" and "Pw " are wrong
// passwords ("1").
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
  // The streamed user/password pair names the failing case in the test output.
  for (const Case& c : cases)
    EXPECT_EQ(CheckLogin(c.user, c.password), c.expected) << c.user << "/" << c.password;
}

// The records of an account file as "element/.../element=text" lines, in order.
std::vector<std::string> flatten(xml::Node node, const std::string& path = "") {
  std::vector<std::string> out;
  const std::string here = path + "/" + node.name();
  // Only childless elements yield a line, and the path holds every ancestor name, as in
  // /Users/User/UserId=alice. Two records with the same content therefore give identical lines,
  // and only their order tells them apart.
  if (node.children().empty()) out.push_back(here + "=" + node.text());
  for (xml::Node c : node.children()) {
    auto below = flatten(c, here);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

TEST(Accounts, PasswordsAreStoredAsSaltedHashesOnly) {
  ProgramFolder folder;
  ASSERT_TRUE(AddUserAccount("u1", "s3cret-口令", "u1"));
  ASSERT_TRUE(AddUserAccount("u2", "s3cret-口令", "u2"));
  const std::string file = ProgramFolder::read(kLoginFile);
  // Searching the raw bytes catches the clear password anywhere in the file, not only inside
  // Password elements.
  EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;

  xml::Document doc = xml::Document::load(kLoginFile);
  const std::string h1 = doc.root().firstChild().childText("Password");
  const std::string h2 = doc.root().lastChild("User").childText("Password");
  EXPECT_TRUE(h1.starts_with("$argon2id$")) << h1;
  EXPECT_NE(h1, h2) << "the same password gets another salt";

  struct Case {
    const char* user;
    const char* password;
    LoginCheck::Kind kind;
  } cases[] = {
      {"u1", "s3cret-口令", LoginCheck::Kind::Accepted},
      {"u1", "s3cret-口令 ", LoginCheck::Kind::WrongPassword},
      {"u1", "", LoginCheck::Kind::WrongPassword},
      {"u1", h1.c_str(), LoginCheck::Kind::WrongPassword},  // the hash is no password
      {"u3", "s3cret-口令", LoginCheck::Kind::NoSuchUser},
  };
  // The case that passes h1 itself as the password must be refused, so the check hashes the input
  // rather than comparing it with the stored text.
  for (const Case& c : cases) EXPECT_EQ(verifyLogin(c.user, c.password).kind, c.kind) << c.password;
  // Checking an already-hashed record must leave the file byte for byte as it was, whether the
  // login is accepted or refused.
  EXPECT_EQ(ProgramFolder::read(kLoginFile), file) << "a hashed record is not rewritten";
}

TEST(Accounts, ARecordInClearLogsInAndIsHashedAtThatLogin) {
  ProgramFolder folder;
  // Alice's last record is an Account element with a clear password, and its tax code is written
  // as character references, which verifyLogin must decode.
  ProgramFolder::write(kLoginFile, R"(<?xml version="1.0" encoding="GB2312"?>
<Users>
  <!-- written by release 0.9 -->
  <User><UserId>alice</UserId><Password>old</Password><TaxRegCode>T1</TaxRegCode></User>
  <User><UserId>bob</UserId><Password>Pw</Password><TaxRegCode>T2</TaxRegCode></User>
  <Account><UserId>alice</UserId><Password>pa55</Password><TaxRegCode>&#x7EB3;&#x7A0E;&#x4EBA;</TaxRegCode></Account>
</Users>)");
  const std::string before = ProgramFolder::read(kLoginFile);

  // A refused login leaves the file as it was.
  EXPECT_EQ(verifyLogin("alice", "old").kind, LoginCheck::Kind::WrongPassword);
  EXPECT_EQ(verifyLogin("carol", "pa55").kind, LoginCheck::Kind::NoSuchUser);
  EXPECT_EQ(ProgramFolder::read(kLoginFile), before);

  std::vector<std::string> expected = flatten(xml::Document::load(kLoginFile).root());
  LoginCheck ok = verifyLogin("alice", "pa55");
  EXPECT_EQ(ok.kind, LoginCheck::Kind::Accepted);
  EXPECT_EQ(ok.taxRegCode, "纳税人");

  xml::Document after = xml::Document::load(kLoginFile);
  EXPECT_EQ(after.encoding(), "GB2312");
  const std::string hash = after.root().lastChild("Account").childText("Password");
  EXPECT_TRUE(isPasswordHash(hash)) << hash;
  EXPECT_EQ(ProgramFolder::read(kLoginFile).find("pa55"), std::string::npos);
  // Nothing else changed: not the other records (bob's stays in clear until he logs in).
  for (std::string& line : expected)
    if (line == "/Users/Account/Password=pa55") line = "/Users/Account/Password=" + hash;
  EXPECT_EQ(flatten(after.root()), expected);
  EXPECT_NE(ProgramFolder::read(kLoginFile).find("written by release 0.9"), std::string::npos);

  // From now on the hash decides, and a second login writes nothing.
  const std::string hashed = ProgramFolder::read(kLoginFile);
  // After the rehash the same password still yields the code. "old" still fails because the last
  // alice record decides. Nothing is written again.
  EXPECT_EQ(CheckLogin("alice", "pa55"), "纳税人");
  EXPECT_EQ(CheckLogin("alice", "old"), "1");
  EXPECT_EQ(ProgramFolder::read(kLoginFile), hashed);
}

// Each stored hash names argon2id but has a cost or form the client must not run: huge memory, a
// huge pass count, 64 lanes, another version number, no version, an empty memory value, no fields,
// or a 200-character tail with no separate hash. verifyLogin must throw an Error naming
// INFO_LOGIN.xml instead of answering.
TEST(Accounts, AStoredHashThatCannotBeCheckedIsAnErrorNotAHang) {
  ProgramFolder folder;
  const std::string salt = "$c29tZXNhbHRzb21lc2FsdA$";
  const std::string hashes[] = {
      "$argon2id$v=19$m=4194304,t=2,p=1" + salt + "AAAA",      // 4 GB of memory
      "$argon2id$v=19$m=65536,t=4000000000,p=1" + salt + "AAAA",  // hours of passes
      "$argon2id$v=19$m=65536,t=2,p=64" + salt + "AAAA",
      "$argon2id$v=16$m=65536,t=2,p=1" + salt + "AAAA",
      "$argon2id$m=65536,t=2,p=1" + salt + "AAAA",
      "$argon2id$v=19$m=,t=2,p=1" + salt + "AAAA",
      "$argon2id$garbage",
      "$argon2id$v=19$m=65536,t=2,p=1$" + std::string(200, 'A'),
  };
  for (const std::string& h : hashes) {
    ProgramFolder::write(kLoginFile, "<Users><User><UserId>u</UserId><Password>" + h +
                                         "</Password><TaxRegCode>u</TaxRegCode></User></Users>");
    try {
      verifyLogin("u", "x");
      // Reached only if the bad hash produced an answer instead of an error.
      ADD_FAILURE() << h;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("INFO_LOGIN.xml"), std::string::npos) << e.what();
    }
  }
  // A well-formed hash of the cost this client writes, but of another password.
  ProgramFolder::write(kLoginFile, "<Users><User><UserId>u</UserId><Password>" +
                                       hashPassword("y") +
                                       "</Password><TaxRegCode>u</TaxRegCode></User></Users>");
  EXPECT_EQ(verifyLogin("u", "x").kind, LoginCheck::Kind::WrongPassword);
}

// The ids "1" and "2" equal CheckLogin's own failure answers, so only verifyLogin's kind can tell
// these logins apart. Its taxRegCode stays empty on refusal.
TEST(Accounts, UserIdsThatReadLikeTheCheckAnswersLogInLikeAnyOther) {
  ProgramFolder folder;
  ASSERT_TRUE(AddUserAccount("1", "one", "1"));
  ASSERT_TRUE(AddUserAccount("2", "two", "2"));
  struct Case {
    const char* user;
    const char* password;
    LoginCheck::Kind kind;
    const char* code;
  } cases[] = {
      {"1", "one", LoginCheck::Kind::Accepted, "1"},
      {"2", "two", LoginCheck::Kind::Accepted, "2"},
      {"1", "two", LoginCheck::Kind::WrongPassword, ""},
      {"3", "one", LoginCheck::Kind::NoSuchUser, ""},
  };
  for (const Case& c : cases) {
    LoginCheck check = verifyLogin(c.user, c.password);
    EXPECT_EQ(check.kind, c.kind) << c.user;
    EXPECT_EQ(check.taxRegCode, c.code) << c.user;
  }
}

// A user folder that already exists must not make creation fail. The new record's children must
// come in the order UserId, Password, TaxRegCode, under a root named LOGIN.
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

// An INFO.xml already in the user folder must be kept, not replaced by a fresh index.
TEST(Accounts, AnIndexAlreadyInTheFolderIsKept) {
  ProgramFolder folder;
  fs::create_directory("xml/u1");
  ProgramFolder::write("xml/u1/INFO.xml", "<INFO><kept/></INFO>");
  ASSERT_TRUE(AddUserAccount("u1", "p", "u1"));
  EXPECT_TRUE(xml::Document::load("xml/u1/INFO.xml").root().child("kept"));
}

// The refused names cover empty names, names that climb out of xml/, separators of either kind, a
// colon, and the program's own ZD_Pub folder and login file in any letter case. Each must throw
// before anything is written.
TEST(Accounts, RefusedOrFailedCreationWritesNothing) {
  ProgramFolder folder;
  const std::string before = ProgramFolder::read(kLoginFile);
  // The program's own folder and file in xml/, in any case, are no user folders.
  for (const char* bad : {"", "..", "../evil", "a/b", "a\\b", "x:y", "ZD_Pub", "zd_pub", "Zd_PUB",
                          "INFO_LOGIN.xml", "info_login.XML"}) {
    EXPECT_THROW(AddUserAccount(bad, "p", bad), Error) << bad;
    EXPECT_EQ(ProgramFolder::read(kLoginFile), before);
  }
  EXPECT_FALSE(fs::exists("evil"));
  EXPECT_TRUE(fs::is_empty("xml/ZD_Pub")) << "the dictionary folder became a user folder";
  // Any folder made for a refused name would raise this count above 2.
  EXPECT_EQ(std::distance(fs::directory_iterator("xml"), fs::directory_iterator()), 2)
      << "only INFO_LOGIN.xml and ZD_Pub";

  // With a truncated login file, creation fails with an error naming the file and makes no user
  // folder. CheckLogin then throws too, instead of reporting u2 as unknown.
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
