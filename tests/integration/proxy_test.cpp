// The proxy rule against a real proxy on loopback: the password check of the
// prompt goes direct (and through the proxy only when the direct connection
// cannot be made), every other command passes the proxy, with its user name
// and password when they are filled in.
#include <gtest/gtest.h>

#include "base/error.h"
#include "sandbox_client.h"
#include "server/sync.h"
#include "tiny_proxy.h"

namespace quill::integration {

namespace {

constexpr const char* kProxyUser = "quill";
constexpr const char* kProxySecret = "proxy-secret";

// Builds a proxy setting for the loopback address and the given proxy's port, always carrying the
// same user name and secret.
ProxySetting through(const TinyProxy& proxy) {
  return {"127.0.0.1", proxy.port(), kProxyUser, kProxySecret};
}

struct ProxyFixture : ::testing::Test {
  // Each test starts from the same answers: a version check answered with false and "1.0", and
  // uploads answered with "2", which gives the pending-remittance status.
  void SetUp() override {
    ServiceState::answerVersionCheck(false, "1.0");
    ServiceState::answerUploads("2");
  }
};
using Proxy = ProxyFixture;

}  // namespace

// The proxy here is started without credentials. The password check must not touch it at all. A
// sync query is forwarded as two requests, and the upload adds four more, one description and one
// call each for the version check and the upload, giving six.
TEST_F(Proxy, CommandsPassAnOpenProxyExceptThePasswordCheck) {
  TinyProxy proxy(QUILL_PROXY_PORT);
  ASSERT_TRUE(proxy.ready()) << QUILL_TINYPROXY << " did not start\n" << proxy.log();
  Client c(kSampleUser, through(proxy));
  c.op.passwords = {std::string(kSamplePassword)};

  GetServerPassword(c.ex);
  ASSERT_TRUE(c.session.ServerPasswordVerified);
  EXPECT_EQ(proxy.requests(), 0) << "the password check goes direct\n" << proxy.log();

  auto offered = SelectSyncCandidates(c.ex, "2026-10-01", "2026-11-30", "dic");
  ASSERT_TRUE(offered);
  EXPECT_FALSE(offered->empty());
  EXPECT_EQ(proxy.forwarded(), 2) << "description and call\n" << proxy.log();

  std::vector<RSimpleInfo> batch = {c.saveReturn()};
  UploadMaterials(c.ex, batch, "declare");
  EXPECT_EQ(c.entry(batch[0].MaterialId).TaxStutasCode, kStatusPendingRemittance.code) << c.op.last().text;
  EXPECT_EQ(proxy.forwarded(), 6) << "version check and upload, each description and call\n" << proxy.log();
}

// The forwarded count grows in steps of two, one description and one call per command: 2 after the
// query, 4 after the fetch, 8 after the version check and upload, and 10 after the password
// change. The proxy's log must never contain the secret.
TEST_F(Proxy, EveryCommandPassesAnAuthenticatingProxyWithItsCredentials) {
  const std::string user = "310104000000088";
  ServiceState::addAccount(user, "proxy-user-pw");
  TinyProxy proxy(QUILL_PROXY_PORT + 1, kProxyUser, kProxySecret);
  ASSERT_TRUE(proxy.ready()) << QUILL_TINYPROXY << " did not start\n" << proxy.log();
  Client c(user, through(proxy));
  c.op.passwords = {std::string("proxy-user-pw")};

  GetServerPassword(c.ex);
  ASSERT_TRUE(c.session.ServerPasswordVerified) << c.op.last().text;
  EXPECT_EQ(proxy.requests(), 0) << "the password check goes direct\n" << proxy.log();

  // "查询" and "同步" of the synchronisation.
  auto offered = SelectSyncCandidates(c.ex, "2026-10-01", "2026-11-30", "dic");
  ASSERT_TRUE(offered);
  ASSERT_FALSE(offered->empty());
  EXPECT_EQ(proxy.forwarded(), 2) << "description and call\n" << proxy.log();
  auto fetched = FetchMaterials(c.ex, {offered->front()});
  ASSERT_TRUE(fetched);
  ASSERT_EQ(fetched->size(), 1u);
  EXPECT_FALSE(fetched->front().content.empty());
  EXPECT_EQ(proxy.forwarded(), 4) << proxy.log();

  // An upload: the version check and the upload itself.
  std::vector<RSimpleInfo> batch = {c.saveReturn()};
  UploadMaterials(c.ex, batch, "declare");
  EXPECT_EQ(c.op.last().caption, kCaptionSuccess) << c.op.last().text;
  EXPECT_EQ(c.entry(batch[0].MaterialId).TaxStutasCode, kStatusPendingRemittance.code);
  EXPECT_EQ(proxy.forwarded(), 8) << proxy.log();

  // The password change.
  EXPECT_TRUE(ChangeServerPassword(c.ex, "proxy-user-pw", "proxy-user-pw2")) << c.op.last().text;
  EXPECT_EQ(proxy.forwarded(), 10) << proxy.log();
  EXPECT_EQ(proxy.log().find(kProxySecret), std::string::npos);
}

// With a wrong proxy password, every command except the direct password check fails with a message
// that names the proxy. The HTTP code in that message may be 401 or 407, so only its start and end
// are compared. Nothing is forwarded, and the local INFO.xml must be byte-for-byte unchanged after
// the failed upload.
TEST_F(Proxy, WrongProxyCredentialsEndEachCommandNamingTheProxy) {
  const std::string user = "310104000000089";
  ServiceState::addAccount(user, "proxy-user-pw");
  TinyProxy proxy(QUILL_PROXY_PORT + 1, kProxyUser, kProxySecret);
  ASSERT_TRUE(proxy.ready()) << QUILL_TINYPROXY << " did not start\n" << proxy.log();
  ProxySetting wrong = through(proxy);
  wrong.password = "not-the-secret";
  Client c(user, wrong);
  c.op.passwords = {std::string("proxy-user-pw")};
  GetServerPassword(c.ex);  // direct: the proxy does not matter
  ASSERT_TRUE(c.session.ServerPasswordVerified);

  // tinyproxy answers refused credentials with 401, others with 407.
  const std::string named = "代理服务器（127.0.0.1:" + proxy.port() + "）不接受所设的用户名和密码（HTTP ";
  auto namesProxy = [&](const std::string& text) {
    return ::testing::AssertionResult(text.starts_with(named) && text.ends_with("），请检查代理设置")) << text;
  };
  std::vector<RSimpleInfo> batch = {c.saveReturn()};
  const std::string index = testing::ProgramFolder::read("xml/" + user + "/INFO.xml");
  auto errorOf = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_TRUE(namesProxy(errorOf([&] { SelectSyncCandidates(c.ex, "2026-10-01", "2026-11-30", "dic"); })));
  MaterialVO wanted;
  wanted.materialId = "ZD_TaxItem";
  wanted.dataClassCode = "dic";
  EXPECT_TRUE(namesProxy(errorOf([&] { FetchMaterials(c.ex, {wanted}); })));
  UploadMaterials(c.ex, batch, "declare");
  EXPECT_TRUE(namesProxy(c.op.last().text));
  EXPECT_EQ(c.op.last().caption, kCaptionError);
  EXPECT_TRUE(namesProxy(errorOf([&] { ChangeServerPassword(c.ex, "proxy-user-pw", "proxy-user-pw2"); })));
  EXPECT_EQ(proxy.forwarded(), 0) << proxy.log();
  EXPECT_EQ(testing::ProgramFolder::read("xml/" + user + "/INFO.xml"), index);

  // A server that cannot be reached directly: the password check tries the
  // proxy once more, and the message says how each way failed.
  c.session.ServerPasswordVerified = false;
  c.op.passwords = {std::string("proxy-user-pw")};
  const std::string closed = std::to_string(QUILL_PROXY_PORT + 2);  // nothing listens there
  writeConfig(wrong);
  std::string text = testing::ProgramFolder::read("config.xml");
  const std::string serverPort = std::string("<port>") + kPort + "</port></ServerIp>";
  text.replace(text.find(serverPort), serverPort.size(), "<port>" + closed + "</port></ServerIp>");
  testing::ProgramFolder::write("config.xml", text);
  const int before = proxy.requests();
  GetServerPassword(c.ex);
  EXPECT_FALSE(c.session.ServerPasswordVerified);
  EXPECT_TRUE(c.op.last().isErrorReport);
  EXPECT_TRUE(c.op.last().text.starts_with("直接连接服务器失败：无法连接服务器（http://127.0.0.1:" + closed))
      << c.op.last().text;
  const size_t viaProxy = c.op.last().text.find("；经代理服务器连接也失败：");
  ASSERT_NE(viaProxy, std::string::npos) << c.op.last().text;
  EXPECT_TRUE(namesProxy(c.op.last().text.substr(viaProxy + std::string("；经代理服务器连接也失败：").size())));
  EXPECT_GT(proxy.requests(), before) << proxy.log();
  // The wrong proxy password never appears in any message shown or in the proxy's log.
  for (const auto& shown : c.op.shown) EXPECT_EQ(shown.text.find("not-the-secret"), std::string::npos);
  EXPECT_EQ(proxy.log().find("not-the-secret"), std::string::npos);
}

}  // namespace quill::integration
