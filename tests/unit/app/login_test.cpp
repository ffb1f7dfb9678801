/*
 * Tests LoginController.pressLogin, openSession and confirmNewAccount, each test in a fresh
 * ProgramFolder whose login file kLoginFile is filled by AddUserAccount. A RecordingOperator
 * answers the user's questions from its queued answers in order and keeps every message in shown,
 * so op.last() is the latest message and its text, caption and flags are checked. The controller
 * counts presses across calls, so each test builds a new controller wherever the count must start
 * over.
 */
#include "app/login.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/accounts.h"
#include "store/xml.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"

namespace quill {

using testing::ProgramFolder;
using testing::RecordingOperator;
using Outcome = LoginController::Outcome;

TEST(Login, AnswersEachPressAndTheFourthEndsTheProgram) {
  ProgramFolder folder;
  ASSERT_TRUE(AddUserAccount("u1", "pw", "u1"));
  RecordingOperator op;
  // The first press's question about a missing user takes Ok and gives CreateAccount; the second
  // press takes Cancel and gives CreateDeclined.
  op.answers = {Answer::Ok, Answer::Cancel};
  LoginController login(op);

  EXPECT_EQ(login.pressLogin("nobody", "x").outcome, Outcome::CreateAccount);
  EXPECT_EQ(op.last().text, "没有这个用户，是否添加此用户？");
  EXPECT_EQ(op.last().caption, "错误提示");
  EXPECT_EQ(op.last().flags, 1);

  EXPECT_EQ(login.pressLogin("nobody", "x").outcome, Outcome::CreateDeclined);

  // Passwords compare case by case: "PW" does not match "pw".
  EXPECT_EQ(login.pressLogin("u1", "PW").outcome, Outcome::WrongPassword);
  EXPECT_EQ(op.last().text, "输入密码错误，请再输入一次");
  EXPECT_EQ(op.last().caption, "错误提示");
  EXPECT_EQ(op.last().flags, 48);

  // The fourth press ends the program even with the right credentials.
  auto fourth = login.pressLogin("u1", "pw");
  EXPECT_EQ(fourth.outcome, Outcome::Terminate);
  EXPECT_EQ(op.last().text, "用户名或密码错误超过三次，现在退出系统");
  EXPECT_EQ(op.last().flags, 48);
  // The count includes the press that ended the program: four presses, four attempts.
  EXPECT_EQ(login.attempts(), 4);
}

TEST(Login, SuccessGivesTheTaxpayerCodeAndAFailedReadStillCounts) {
  ProgramFolder folder;
  ASSERT_TRUE(AddUserAccount("u1", "pw", "TAX-1"));
  RecordingOperator op;
  LoginController login(op);
  auto ok = login.pressLogin("u1", "pw");
  EXPECT_EQ(ok.outcome, Outcome::LoggedIn);
  EXPECT_EQ(ok.taxRegCode, "TAX-1");
  EXPECT_TRUE(op.shown.empty());

  Session s = openSession("u1", ok.taxRegCode);
  EXPECT_EQ(s.UserID, "u1");
  EXPECT_EQ(s.TaxRegCode, "TAX-1");
  EXPECT_EQ(s.Version, "1.0");
  EXPECT_EQ(s.LatestVersionInfo, "");

  // With the login file gone, the press throws instead of returning an outcome, yet the count
  // still rises from 1 to 2.
  std::filesystem::remove(kLoginFile);
  EXPECT_ANY_THROW(login.pressLogin("u1", "pw"));
  EXPECT_EQ(login.attempts(), 2);

  // Without config.xml the credentials are accepted but no session opens.
  std::filesystem::remove("config.xml");
  // openSession must throw here, and its message must name config.xml; ADD_FAILURE catches the
  // case where it returned.
  try {
    openSession("u1", "TAX-1");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("config.xml"), std::string::npos);
  }
}

// Numeric user ids log in like any other. A stored record whose id is the shared dictionary
// folder's name is refused with UserIdRefused, an empty code and one message naming it.
TEST(Login, TheKindOfTheAnswerDecidesNotItsText) {
  ProgramFolder folder;
  ASSERT_TRUE(AddUserAccount("1", "pw", "1"));
  ASSERT_TRUE(AddUserAccount("2", "pw", "2"));
  // A record an earlier release let in: the shared dictionary folder as a user folder.
  xml::Document accounts = xml::Document::load(kLoginFile);
  xml::Node old = accounts.root().append("User");
  old.append("UserId", "ZD_Pub");
  old.append("Password", "pw");
  old.append("TaxRegCode", "ZD_Pub");
  accounts.save(kLoginFile);

  struct Case {
    const char* user;
    Outcome outcome;
    const char* code;
  } cases[] = {
      {"1", Outcome::LoggedIn, "1"},
      {"2", Outcome::LoggedIn, "2"},
      {"ZD_Pub", Outcome::UserIdRefused, ""},
  };
  // Each case gets its own controller and operator, so counts and shown messages do not carry
  // over.
  for (const Case& c : cases) {
    RecordingOperator op;
    LoginController login(op);
    auto r = login.pressLogin(c.user, "pw");
    EXPECT_EQ(r.outcome, c.outcome) << c.user;
    EXPECT_EQ(r.taxRegCode, c.code) << c.user;
    if (c.outcome == Outcome::UserIdRefused) {
      ASSERT_EQ(op.shown.size(), 1u);
      EXPECT_NE(op.last().text.find("ZD_Pub"), std::string::npos) << op.last().text;
      EXPECT_EQ(op.last().caption, "错误提示");
      EXPECT_EQ(op.last().flags, 48);
    } else {
      EXPECT_TRUE(op.shown.empty()) << c.user << ": " << op.last().text;
    }
  }

  // An unknown "zd_pub" is offered an account, which is then refused untouched.
  const std::string before = ProgramFolder::read(kLoginFile);
  RecordingOperator op;
  LoginController login(op);
  // The lowercase name has no record, so the press offers an account. confirmNewAccount then
  // refuses it, leaving the login file as before, byte for byte, and writing nothing into
  // xml/ZD_Pub.
  EXPECT_EQ(login.pressLogin("zd_pub", "pw").outcome, Outcome::CreateAccount);
  EXPECT_FALSE(confirmNewAccount(op, "zd_pub", "pw", "pw", "zd_pub"));
  EXPECT_NE(op.last().text.find("zd_pub"), std::string::npos);
  EXPECT_EQ(ProgramFolder::read(kLoginFile), before);
  EXPECT_TRUE(std::filesystem::is_empty("xml/ZD_Pub"));
}

// Every refusal shows exactly one message and returns false without touching the login file. The
// fourth case shows that an empty password is reported before a mismatched confirmation; a
// password of one blank has its own message.
TEST(Login, NewAccountChecksComeBeforeAnyWrite) {
  ProgramFolder folder;
  const std::string before = ProgramFolder::read(kLoginFile);
  struct Case {
    const char* user;
    const char* password;
    const char* confirmation;
    const char* message;
  } refusals[] = {
      {"u1", "", "", "密码不能为空！"},
      {"u1", " ", " ", "密码不能为空格！"},
      {"u1", "abc", "abd", "密码确认错误！"},
      {"u1", "", "x", "密码不能为空！"},
  };
  for (const Case& c : refusals) {
    RecordingOperator op;
    EXPECT_FALSE(confirmNewAccount(op, c.user, c.password, c.confirmation, c.user));
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.last().text, c.message);
    EXPECT_EQ(op.last().caption, "错误提示");
    EXPECT_EQ(op.last().flags, 48);
  }
  RecordingOperator op;
  // A user id that climbs out of the folder with "../" is refused, and the message names it.
  EXPECT_FALSE(confirmNewAccount(op, "../u1", "abc", "abc", "../u1"));
  EXPECT_NE(op.last().text.find("../u1"), std::string::npos);
  EXPECT_EQ(ProgramFolder::read(kLoginFile), before);
}

// After a successful add, CheckLogin returns the taxpayer code given as the last argument, here
// "u1".
TEST(Login, NewAccountReportsSuccessOrFailure) {
  ProgramFolder folder;
  RecordingOperator op;
  EXPECT_TRUE(confirmNewAccount(op, "u1", "abc", "abc", "u1"));
  EXPECT_EQ(op.last().text, "添加用户成功！");
  EXPECT_EQ(op.last().caption, "正确提示");
  EXPECT_EQ(CheckLogin("u1", "abc"), "u1");

  // A login file that is not XML makes the add fail with two messages: an error report naming
  // INFO_LOGIN.xml, then the general failure message.
  ProgramFolder::write(kLoginFile, "not xml");
  RecordingOperator failing;
  EXPECT_FALSE(confirmNewAccount(failing, "u2", "abc", "abc", "u2"));
  ASSERT_EQ(failing.shown.size(), 2u);
  EXPECT_TRUE(failing.shown[0].isErrorReport);
  EXPECT_NE(failing.shown[0].text.find("INFO_LOGIN.xml"), std::string::npos);
  EXPECT_EQ(failing.last().text, "未知原因，添加用户失败！");
  EXPECT_EQ(failing.last().caption, "错误提示");
}

}  // namespace quill
