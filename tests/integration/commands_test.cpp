// The client's commands against the running stand-in service.
#include <gtest/gtest.h>

#include "base/error.h"
#include "sandbox_client.h"
#include "server/transport.h"

namespace quill::integration {

namespace {

// A command sent as the client sends it, without any of the client's checks.
WSCommandContext send(const std::string& command, ActionForm form) {
  WSCommandContext request;
  request.commandName = command;
  // Builds the request directly and hands it to sendCommand, so the reply or the thrown Error
  // comes from the service itself and not from any check in the client's command functions.
  request.actionForm = std::move(form);
  CallProgress progress;
  // The address comes from serviceAddress() on each call, the same address the description test
  // builds its expected endpoint from.
  return sendCommand(serviceAddress(), request, ProxyUse::Never, progress);
}

}  // namespace

TEST(Service, DescriptionNamesTheEndpoint) {
  // The endpoint that endpointFromDescription must recover from the description fetched at base +
  // "?wsdl". The description has to name exactly this address for service WSAgentService and port
  // WSAgent.
  const std::string base = "http://" + serviceAddress() + "/vorn/services/WSAgent";
  const std::string wsdl = httpGet(base + "?wsdl", {});
  EXPECT_EQ(endpointFromDescription(wsdl, "WSAgentService", "WSAgent"), base);
  EXPECT_NE(wsdl.find("urn:WSAgent"), std::string::npos);
  // The description must also declare the MaterialForm type, so the action forms sent by the tests
  // below are part of what the service describes.
  EXPECT_NE(wsdl.find("name=\"MaterialForm\""), std::string::npos) << "action form types are described";
}

TEST(Service, UnknownCommandIsAFaultWithItsText) {
  try {
    // An empty MaterialForm is enough, because the command name alone should be rejected; reaching
    // the next line means send returned instead of throwing Error.
    send("NoSuchCommand", MaterialForm{});
    FAIL() << "a fault was expected";
  } catch (const Error& e) {
    // The fault text must carry the unknown command's name, so the message that surfaces
    // identifies what was asked.
    EXPECT_NE(std::string(e.what()).find("NoSuchCommand"), std::string::npos) << e.what();
  }
}

TEST(Login, ThePromptedPasswordIsCheckedByTheServer) {
  Client c;
  // The operator answers prompts from this list in order: the first answer is wrong and the second
  // is right.
  c.op.passwords = {std::string("wrong-pw"), std::string(kSamplePassword)};
  LogMark mark;

  // The wrong password is still returned, but ServerPasswordVerified stays false and the server's
  // refusal is shown with an empty caption.
  EXPECT_EQ(GetServerPassword(c.ex), "wrong-pw");
  EXPECT_FALSE(c.session.ServerPasswordVerified);
  ASSERT_FALSE(c.op.shown.empty());
  EXPECT_EQ(c.op.last().text, "通信密码错误") << "the server's refusal text";
  EXPECT_EQ(c.op.last().caption, "");

  EXPECT_EQ(GetServerPassword(c.ex), kSamplePassword);
  EXPECT_TRUE(c.session.ServerPasswordVerified);
  // A third call returns the kept password without prompting, which is why prompts stays at 2 and
  // login appears in the log only twice.
  EXPECT_EQ(GetServerPassword(c.ex), kSamplePassword);
  EXPECT_EQ(c.op.prompts, 2) << "not asked again once accepted";
  EXPECT_EQ(mark.count("<methodName xsi:type=\"xsd:string\">login</methodName>"), 2);
  // The log holds both login requests yet neither password string, so every password sent in a
  // request is masked before it is logged.
  EXPECT_EQ(mark.count(kSamplePassword), 0) << "passwords never reach the log";
  EXPECT_EQ(mark.count("wrong-pw"), 0);
}

// Every command that carries a password is refused when it is wrong, in the
// field its action form has for that.
TEST(Login, EveryCommandWithAWrongPasswordIsRefused) {
  MaterialForm select;
  select.methodName = "select";
  select.userId = kSampleUser;
  select.password = "wrong";
  // get copies select's credentials, so both SyncDataCommand forms fail on the same wrong
  // password.
  MaterialForm get = select;
  get.methodName = "get";
  MaterialVO wanted;
  wanted.materialId = "ZD_TaxItem";
  wanted.dataClassCode = "dic";
  get.materialVOArray = {wanted};
  // Upload and password change carry the password in their own form types: InfomationVO.password
  // and UserVO.password.
  InfomationVO upload;
  upload.dataArray = {"<?xml version=\"1.0\" encoding=\"GB2312\"?><SB001/>"};
  upload.transType = "declare";
  upload.userId = kSampleUser;
  upload.password = "wrong";
  UserVO change;
  change.userId = kSampleUser;
  change.password = "wrong";
  change.newPwd = "abcdef";
  change.action = "changePwd";

  for (const MaterialForm& f : {select, get}) {
    // For MaterialForm replies the refusal text comes back in methodName, and no materials are
    // returned.
    const auto reply = std::get<MaterialForm>(send("SyncDataCommand", f).actionForm);
    EXPECT_FALSE(reply.success) << f.methodName;
    EXPECT_EQ(reply.methodName, "通信密码错误") << f.methodName;
    EXPECT_TRUE(reply.materialVOArray.empty()) << f.methodName;
  }
  // DataManageCommand reports its refusal in dealMsg; UserManageCommand reports in returnMsg, with
  // its own wording for a wrong old password.
  const auto uploaded = std::get<InfomationVO>(send("DataManageCommand", upload).actionForm);
  EXPECT_FALSE(uploaded.success);
  EXPECT_EQ(uploaded.dealMsg, "通信密码错误");
  const auto changed = std::get<UserVO>(send("UserManageCommand", change).actionForm);
  EXPECT_FALSE(changed.success);
  EXPECT_EQ(changed.returnMsg, "原通信密码错误");

  // An unknown taxpayer is refused as well.
  MaterialForm stranger = select;
  // This is an account id the service does not know, and the refusal in methodName must echo it.
  stranger.userId = "999999999999999";
  stranger.methodName = "login";
  const auto refused = std::get<MaterialForm>(send("SyncDataCommand", stranger).actionForm);
  EXPECT_FALSE(refused.success);
  EXPECT_NE(refused.methodName.find("999999999999999"), std::string::npos);
}

TEST(PasswordChange, TheServerKeepsTheNewPassword) {
  const std::string user = "310104000000077";
  // A separate account is added to the service state, so changing its password leaves the sample
  // user's password unchanged for the other tests.
  ServiceState::addAccount(user, "first-pw");
  Client c(user);
  LogMark mark;

  // A wrong old password fails and leaves the session unverified. A correct old password with a
  // new one under six characters then fails with the length message.
  EXPECT_FALSE(ChangeServerPassword(c.ex, "not-it", "second-pw"));
  EXPECT_EQ(c.op.last().text, "原通信密码错误");
  EXPECT_FALSE(c.session.ServerPasswordVerified);
  EXPECT_FALSE(ChangeServerPassword(c.ex, "first-pw", "short"));
  EXPECT_EQ(c.op.last().text, "通信新密码长度至少为6位");

  // Only the valid pair succeeds, and the session then holds and trusts the new password with no
  // further prompt.
  ASSERT_TRUE(ChangeServerPassword(c.ex, "first-pw", "second-pw"));
  EXPECT_TRUE(c.session.ServerPasswordVerified);
  EXPECT_EQ(c.session.ServerPassword, "second-pw");

  // A later run of the client logs in with the new password only.
  Client later(user);
  // A second Client starts unverified. Its first answer, the old password, is refused, and its
  // second answer, the new one, is accepted.
  later.op.passwords = {std::string("first-pw"), std::string("second-pw")};
  GetServerPassword(later.ex);
  EXPECT_FALSE(later.session.ServerPasswordVerified);
  GetServerPassword(later.ex);
  EXPECT_TRUE(later.session.ServerPasswordVerified);

  for (const char* secret : {"first-pw", "second-pw", "not-it"})
    EXPECT_EQ(mark.count(secret), 0) << secret << " reached the log";
  // All three change attempts reach the server, the two refused ones included, and each is logged
  // with newPwd masked.
  EXPECT_EQ(mark.count("<newPwd xsi:type=\"xsd:string\">***</newPwd>"), 3);
}

TEST(VersionCheck, AsksTheUpdateServiceOncePerRun) {
  struct Case {
    bool needUpdate;
    std::string current;
    std::vector<bool> allowed;  // three checks in one run
  };
  // Each case sets the update service's answer; allowed lists what three successive
  // CheckClientVersion calls on one Client must return.
  const Case cases[] = {
      {false, "1.0", {true, true, true}},
      {true, "1.1", {false, false, false}},
      // Allowed by the first answer, refused later: the installed version is not the newest.
      {false, "2.0", {true, false, false}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.current);
    ServiceState::answerVersionCheck(k.needUpdate, k.current);
    Client c;
    LogMark mark;
    // The log must show a single /UpSeAction request, so the second and third calls answer from
    // what the first one stored in LatestVersionInfo.
    for (size_t i = 0; i < k.allowed.size(); ++i) EXPECT_EQ(CheckClientVersion(c.ex), k.allowed[i]) << i;
    EXPECT_EQ(c.session.LatestVersionInfo, k.current);
    EXPECT_EQ(mark.count("/UpSeAction"), 1);
    EXPECT_EQ(mark.count("QUILLMERE-ETAX"), 1) << "the product id from config.xml";
    // When the last check refuses, the refusal message must be the last thing shown.
    if (!k.allowed.back()) {
      EXPECT_EQ(c.op.last().text, "软件版本低，升级后再试！");
    }
  }
  // Restores the default answer, so tests that run later see an up-to-date client.
  ServiceState::answerVersionCheck(false, "1.0");
}

TEST(VersionCheck, AnUnreachableUpdateServiceIsAskedAgain) {
  ServiceState::answerVersionCheck(false, "1.0");
  Client c;
  // With an empty first argument and port "1", the config points the client at a port with no
  // listener.
  writeConfig({}, "1");  // nothing listens there
  EXPECT_FALSE(CheckClientVersion(c.ex));
  EXPECT_EQ(c.op.last().text, "连接服务器失败，请稍后再试！");
  // A failed connection leaves LatestVersionInfo empty. After writeConfig() restores the service
  // address, the next check contacts the service again rather than reusing a stored answer.
  EXPECT_TRUE(c.session.LatestVersionInfo.empty());
  writeConfig();
  EXPECT_TRUE(CheckClientVersion(c.ex)) << "the next check asks again";
}

}  // namespace quill::integration
