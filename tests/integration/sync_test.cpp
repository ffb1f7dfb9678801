// Synchronisation with the running stand-in service: what it offers, fetching
// and storing it, and materials that travel from one machine to another.
#include <gtest/gtest.h>

#include <algorithm>

#include "sandbox_client.h"
#include "server/sync.h"

namespace quill::integration {

namespace {

// The sample state: three materials of the sample taxpayer uploaded from another
// machine before November's end, 19 shared dictionaries and the taxpayer's own 4.
constexpr const char* kSampleReturnId = "5B0C6F3E-2A41-4C7D-9E15-3F2B8A6D1C01";
constexpr size_t kSharedDictionaries = 19;
constexpr size_t kOwnDictionaries = 4;

size_t countDictionaries(const std::vector<MaterialVO>& v) {
  return std::count_if(v.begin(), v.end(), [](const MaterialVO& m) { return m.dataClassCode == kDictionaryClass; });
}

std::vector<MaterialVO> only(const std::vector<MaterialVO>& v, bool dictionaries) {
  std::vector<MaterialVO> out;
  for (const MaterialVO& m : v)
    if ((m.dataClassCode == kDictionaryClass) == dictionaries) out.push_back(m);
  return out;
}

// The text of a record's child in a stored dictionary, found by its key attribute.
std::string dictionaryValue(const std::string& path, const std::string& keyName, const std::string& key,
                            const std::string& field) {
  xml::Document doc = xml::Document::load(path);
  for (xml::Node n = doc.root().firstChild(); n; n = n.nextSibling())
    if (n.attribute(keyName) == key) return n.childText(field);
  return "<absent>";
}

struct SyncFixture : ::testing::Test {
  void SetUp() override {
    ServiceState::answerVersionCheck(false, "1.0");
    ServiceState::answerUploads("1");
  }
};
using Sync = SyncFixture;

}  // namespace

TEST_F(Sync, AFirstStartReceivesTheDictionariesAndTheTaxpayersMaterials) {
  Client c;
  c.op.passwords = {std::string(kSamplePassword)};
  auto offered = SelectSyncCandidates(c.ex, "2026-10-01", "2026-11-30", "");
  ASSERT_TRUE(offered) << (c.op.shown.empty() ? "" : c.op.last().text);
  const auto materials = only(*offered, false);
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_EQ(countDictionaries(*offered), kSharedDictionaries + kOwnDictionaries);
  EXPECT_EQ(offered->front().dataClassCode, "01") << "materials come first";
  for (const MaterialVO& m : *offered) EXPECT_EQ(m.status, kSyncNew) << m.materialId;

  const MaterialVO& sample = *std::find_if(materials.begin(), materials.end(),
                                           [](const MaterialVO& m) { return m.materialId == kSampleReturnId; });
  EXPECT_EQ(sample.materialTypeCode, "SB001");
  EXPECT_EQ(sample.materialTypeName, "营业税纳税解缴申报表");
  EXPECT_EQ(sample.taxTermBegin, "2026-10-01");
  EXPECT_EQ(sample.taxTermEnd, "2026-10-31");
  EXPECT_EQ(sample.taxFinal, "6400.00") << "the sum of its tax lines";
  EXPECT_EQ(sample.version, "1");
  EXPECT_EQ(sample.declareDate, "2026-11-08");
  EXPECT_TRUE(sample.content.empty()) << "a query carries no content";

  std::vector<MaterialVO> fetched = FetchMaterials(c.ex, *offered).value();
  ASSERT_EQ(fetched.size(), offered->size());
  for (size_t i = 0; i < fetched.size(); ++i) {
    EXPECT_EQ(fetched[i].materialId, (*offered)[i].materialId);
    EXPECT_EQ(fetched[i].status, kSyncNew) << "the state is sent back as it was sent";
    EXPECT_FALSE(fetched[i].content.empty()) << fetched[i].materialId;
  }
  EXPECT_NO_THROW(StoreFetched(fetched, c.session.UserID));

  const RSimpleInfo stored = c.entry(kSampleReturnId);
  // Stored after the September return uploaded before it: the type's second file.
  ASSERT_EQ(stored.FileName, "SB00120261001002.xml");
  EXPECT_EQ(stored.TaxFinal, "6400.00");
  xml::Document material = xml::Document::load("xml/" + std::string(kSampleUser) + "/" + stored.FileName);
  EXPECT_EQ(material.root().child("UploadDataContent").child("MainTable").childText("TaxpayerName"),
            "上海汇通信息技术有限公司");
  EXPECT_EQ(dictionaryValue("xml/ZD_Pub/ZD_TaxItem.xml", "TaxItemCode", "0301", "TaxItemName"), "交通运输业");
  EXPECT_EQ(dictionaryValue("xml/" + std::string(kSampleUser) + "/ZD_TaxpayerBasicInfo.xml", "TaxRegCode", kSampleUser,
                            "TaxpayerName"),
            "上海汇通信息技术有限公司");

  // Everything is now as the server has it: nothing more is offered.
  auto again = SelectSyncCandidates(c.ex, "2026-10-01", "2026-11-30", "");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty()) << again->front().materialId;
}

TEST_F(Sync, DataClassAndUploadDatesNarrowTheQuery) {
  struct Case {
    std::string dataClass, begin, end;
    size_t materials, dictionaries;
  };
  const Case cases[] = {
      {"01", "2026-10-01", "2026-11-30", 2, 0},
      {"02", "2026-10-01", "2026-11-30", 1, 0},
      {"03", "2026-10-01", "2026-11-30", 0, 0},
      {"dic", "2026-10-01", "2026-11-30", 0, kSharedDictionaries + kOwnDictionaries},
      {"", "2026-11-01", "2026-11-10", 1, kSharedDictionaries + kOwnDictionaries},
      {"01", "2026/10/1", "2026/10/31", 1, 0},  // the short date form of some systems
      {"01", "2025-01-01", "2025-12-31", 0, 0},
  };
  Client c;
  c.op.passwords = {std::string(kSamplePassword)};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dataClass + " " + k.begin + ".." + k.end);
    auto offered = SelectSyncCandidates(c.ex, k.begin, k.end, k.dataClass);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->size() - countDictionaries(*offered), k.materials);
    EXPECT_EQ(countDictionaries(*offered), k.dictionaries);
    for (const MaterialVO& m : only(*offered, false)) {
      if (!k.dataClass.empty()) {
        EXPECT_EQ(m.dataClassCode, k.dataClass);
      }
    }
  }

  // A date the service cannot read is refused with its text.
  EXPECT_FALSE(SelectSyncCandidates(c.ex, "11.30.26", "2026-11-30", "01"));
  EXPECT_EQ(c.op.last().text, "无法识别的上传日期“11.30.26”");
}

TEST_F(Sync, AnUploadedReturnReachesTheTaxpayersOtherMachine) {
  const std::string today = isoText(SystemClock().today());  // the service dates its uploads
  std::string id;
  {
    Client office;
    office.op.passwords = {std::string(kSamplePassword)};
    std::vector<RSimpleInfo> batch = {office.saveReturn("321.50")};
    id = batch[0].MaterialId;
    UploadMaterials(office.ex, batch, "declare");
    ASSERT_EQ(office.op.last().caption, kCaptionSuccess) << office.op.last().text;
  }

  Client home;
  home.op.passwords = {std::string(kSamplePassword)};
  auto fetchAndStore = [&](const char* expectedState) {
    auto offered = SelectSyncCandidates(home.ex, today, today, "01");
    ASSERT_TRUE(offered);
    auto it = std::find_if(offered->begin(), offered->end(), [&](const MaterialVO& m) { return m.materialId == id; });
    ASSERT_NE(it, offered->end());
    EXPECT_EQ(it->status, expectedState);
    std::vector<MaterialVO> fetched = FetchMaterials(home.ex, {*it}).value();
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].status, expectedState);
    EXPECT_EQ(fetched[0].taxStutasCode, kStatusPendingLevy.code) << "the state of its upload";
    StoreMaterials(fetched, home.session.UserID);
  };
  fetchAndStore(kSyncNew);
  const RSimpleInfo first = home.entry(id);
  EXPECT_EQ(first.TaxFinal, "321.50");
  EXPECT_EQ(first.Version, "1");
  EXPECT_EQ(first.OccurTime, today);

  // Saved again and uploaded from the office: home is offered the newer version
  // and replaces its copy under the same file name.
  {
    Client office;
    office.op.passwords = {std::string(kSamplePassword)};
    office.saveReturn("321.50", id);  // this folder is new: its copy is made again as version 1
    std::vector<RSimpleInfo> batch = {office.saveReturn("400.00", id)};
    UploadMaterials(office.ex, batch, "declare");
    ASSERT_EQ(office.op.last().caption, kCaptionSuccess) << office.op.last().text;
  }
  fetchAndStore(kSyncNewer);
  const RSimpleInfo second = home.entry(id);
  EXPECT_EQ(second.Version, "2");
  EXPECT_EQ(second.TaxFinal, "400.00");
  EXPECT_EQ(second.FileName, first.FileName);
}

}  // namespace quill::integration
