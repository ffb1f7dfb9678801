// Synchronisation with the running stand-in service: what it offers, fetching
// and storing it, and materials that travel from one machine to another.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "sandbox_client.h"
#include "server/sync.h"
#include "store/dictionaries.h"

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

// Counts the occurrences of a text.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A sample dictionary grown to about `bytes`: its records repeated, each copy
// under keys of its own. The text stays as the sample has it (GB2312).
std::string grownDictionary(const std::string& sample, const DictionaryInfo& info, size_t bytes) {
  const std::string record = std::string("<") + info.recordElement + " ";
  const std::string key = std::string(info.fields[0]) + "=\"";
  const size_t first = sample.find("  " + record);
  const size_t last = sample.rfind("</");  // the root's end tag
  const std::string records = sample.substr(first, last - first);
  std::string out = sample.substr(0, first);
  for (int copy = 1; out.size() < bytes; ++copy) {
    std::string block = records;
    const std::string renamed = key + std::to_string(copy) + "-";
    for (size_t at = block.find(key); at != std::string::npos; at = block.find(key, at + renamed.size()))
      block.replace(at, key.size(), renamed);
    out += block;
  }
  return out + sample.substr(last);
}

// The service's dictionaries replaced, for one test, by a large taxpayer's:
// 44 MB in all, the levy terms alone about 30 MB; the sample set is put back
// afterwards.
class LargeDictionaries {
 public:
  LargeDictionaries() {
    namespace fs = std::filesystem;
    fs::remove_all(saved());  // left by a run that was killed
    fs::rename(folder(), saved());
    try {
      write();
    } catch (...) {
      restore();
      throw;
    }
  }
  ~LargeDictionaries() { restore(); }
  // A file of the service that is none of the 23 dictionaries.
  void addUnknown(const std::string& name) {
    testing::ProgramFolder::write((folder() / "ZD_Pub" / (name + ".xml")).string(),
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><version>1</version></R>");
  }
  size_t total() const { return total_; }
  size_t records(const std::string& file) const { return records_.at(file); }

 private:
  static std::filesystem::path folder() { return ServiceState::root() / "dictionaries"; }
  static std::filesystem::path saved() { return ServiceState::root() / "dictionaries.sample"; }
  void restore() {
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
    std::filesystem::rename(saved(), folder(), ec);
  }
  void write() {
    namespace fs = std::filesystem;
    for (const DictionaryInfo& info : dictionaryInfos()) {
      const std::string sample = testing::ProgramFolder::read(
          std::string(QUILL_FIXTURES) + "/dictionaries/" + (info.userFile ? "user/" : "ZD_Pub/") + info.file);
      const std::string file = info.file;
      const size_t bytes = file == "ZD_LvyCustomTerm.xml"   ? size_t{30} << 20
                           : file == "ZD_ArticleItem.xml"   ? size_t{8} << 20
                           : file == "ZD_LevyAuthDetail.xml" ? size_t{5} << 20
                                                             : 0;
      const std::string text = bytes ? grownDictionary(sample, info, bytes) : sample;
      const fs::path to = folder() / (info.userFile ? kSampleUser : "ZD_Pub") / info.file;
      fs::create_directories(to.parent_path());
      testing::ProgramFolder::write(to.string(), text);
      total_ += text.size();
      records_[info.file] = occurrences(text, std::string("<") + info.recordElement + " ");
    }
  }
  size_t total_ = 0;
  std::map<std::string, size_t> records_;
};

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

// A large taxpayer: the levy terms reach the client as one text of about
// 30 MB in the reply, beyond libxml2's default limit on a text, and every
// dictionary is stored whole; an entry the client does not know is refused
// by name while the 23 are stored.
TEST_F(Sync, ALargeTaxpayersDictionariesSynchroniseWhole) {
  LargeDictionaries large;
  large.addUnknown("ZD_Unknown");
  ASSERT_GT(large.total(), size_t{44'000'000});
  Client c;
  c.op.passwords = {std::string(kSamplePassword)};
  const auto start = std::chrono::steady_clock::now();
  auto offered = SelectSyncCandidates(c.ex, "2026-10-01", "2026-11-30", kDictionaryClass);
  ASSERT_TRUE(offered) << (c.op.shown.empty() ? "" : c.op.last().text);
  ASSERT_EQ(offered->size(), kSharedDictionaries + kOwnDictionaries + 1);
  auto fetched = FetchMaterials(c.ex, *offered);
  ASSERT_TRUE(fetched);
  ASSERT_EQ(fetched->size(), offered->size());
  const SyncResult result = StoreSynchronised(std::move(*fetched), c.session.UserID);
  std::cout << large.total() << " bytes of dictionaries synchronised in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
            << " ms\n";
  EXPECT_EQ(result.message, "部分数据同步成功，以下数据未保存：\n字典表“ZD_Unknown”无法识别，未保存。");
  EXPECT_TRUE(result.stored);
  EXPECT_FALSE(std::filesystem::exists("xml/ZD_Pub/ZD_Unknown.xml"));

  for (const DictionaryInfo& info : dictionaryInfos()) {
    const std::string stored = testing::ProgramFolder::read(dictionaryPath(info, c.session.UserID));
    EXPECT_EQ(occurrences(stored, std::string("<") + info.recordElement + " "), large.records(info.file))
        << info.file;
  }
  std::vector<std::string> errors;
  const Dictionaries loaded = loadDictionaries(c.session.UserID, errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(loaded.LvyCustomTermList.records.size(), large.records("ZD_LvyCustomTerm.xml"));
}

}  // namespace quill::integration
