// The proxy rule against a real proxy on loopback: the password check of the
// prompt goes direct, the password change passes the proxy with its
// credentials, every other command passes it without.
#include <gtest/gtest.h>

#include "base/error.h"
#include "sandbox_client.h"
#include "server/sync.h"
#include "tiny_proxy.h"

namespace quill::integration {

namespace {

constexpr const char* kProxyUser = "quill";
constexpr const char* kProxySecret = "proxy-secret";

ProxySetting through(const TinyProxy& proxy) {
  return {"127.0.0.1", proxy.port(), kProxyUser, kProxySecret};
}

struct ProxyFixture : ::testing::Test {
  void SetUp() override {
    ServiceState::answerVersionCheck(false, "1.0");
    ServiceState::answerUploads("2");
  }
};
using Proxy = ProxyFixture;

}  // namespace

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

TEST_F(Proxy, OnlyThePasswordChangeGivesTheProxyItsCredentials) {
  const std::string user = "310104000000088";
  ServiceState::addAccount(user, "proxy-user-pw");
  TinyProxy proxy(QUILL_PROXY_PORT + 1, kProxyUser, kProxySecret);
  ASSERT_TRUE(proxy.ready()) << QUILL_TINYPROXY << " did not start\n" << proxy.log();
  Client c(user, through(proxy));
  c.op.passwords = {std::string("proxy-user-pw")};

  // Direct: the proxy's demand for credentials does not matter.
  GetServerPassword(c.ex);
  EXPECT_TRUE(c.session.ServerPasswordVerified);
  EXPECT_EQ(proxy.requests(), 0) << proxy.log();

  // Without credentials the proxy refuses (407)...
  try {
    SelectSyncCandidates(c.ex, "2026-10-01", "2026-11-30", "dic");
    ADD_FAILURE() << "the proxy should have refused the query";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("407"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(CheckClientVersion(c.ex));
  EXPECT_EQ(c.op.last().text, "连接服务器失败，请稍后再试！");
  EXPECT_EQ(proxy.requests(), 2) << proxy.log();
  EXPECT_EQ(proxy.forwarded(), 0) << proxy.log();

  // ...and lets the password change through with them.
  EXPECT_TRUE(ChangeServerPassword(c.ex, "proxy-user-pw", "proxy-user-pw2")) << c.op.last().text;
  EXPECT_EQ(proxy.forwarded(), 2) << "description and call\n" << proxy.log();
  EXPECT_EQ(proxy.log().find(kProxySecret), std::string::npos);
}

}  // namespace quill::integration
