// Uploads to the running stand-in service and the states they leave in the index.
#include <gtest/gtest.h>

#include "app/login.h"
#include "app/program_folder.h"
#include "sandbox_client.h"
#include "store/accounts.h"

namespace quill::integration {

namespace {

// Every test starts with a version check that asks for no update at version 1.0, and with uploads
// answered "1"; TearDown puts the "1" answer back, so an answer or refusal set by one test does
// not reach the next.
struct UploadFixture : ::testing::Test {
  void SetUp() override {
    ServiceState::answerVersionCheck(false, "1.0");
    ServiceState::answerUploads("1");
  }
  void TearDown() override { ServiceState::answerUploads("1"); }
};

using Upload = UploadFixture;

}  // namespace

TEST_F(Upload, TheResultBecomesTheStateOfEveryMaterialOfTheBatch) {
  struct Case {
    std::string result;
    TaxStatus status;
  };
  // Each answer maps to the status it should leave; "0", "17" and "-1" name none of the listed
  // statuses and are expected to leave kStatusUploaded.
  const Case cases[] = {
      {"1", kStatusPendingLevy},  {"2", kStatusPendingRemittance}, {"3", kStatusInTransit},
      {"4", kStatusBooked},       {"18", kStatusNilReturn},        {"0", kStatusUploaded},
      {"17", kStatusUploaded},    {"-1", kStatusUploaded},
  };
  // One Client serves all the cases, which is why the password prompt at the end is expected
  // exactly once.
  Client c;
  // Only one password is queued, so a second prompt would get nullopt from the empty deque and act
  // as a cancel.
  c.op.passwords = {std::string(kSamplePassword)};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.result);
    ServiceState::answerUploads(k.result);
    // Two materials per batch, one with a zero amount, show that the answer applies to each
    // material and not only the first.
    std::vector<RSimpleInfo> batch = {c.saveReturn("100.00"), c.saveReturn("0.00")};
    UploadMaterials(c.ex, batch, "declare");
    ASSERT_EQ(c.op.last().caption, kCaptionSuccess) << c.op.last().text;
    for (const RSimpleInfo& sent : batch) {
      const RSimpleInfo now = c.entry(sent.MaterialId);
      EXPECT_EQ(now.TaxStutasCode, k.status.code);
      EXPECT_EQ(now.TaxStutasName, k.status.name);
      EXPECT_EQ(now.DeclareDate, "2026-12-11");
      EXPECT_EQ(now.OccurTime, "2026-12-11");
    }
  }
  EXPECT_EQ(c.op.prompts, 1) << "the password is asked for once per run";

  // Not a number: no status is named, so each material keeps the one it had.
  ServiceState::answerUploads("待处理");
  // The fixture answer is still the non-numeric one set above, so this upload succeeds without
  // naming a status.
  std::vector<RSimpleInfo> batch = {c.saveReturn("100.00")};
  const RSimpleInfo before = c.entry(batch[0].MaterialId);
  UploadMaterials(c.ex, batch, "declare");
  ASSERT_EQ(c.op.last().caption, kCaptionSuccess) << c.op.last().text;
  const RSimpleInfo after = c.entry(batch[0].MaterialId);
  EXPECT_EQ(after.TaxStutasCode, before.TaxStutasCode);
  EXPECT_EQ(after.TaxStutasName, before.TaxStutasName);
}

TEST_F(Upload, TheMaterialTextArrivesWithItsGb2312Declaration) {
  Client c;
  c.op.passwords = {std::string(kSamplePassword)};
  std::vector<RSimpleInfo> batch = {c.saveReturn("6400.00")};
  // Marking the log just before the upload keeps since() to this upload's traffic.
  LogMark mark;
  UploadMaterials(c.ex, batch, "declare");
  ASSERT_EQ(c.op.last().caption, kCaptionSuccess) << c.op.last().text;
  EXPECT_EQ(c.op.last().text, "上传成功，共收到1份资料");

  // In the envelope: the text with its declaration, escaped as element content.
  const std::string log = mark.since();
  // The declaration arrives escaped with &lt; and &gt; because the material text travels as string
  // element content.
  EXPECT_NE(log.find("&lt;?xml version=\"1.0\" encoding=\"GB2312\"?&gt;"), std::string::npos);
  EXPECT_NE(log.find(batch[0].MaterialId), std::string::npos);
  EXPECT_NE(log.find("<transType xsi:type=\"xsd:string\">declare</transType>"), std::string::npos);
  EXPECT_NE(log.find("<usertrans xsi:type=\"xsd:boolean\">true</usertrans>"), std::string::npos);
  // The communication password must not appear anywhere in the logged traffic.
  EXPECT_EQ(log.find(kSamplePassword), std::string::npos);

  // Stored by the service in the encoding it names, Chinese text intact.
  const std::string stored =
      testing::ProgramFolder::read(ServiceState::receivedMaterial(kSampleUser, batch[0].MaterialId).string());
  // rfind with start 0 returns 0 only when the stored file begins with the declaration.
  EXPECT_EQ(stored.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u) << stored.substr(0, 80);
  xml::Document doc = xml::Document::parse(stored, "received");
  EXPECT_EQ(doc.root().name(), "SB001");
  EXPECT_EQ(doc.root().child("UploadDataContent").child("MainTable").childText("TaxpayerName"),
            "上海汇通信息技术有限公司");
}

TEST_F(Upload, ARefusalLeavesTheIndexAlone) {
  Client c;
  c.op.passwords = {std::string(kSamplePassword)};
  std::vector<RSimpleInfo> batch = {c.saveReturn()};
  // Set after saveReturn so that only the upload is refused; TearDown restores the normal answer.
  ServiceState::refuseUploads("申报期已过，请到办税服务厅申报");
  UploadMaterials(c.ex, batch, "declare");
  EXPECT_EQ(c.op.last().text, "申报期已过，请到办税服务厅申报");
  EXPECT_EQ(c.op.last().caption, kCaptionError);
  EXPECT_EQ(c.entry(batch[0].MaterialId).TaxStutasCode, kStatusEntered.code);
  EXPECT_FALSE(std::filesystem::exists(ServiceState::receivedMaterial(kSampleUser, batch[0].MaterialId)));
}

TEST_F(Upload, AWrongPasswordSendsNothing) {
  Client c;
  // The queued password is wrong, so the upload is stopped on the client; zero DataManageCommand
  // lines show that no upload request was sent.
  c.op.passwords = {std::string("wrong-pw")};
  std::vector<RSimpleInfo> batch = {c.saveReturn()};
  LogMark mark;
  UploadMaterials(c.ex, batch, "declare");
  EXPECT_EQ(c.op.last().text, "认证密码错误，不允许上传资料！");
  EXPECT_EQ(c.op.last().caption, kCaptionError);
  EXPECT_EQ(mark.count("DataManageCommand"), 0);
  EXPECT_EQ(c.entry(batch[0].MaterialId).TaxStutasCode, kStatusEntered.code);
  EXPECT_FALSE(std::filesystem::exists(ServiceState::receivedMaterial(kSampleUser, batch[0].MaterialId)));
}

TEST_F(Upload, TheVersionCheckRunsOnceForSeveralUploads) {
  Client c;
  c.op.passwords = {std::string(kSamplePassword)};
  LogMark mark;
  std::vector<RSimpleInfo> first = {c.saveReturn()};
  UploadMaterials(c.ex, first, "declare");
  std::vector<RSimpleInfo> second = {c.saveReturn()};
  UploadMaterials(c.ex, second, "declare");
  // Two uploads on one Client hit /UpSeAction once but send two DataManageCommand requests.
  EXPECT_EQ(mark.count("/UpSeAction"), 1);
  EXPECT_EQ(mark.count("DataManageCommand"), 2);

  // A newer version announced after the first check changes nothing in this run...
  ServiceState::answerVersionCheck(true, "1.1");
  std::vector<RSimpleInfo> third = {c.saveReturn()};
  UploadMaterials(c.ex, third, "declare");
  // The third upload still gets the fixture's "1" answer and so reaches kStatusPendingLevy.
  EXPECT_EQ(c.entry(third[0].MaterialId).TaxStutasCode, kStatusPendingLevy.code);
  // ...while the next run is refused before anything is sent.
  Client next;
  next.op.passwords = {std::string(kSamplePassword)};
  std::vector<RSimpleInfo> refused = {next.saveReturn()};
  LogMark nextMark;
  UploadMaterials(next.ex, refused, "declare");
  EXPECT_EQ(next.op.last().text, "软件版本低，升级后再试！");
  EXPECT_EQ(nextMark.count("DataManageCommand"), 0);
  EXPECT_EQ(next.op.prompts, 0) << "refused before the password is asked for";
}

// A folder as release 0.9 left it (its version in config.xml, the password in
// clear), started, logged in and uploading twice: the update service hears the
// running version, so the second upload is not refused as outdated.
TEST_F(Upload, AFolderOfAnEarlierReleaseUploadsAsTheRunningVersion) {
  Client c;
  const std::string current = "<versionInfo>1.0<";
  std::string config = testing::ProgramFolder::read("config.xml");
  // config.xml copied into the folder must contain this text, because replace at npos throws
  // out_of_range.
  config.replace(config.find(current), current.size(), "<versionInfo>0.9<");
  testing::ProgramFolder::write("config.xml", config);
  testing::ProgramFolder::write(kLoginFile, std::string("<LOGIN><User><UserId>") + kSampleUser +
                                                "</UserId><Password>pw-0.9</Password><TaxRegCode>" +
                                                kSampleUser + "</TaxRegCode></User></LOGIN>");

  prepareProgramFolder(".", QUILL_DATA_DIR, {false, "1.0"});  // the start of release 1.0
  testing::RecordingOperator loginOp;
  LoginController login(loginOp);
  const LoginController::Result r = login.pressLogin(kSampleUser, "pw-0.9");
  ASSERT_EQ(r.outcome, LoginController::Outcome::LoggedIn);
  // After login the login file no longer holds the password in clear.
  EXPECT_EQ(testing::ProgramFolder::read(kLoginFile).find("pw-0.9"), std::string::npos);
  c.session = openSession(kSampleUser, r.taxRegCode);
  // The session reports 1.0, not the 0.9 left in config.xml.
  EXPECT_EQ(c.session.Version, "1.0");

  c.op.passwords = {std::string(kSamplePassword)};
  LogMark mark;
  for (int i = 0; i < 2; ++i) {
    std::vector<RSimpleInfo> batch = {c.saveReturn()};
    UploadMaterials(c.ex, batch, "declare");
    EXPECT_EQ(c.op.last().caption, kCaptionSuccess) << c.op.last().text;
  }
  EXPECT_EQ(mark.count("DataManageCommand"), 2);
  // Only one version check is sent in this run, and it carries 1.0; 0.9 is never sent.
  EXPECT_EQ(mark.count(">1.0</versionInfo>"), 1) << mark.since();
  EXPECT_EQ(mark.count(">0.9</versionInfo>"), 0);
}

}  // namespace quill::integration
