/*
 * Drives the server commands (password check, client version check, material upload and password
 * change) against a FakeServer that records each request and its proxy route and answers through a
 * function each test supplies. Each test builds a Fixture, which joins a session for user u1, a
 * RecordingOperator that hands out passwords and records every message, and a fixed clock into the
 * Exchange passed to every command. Materials are saved into the user's index before an upload, so
 * the tests can read back states, receipts and the index file to see what each outcome changed.
 * State kept on one Exchange carries across calls, such as the verified password and the version
 * check's answer, and several tests depend on that.
 */
#include "server/commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/accounts.h"
#include "base/error.h"
#include "store/guid.h"
#include "store/receipts.h"
#include "store/xml.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"

namespace quill {

using testing::ProgramFolder;
using testing::RecordingOperator;

namespace {

// A server stand-in inside the test: records what is sent, answers by a function.
struct FakeServer {
  // Each request in send order, paired with the address it went to; tests read back() to inspect
  // the last request a command built.
  std::vector<std::pair<std::string, WSCommandContext>> sent;  // address, request
  // The route of each request, index-aligned with sent, so a test can see which commands went
  // direct and which went through the configured proxy.
  std::vector<ProxyUse> proxies;
  // Must be set before a sender is used, since every request is answered by calling it; the answer
  // may throw to simulate a failed call.
  std::function<WSCommandContext(const WSCommandContext&)> answer;
  // The returned sender captures this, so the FakeServer must outlive every command it is passed
  // to; the progress argument is ignored.
  CommandSender sender() {
    return [this](const std::string& address, const WSCommandContext& request, ProxyUse use, CallProgress&) {
      sent.emplace_back(address, request);
      proxies.push_back(use);
      return answer(request);
    };
  }
  // Counts requests by command name; for example, one upload that passes both checks sends
  // "DataManageCommand" once, so the count is 1.
  int count(const std::string& command) const {
    int n = 0;
    for (auto& [a, r] : sent) n += r.commandName == command;
    return n;
  }
};

// On refusal methodName carries the server's text, which GetServerPassword shows to the operator
// as a plain message with no caption.
WSCommandContext loginReply(bool ok) {
  WSCommandContext c;
  MaterialForm f;
  f.success = ok;
  f.methodName = ok ? "" : "通信密码错误";
  c.actionForm = f;
  return c;
}

// currentVersion matters even when needUpdate is false: the version-check test allows an answer of
// "1.1" once and then refuses, against the session's "1.0".
WSCommandContext versionReply(bool needUpdate, const std::string& current) {
  WSCommandContext c;
  UpSeForm f;
  f.pvsVo = PVSVO{};
  f.pvsVo->needUpdate = needUpdate;
  f.pvsVo->currentVersion = current;
  c.actionForm = f;
  return c;
}

// result is the code statusForResult turns into a material state; dealMsg is the text the operator
// sees after the upload.
WSCommandContext uploadReply(bool ok, const std::string& result) {
  WSCommandContext c;
  InfomationVO i;
  i.success = ok;
  i.result = result;
  i.dealMsg = ok ? "上传成功" : "资料格式错误";
  c.actionForm = i;
  return c;
}

// Answers every command as a willing server would.
WSCommandContext willing(const WSCommandContext& r, const std::string& result = "1") {
  // Dispatches by commandName: the version check gets no update at the Fixture's version, uploads
  // succeed with the given result, password changes succeed, and anything else, including the
  // SyncDataCommand password check, gets an accepting login reply.
  if (r.commandName == "/UpSeAction") return versionReply(false, "1.0");
  if (r.commandName == "DataManageCommand") return uploadReply(true, result);
  if (r.commandName == "UserManageCommand") {
    WSCommandContext c;
    // UserVO fields in declared order (userId, password, newPwd, success, returnMsg, action), as
    // the remotable test lists them; success is true here.
    c.actionForm = UserVO{"u1", "", "", true, "", "changePwd"};
    return c;
  }
  return loginReply(true);
}

// Member order matters: ex is constructed last and takes references to session, op and clock,
// which must already exist.
struct Fixture {
  ProgramFolder folder;
  Session session;
  RecordingOperator op;
  // A fixed date, so the dates an upload writes (DeclareDate, OccurTime and the receipt time) can
  // be compared exactly.
  FixedClock clock{{2026, 12, 11}};
  Exchange ex{session, op, clock};
  // Sets both the user id and the tax registration code to u1 and creates the user's folder and
  // index before any material is saved; create_directory makes only the last level, so xml must
  // already exist.
  Fixture() {
    session.UserID = session.TaxRegCode = "u1";
    session.Version = "1.0";
    std::filesystem::create_directory("xml/u1");
    createUserIndex("u1");
  }
  // Saves a minimal return in the index and its file.
  RSimpleInfo material() {
    RSimpleInfo i;
    // A new id on each call, so repeated material() calls give distinct entries in one index.
    i.MaterialId = newMaterialId();
    i.DataClassCode = "01";
    i.MaterialTypeCode = "SB001";
    i.TaxTermBegin = "2026-11-01";
    i.TaxTermEnd = "2026-11-30";
    // State code 1 before upload; the upload tests check it changes to whatever code
    // statusForResult gives for the server's result.
    i.TaxStutasCode = "1";
    i.TaxStutasName = "已录入";
    i.UserId = "u1";
    i.DeclareDate = "2026-12-01";
    // The writer saves the content at the path the index chooses, and the returned fileName is
    // kept so tests can remove the file or compare it with a receipt; the content is declared
    // UTF-8 here.
    i.FileName = addOrReplaceIndexEntry(i, [](const std::string& path, const std::string&) {
                   ProgramFolder::write(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SB001>营业税</SB001>");
                 }).fileName;
    return i;
  }
};

}  // namespace

TEST(Commands, TheCommunicationPasswordIsAskedUntilAccepted) {
  Fixture f;
  FakeServer server;
  bool accept = false;
  server.answer = [&](const WSCommandContext&) { return loginReply(accept); };
  // One entry per prompt in order: a wrong password, a cancel (nullopt), then the right one.
  f.op.passwords = {std::string("wrong"), std::nullopt, std::string("right")};

  // A refused password is still returned to the caller, but the session stays unverified, so the
  // next call prompts again.
  EXPECT_EQ(GetServerPassword(f.ex, server.sender()), "wrong");
  EXPECT_FALSE(f.session.ServerPasswordVerified);
  EXPECT_EQ(f.op.last().text, "通信密码错误") << "the server's refusal, in a plain box";
  EXPECT_EQ(f.op.last().caption, "");
  const auto& login = std::get<MaterialForm>(server.sent.back().second.actionForm);
  EXPECT_EQ(login.methodName, "login");
  EXPECT_EQ(login.userId, "u1");
  // The password check goes direct even though every other command takes the configured route.
  EXPECT_EQ(server.proxies.back(), ProxyUse::Never);

  // On cancel the previous password is returned and no request is made, so sent still holds only
  // the first login.
  EXPECT_EQ(GetServerPassword(f.ex, server.sender()), "wrong") << "cancel keeps the last one";
  EXPECT_EQ(server.sent.size(), 1u);

  accept = true;
  EXPECT_EQ(GetServerPassword(f.ex, server.sender()), "right");
  EXPECT_TRUE(f.session.ServerPasswordVerified);
  // Once verified, the stored password comes back with neither a prompt nor a request, leaving
  // three prompts in total.
  EXPECT_EQ(GetServerPassword(f.ex, server.sender()), "right");
  EXPECT_EQ(f.op.prompts, 3) << "never asked again once accepted";

  // A failed call reaches the error report and leaves the password unverified.
  Fixture g;
  FakeServer down;
  // A thrown Error rather than a refused login, so the operator gets an error report instead of a
  // plain message.
  down.answer = [](const WSCommandContext&) -> WSCommandContext { throw Error("无法连接服务器"); };
  g.op.passwords = {std::string("pw")};
  GetServerPassword(g.ex, down.sender());
  EXPECT_TRUE(g.op.last().isErrorReport);
  EXPECT_FALSE(g.session.ServerPasswordVerified);
}

TEST(Commands, ProxyRule) {
  ProgramFolder folder;
  // With no config.xml yet, the configured route resolves to a direct connection.
  EXPECT_EQ(httpOptionsFor(ProxyUse::Configured).proxy, "") << "no Agent: direct";
  ProgramFolder::write("config.xml", "<c><Agent><Address>proxy.local</Address><Port>3128</Port>"
                                     "<UserName>pu</UserName><PassWord>pp</PassWord></Agent></c>");
  // Never ignores the Agent settings entirely.
  EXPECT_EQ(httpOptionsFor(ProxyUse::Never).proxy, "");
  HttpOptions through = httpOptionsFor(ProxyUse::Configured);
  // Address and Port are joined as host:port, while the user name and password go into fields of
  // their own.
  EXPECT_EQ(through.proxy, "proxy.local:3128");
  EXPECT_EQ(through.proxyUser, "pu");
  EXPECT_EQ(through.proxyPassword, "pp");
  ProgramFolder::write("config.xml", "<c><Agent><Address>proxy.local</Address><Port>3128</Port></Agent></c>");
  EXPECT_EQ(httpOptionsFor(ProxyUse::Configured).proxyUser, "") << "a proxy without credentials";
  ProgramFolder::write("config.xml", "<c><Agent><Address></Address><Port>3128</Port>"
                                     "<UserName>pu</UserName></Agent></c>");
  // An empty Address turns the proxy off even with Port and UserName set.
  EXPECT_EQ(httpOptionsFor(ProxyUse::Configured).proxy, "") << "an empty Address: direct";

  // Every command but the password check takes the configured route, each
  // waited for under its own purpose.
  Fixture f;
  FakeServer server;
  server.answer = [](const WSCommandContext& r) { return willing(r); };
  f.op.passwords = {std::string("pw")};
  std::vector<RSimpleInfo> batch = {f.material()};
  // One upload sends the version check, the password check and the upload itself, in that order;
  // the password change then adds a fourth request.
  UploadMaterials(f.ex, batch, "declare", server.sender());
  EXPECT_TRUE(ChangeServerPassword(f.ex, "pw", "pw2", server.sender()));
  std::vector<std::string> commands;
  for (auto& [address, request] : server.sent) commands.push_back(request.commandName);
  EXPECT_EQ(commands, (std::vector<std::string>{"/UpSeAction", "SyncDataCommand", "DataManageCommand",
                                                "UserManageCommand"}));
  // Of the four requests, only the SyncDataCommand password check goes direct.
  EXPECT_EQ(server.proxies, (std::vector<ProxyUse>{ProxyUse::Configured, ProxyUse::Never,
                                                   ProxyUse::Configured, ProxyUse::Configured}));
  // Each request is announced to the operator with its own progress text, in the same order the
  // requests went out.
  EXPECT_EQ(f.op.calls, (std::vector<std::string>{"正在检查客户端版本", "正在核对通信密码", "正在上传资料",
                                                  "正在修改通信密码"}));
}

// The password check goes direct; only when that connection cannot be made,
// and a proxy is configured, it is tried once more through the proxy.
TEST(Commands, PasswordCheckFallsBackToTheProxy) {
  // A ConnectFailure is the only kind of failure that earns a second try through the proxy; the
  // cases throw this one object by reference capture.
  const ConnectFailure refused("无法连接服务器（direct）");
  struct Case {
    const char* name;
    bool proxyConfigured;
    std::function<WSCommandContext(ProxyUse)> answer;
    std::vector<ProxyUse> routes;
    bool verified;
    std::string report;  // the error report; empty: none
  } cases[] = {
      {"direct works", true, [](ProxyUse) { return loginReply(true); }, {ProxyUse::Never}, true, ""},
      {"no connection, through the proxy", true,
       [&](ProxyUse use) -> WSCommandContext {
         // The direct attempt cannot connect, so the command tries again through the proxy, which
         // succeeds.
         if (use == ProxyUse::Never) throw refused;
         return loginReply(true);
       },
       {ProxyUse::Never, ProxyUse::Configured}, true, ""},
      {"no connection and no proxy", false,
       [&](ProxyUse) -> WSCommandContext { throw refused; }, {ProxyUse::Never}, false,
       "无法连接服务器（direct）"},
      {"both ways fail", true,
       [&](ProxyUse use) -> WSCommandContext {
         if (use == ProxyUse::Never) throw refused;
         // The combined report puts the direct failure's text first and the proxy failure's text
         // second, each as thrown.
         throw ProxyFailure("代理服务器（p:1）不接受所设的用户名和密码（HTTP 407），请检查代理设置");
       },
       {ProxyUse::Never, ProxyUse::Configured}, false,
       "直接连接服务器失败：无法连接服务器（direct）；经代理服务器连接也失败：代理服务器（p:1）不接受所设的用户名和密码（HTTP 407），请检查代理设置"},
      {"the server answered with a failure: no second try", true,
       [](ProxyUse) -> WSCommandContext { throw Error("服务器拒绝了请求（HTTP 500）"); }, {ProxyUse::Never},
       false, "服务器拒绝了请求（HTTP 500）"},
  };
  // Each case gets a new Fixture, so the proxy config and session state of one case never reach
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Port 1 on host p; the both-ways-fail case's proxy message names it as p:1.
    if (c.proxyConfigured)
      ProgramFolder::write("config.xml", "<c><Agent><Address>p</Address><Port>1</Port></Agent></c>");
    FakeServer server;
    f.op.passwords = {std::string("pw")};
    std::vector<ProxyUse> routes;
    // A sender of its own instead of FakeServer, so each case's answer can depend on the route
    // taken.
    CommandSender send = [&](const std::string&, const WSCommandContext&, ProxyUse use, CallProgress&) {
      routes.push_back(use);
      return c.answer(use);
    };
    GetServerPassword(f.ex, send);
    EXPECT_EQ(routes, c.routes);
    EXPECT_EQ(f.session.ServerPasswordVerified, c.verified);
    // An empty expected report means the operator was shown nothing at all, not even a success
    // message.
    if (c.report.empty()) {
      EXPECT_TRUE(f.op.shown.empty());
    } else {
      ASSERT_FALSE(f.op.shown.empty());
      EXPECT_TRUE(f.op.last().isErrorReport);
      EXPECT_EQ(f.op.last().text, c.report);
    }
  }
}

TEST(Commands, ConnectionTest) {
  ProgramFolder folder;
  RecordingOperator op;
  int attempts = 0;
  // The first function says whether a network is present; the second probes host and port and
  // counts its calls.
  Connectivity offline{[] { return false; }, [&](const std::string&, const std::string&) {
                         ++attempts;
                         return true;
                       }};
  // The address and port come from ServerIp in config.xml, read anew on each call, since later
  // writes change the outcome.
  ProgramFolder::write("config.xml", "<c><ServerIp><ip>tax.example</ip><port>80</port></ServerIp></c>");
  EXPECT_FALSE(TestServerConnection(op, offline));
  EXPECT_EQ(op.last().text, "没有可用的网络连接，请检查网络！");
  EXPECT_EQ(attempts, 0) << "nothing is contacted without a network";

  // This probe succeeds only for the configured host and port, so rewriting config.xml to another
  // host must fail.
  Connectivity online{[] { return true; }, [&](const std::string& host, const std::string& port) {
                        ++attempts;
                        return host == "tax.example" && port == "80";
                      }};
  EXPECT_TRUE(TestServerConnection(op, online));
  EXPECT_EQ(op.last().text, "连接服务器成功！");
  EXPECT_EQ(op.last().caption, "正确提示");
  ProgramFolder::write("config.xml", "<c><ServerIp><ip>other.example</ip><port>80</port></ServerIp></c>");
  EXPECT_FALSE(TestServerConnection(op, online));
  EXPECT_EQ(op.last().text, "连接服务器失败，请稍候再试！");
  // A server on this machine is tried without a network.
  ProgramFolder::write("config.xml", "<c><ServerIp><ip>127.0.0.1</ip><port>1</port></ServerIp></c>");
  // A loopback server skips the network check: with offline connectivity, whose probe always
  // answers true, the result is still success.
  TestServerConnection(op, offline);
  EXPECT_EQ(op.last().text, "连接服务器成功！");
}

TEST(Commands, VersionCheckAsksOncePerRun) {
  struct Case {
    std::function<WSCommandContext(const WSCommandContext&)> answer;
    std::vector<bool> allowed;  // two uploads in one run
    std::vector<std::string> messages;
    int calls;
  } cases[] = {
      {[](auto&) { return versionReply(false, "1.0"); }, {true, true}, {}, 1},
      {[](auto&) { return versionReply(true, "1.1"); }, {false, false},
       {"软件版本低，升级后再试！", "软件版本低，升级后再试！"}, 1},
      {[](auto&) { return versionReply(false, "1.1"); }, {true, false}, {"软件版本低，升级后再试！"}, 1},
      {[](auto&) -> WSCommandContext { throw Error("timeout"); }, {false, false},
       {"连接服务器失败，请稍后再试！", "连接服务器失败，请稍后再试！"}, 2},
      {[](auto&) -> WSCommandContext { throw CallCancelled("已取消", false); }, {false, false},
       {"检查客户端版本已取消", "检查客户端版本已取消"}, 2},
      {[](auto&) -> WSCommandContext { throw ProxyFailure("无法连接代理服务器（p:1），请检查代理设置"); },
       {false, false},
       {"无法连接代理服务器（p:1），请检查代理设置", "无法连接代理服务器（p:1），请检查代理设置"}, 2},
  };
  // A definite answer, whether or not an update is needed, is asked once and kept, and both calls
  // report it; a thrown error, cancel or proxy failure keeps nothing, so the second call asks
  // again and calls is 2.
  for (const Case& c : cases) {
    Fixture f;
    FakeServer server;
    server.answer = c.answer;
    std::vector<bool> allowed;
    // Both calls use one Exchange, which is where the run's version answer is kept.
    for (int i = 0; i < 2; ++i) allowed.push_back(CheckClientVersion(f.ex, server.sender()));
    EXPECT_EQ(allowed, c.allowed);
    std::vector<std::string> messages;
    for (auto& s : f.op.shown) messages.push_back(s.text);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(server.count("/UpSeAction"), c.calls);
  }
}

TEST(Commands, UploadResultsBecomeStates) {
  struct Case {
    const char* result;
    const char* code;
    const char* name;
  } cases[] = {{"1", "4", "待征"},   {"2", "5", "待解"},   {"3", "6", "在途"},   {"4", "7", "入库"},
               {"18", "8", "零申报"}, {"0", "2", "已上传"}, {"5", "2", "已上传"}, {"-1", "2", "已上传"}};
  // Results 1 to 4 map to codes 4 to 7, 18 maps to 8, and any other integer (0, 5, -1) maps to
  // code 2.
  for (const Case& c : cases) {
    ASSERT_TRUE(statusForResult(c.result)) << c.result;
    EXPECT_EQ(statusForResult(c.result)->code, std::string(c.code)) << c.result;
    EXPECT_EQ(statusForResult(c.result)->name, std::string(c.name)) << c.result;
  }
  // Text, empty input, a decimal, a leading space and a value too large for an integer all give no
  // state.
  for (const char* none : {"abc", "", "1.0", " 1", "99999999999999999999"})
    EXPECT_FALSE(statusForResult(none)) << none;

  Fixture f;
  std::vector<RSimpleInfo> batch = {f.material(), f.material(), f.material()};
  FakeServer server;
  // Every upload is answered with result 18, so each material should end with code 8.
  server.answer = [](const WSCommandContext& r) { return willing(r, "18"); };
  f.op.passwords = {std::string("pw")};
  UploadMaterials(f.ex, batch, "declare", server.sender());
  EXPECT_EQ(f.op.last().text, "上传成功");
  EXPECT_EQ(f.op.last().caption, "成功提示");
  const auto& info = std::get<InfomationVO>(server.sent.back().second.actionForm);
  ASSERT_EQ(info.dataArray.size(), 3u);
  EXPECT_TRUE(info.dataArray[0].starts_with("<?xml version=\"1.0\" encoding=\"GB2312\"?>"))
      << "a file saved in another encoding goes out declared GB2312";
  EXPECT_NE(info.dataArray[0].find("营业税"), std::string::npos);
  EXPECT_EQ(info.transType, "declare");
  EXPECT_EQ(info.password, "pw");
  EXPECT_TRUE(server.sent.back().second.usertrans);
  // With only the user and data class set, searchIndex lists the whole batch; each entry got the
  // state and the fixed clock's date.
  for (const RSimpleInfo& e : searchIndex("u1", "01", "", "", "", "")) {
    EXPECT_EQ(e.TaxStutasCode, "8");
    EXPECT_EQ(e.DeclareDate, "2026-12-11");
    EXPECT_EQ(e.OccurTime, "2026-12-11");
  }
  // A second upload in the run asks neither the update server nor the operator again.
  UploadMaterials(f.ex, batch, "declare", server.sender());
  EXPECT_EQ(server.count("/UpSeAction"), 1);
  EXPECT_EQ(f.op.prompts, 1);

  // A result that is no integer leaves every state as it was.
  server.answer = [](const WSCommandContext& r) { return willing(r, "处理中"); };
  UploadMaterials(f.ex, batch, "declare", server.sender());
  // The upload is still reported as successful; only the state change is skipped.
  EXPECT_EQ(f.op.last().caption, "成功提示");
  for (const RSimpleInfo& e : searchIndex("u1", "01", "", "", "", "")) EXPECT_EQ(e.TaxStutasCode, "8");
}

// A successful upload keeps the server's answer as the batch's receipt, with
// the versions sent; a refused one keeps none, and the document index keeps
// its layout.
TEST(Commands, AnUploadKeepsTheServersReceipt) {
  Fixture f;
  std::vector<RSimpleInfo> batch = {f.material(), f.material()};
  FakeServer server;
  bool accept = false;
  // Only the upload answer depends on accept; the version and password checks always pass.
  server.answer = [&](const WSCommandContext& r) {
    return r.commandName == "DataManageCommand" ? uploadReply(accept, "18") : willing(r);
  };
  f.op.passwords = {std::string("pw")};
  UploadMaterials(f.ex, batch, "declare", server.sender());
  EXPECT_TRUE(readReceipts("xml/u1/").empty()) << "a refusal is no receipt";

  accept = true;
  UploadMaterials(f.ex, batch, "declare", server.sender());
  EXPECT_EQ(f.op.last().text, "上传成功") << "the receipt adds no message";
  // Receipts are kept in a file of their own in the user's folder, apart from INFO.xml.
  const std::vector<Receipt> receipts = readReceipts("xml/u1/");
  ASSERT_EQ(receipts.size(), 1u);
  const Receipt& r = receipts.front();
  EXPECT_EQ(r.result, "18");
  EXPECT_EQ(r.dealMsg, "上传成功");
  EXPECT_EQ(r.transType, "declare");
  EXPECT_EQ(r.userId, "u1");
  // The receipt time is the fixed clock's day followed by a time of day.
  EXPECT_TRUE(r.time.starts_with("2026-12-11 ")) << r.time;
  ASSERT_EQ(r.materials.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(r.materials[i].MaterialId, batch[i].MaterialId);
    EXPECT_EQ(r.materials[i].FileName, batch[i].FileName);
    EXPECT_EQ(r.materials[i].MaterialTypeCode, "SB001");
    EXPECT_FALSE(r.materials[i].MaterialTypeName.empty());
    EXPECT_EQ(r.materials[i].Version, "1") << "the index's version of a new material";
  }
  // receiptFor finds the receipt through any one of its materials, here the second.
  ASSERT_TRUE(receiptFor("xml/u1/", batch[1].MaterialId));
  EXPECT_EQ(*receiptFor("xml/u1/", batch[1].MaterialId), r);
  const std::string index = ProgramFolder::read("xml/u1/INFO.xml");
  EXPECT_EQ(index.find("Receipt"), std::string::npos) << "the index keeps its layout";

  // A damaged receipts file is set aside and the next receipt begins a new one.
  ProgramFolder::write("xml/u1/RECEIPTS.rcp", "<Receipts><Receipt>");
  UploadMaterials(f.ex, batch, "declare", server.sender());
  EXPECT_EQ(f.op.last().text, "上传成功");
  EXPECT_EQ(readReceipts("xml/u1/").size(), 1u);
  // The damaged content is kept unchanged in RECEIPTS.rcp.bad, and readReceipts sees only the new
  // receipt.
  EXPECT_EQ(ProgramFolder::read("xml/u1/RECEIPTS.rcp.bad"), "<Receipts><Receipt>");
}

TEST(Commands, UploadFailuresLeaveTheIndexAlone) {
  struct Case {
    std::function<WSCommandContext(const WSCommandContext&)> answer;
    std::optional<std::string> password;
    std::string message;
    bool sent;
  } cases[] = {
      {[](const WSCommandContext& r) { return r.commandName == "DataManageCommand" ? uploadReply(false, "1") : willing(r); },
       "pw", "资料格式错误", true},
      {[](const WSCommandContext& r) -> WSCommandContext {
         // Any other error from the upload is reported with a general message, not the error's own
         // text.
         if (r.commandName == "DataManageCommand") throw Error("断开");
         return willing(r);
       },
       "pw", "未知原因上传失败，请稍后再试！", true},
      // Cancelled before the request was out: a plain failure of the upload.
      {[](const WSCommandContext& r) -> WSCommandContext {
         if (r.commandName == "DataManageCommand") throw CallCancelled("已取消", false);
         return willing(r);
       },
       "pw", "上传已取消", true},
      // Cancelled after it was out whole: the outcome is unknown, not a failure.
      {[](const WSCommandContext& r) -> WSCommandContext {
         if (r.commandName == "DataManageCommand") throw CallCancelled("已取消", true);
         return willing(r);
       },
       "pw", kUploadOutcomeUnknown, true},
      {[](const WSCommandContext& r) { return willing(r); }, std::nullopt, "认证密码错误，不允许上传资料！", false},
      {[](const WSCommandContext& r) {
         return r.commandName == "SyncDataCommand" ? loginReply(false) : willing(r);
       },
       "pw", "认证密码错误，不允许上传资料！", false},
  };
  // In every case INFO.xml must read byte for byte as it did before the upload.
  for (const Case& c : cases) {
    Fixture f;
    std::vector<RSimpleInfo> batch = {f.material()};
    const std::string before = ProgramFolder::read("xml/u1/INFO.xml");
    FakeServer server;
    server.answer = c.answer;
    // A nullopt password cancels the prompt, so the upload stops before the upload request is
    // sent.
    f.op.passwords = {c.password};
    UploadMaterials(f.ex, batch, "declare", server.sender());
    EXPECT_EQ(f.op.last().text, c.message);
    EXPECT_EQ(server.count("DataManageCommand"), c.sent ? 1 : 0);
    EXPECT_EQ(ProgramFolder::read("xml/u1/INFO.xml"), before);
  }
  // A material file that cannot be read: reported, nothing sent.
  Fixture f;
  std::vector<RSimpleInfo> batch = {f.material()};
  // Removing the saved file makes reading it fail before any upload request is built.
  std::filesystem::remove("xml/u1/" + batch[0].FileName);
  FakeServer server;
  server.answer = [](const WSCommandContext& r) { return willing(r); };
  UploadMaterials(f.ex, batch, "declare", server.sender());
  EXPECT_TRUE(f.op.last().isErrorReport);
  EXPECT_EQ(server.count("DataManageCommand"), 0);

  // An outgoing hook that refuses a text: its text shown plainly, nothing sent.
  Fixture g;
  std::vector<RSimpleInfo> hooked = {g.material()};
  g.ex.hooks.outgoing = [](const std::string&) { return HookResult{"资料未通过检查", -1}; };
  // server is the one from the previous block; its count stays at zero because neither upload
  // reached it.
  UploadMaterials(g.ex, hooked, "declare", server.sender());
  EXPECT_EQ(g.op.last().text, "资料未通过检查");
  EXPECT_EQ(g.op.last().caption, "");
  EXPECT_EQ(server.count("DataManageCommand"), 0);
}

TEST(Commands, PasswordChanges) {
  Fixture f;
  ASSERT_TRUE(AddUserAccount("u1", "old", "u1"));
  // A wrong old password returns 1 and leaves the old one working; a right one returns 0.
  EXPECT_EQ(ChangeLocalPassword("u1", "bad", "new"), 1);
  EXPECT_EQ(CheckLogin("u1", "old"), "u1");
  EXPECT_EQ(ChangeLocalPassword("u1", "old", "new"), 0);
  EXPECT_EQ(CheckLogin("u1", "new"), "u1");

  FakeServer server;
  bool accept = false;
  server.answer = [&](const WSCommandContext&) {
    WSCommandContext c;
    c.actionForm = UserVO{"u1", "", "", accept, accept ? "" : "原密码错误", "changePwd"};
    return c;
  };
  // A refused change shows the server's returnMsg as is and leaves the session's password alone.
  EXPECT_FALSE(ChangeServerPassword(f.ex, "111111", "222222", server.sender()));
  EXPECT_EQ(f.op.last().text, "原密码错误");
  EXPECT_EQ(server.proxies.back(), ProxyUse::Configured);
  accept = true;
  // An accepted change stores the new password as verified, so GetServerPassword returns it
  // without prompting.
  EXPECT_TRUE(ChangeServerPassword(f.ex, "111111", "222222", server.sender()));
  EXPECT_TRUE(f.session.ServerPasswordVerified);
  EXPECT_EQ(f.session.ServerPassword, "222222");
  EXPECT_EQ(GetServerPassword(f.ex, server.sender()), "222222");
  EXPECT_EQ(f.op.prompts, 0);
}

}  // namespace quill
