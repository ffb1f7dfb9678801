/*
 * Tests loading tax dictionaries from GB2312 XML files and the lookups built on them. Each fixture
 * is written from a UTF-8 body into a ProgramFolder and loaded with loadDictionary or
 * loadDictionaries, or a Dictionaries is filled in memory for the lookup tests. The rate tests
 * check getTaxRate and getQuickDeduction against worked bands. RateTable is then compared with
 * those two functions over a grid of inputs. The cache tests load a sample set twice to see the
 * second load served from dictionaries.cache files, then damage cache bytes to show a bad cache is
 * ignored and rebuilt.
 */
#include "store/dictionaries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "store/xml.h"
#include "support/program_folder.h"

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;

namespace {

// Writes a GB2312 dictionary file from a UTF-8 body.
void writeDictionary(const std::string& path, const std::string& body) {
  // The body is parsed as written and only re-encoded as GB2312 when saved, so fixtures can be
  // written in UTF-8 while the loader reads the encoding the dictionary files use.
  xml::Document doc = xml::Document::parse(body, path);
  doc.setEncoding("GB2312");
  doc.save(path);
}

// The second field is a fixed name and the last field stays empty; only the code, tax item, rate
// and calculate type vary between tests.
RArticleItem article(const char* code, const char* item, const char* rate, const char* type) {
  return {code, "品目", item, rate, type, ""};
}

// Fields in order are the item key, levy point, band start, band end, rate and quick deduction.
// The other three fields stay empty because no lookup here reads them.
RTaxCalculateFormula band(const char* item, const char* point, const char* start, const char* end,
                          const char* rate, const char* quick) {
  return {"", item, "", point, start, end, rate, quick, ""};
}

}  // namespace

// Only elements named like the record type become records, in document order, so Other is skipped.
// Attributes and child elements fill fields by name in any order, and a repeated child keeps its
// first value. Absent fields stay empty, so the bare TaxItem and the one with an empty name still
// count, giving four records.
TEST(Dictionaries, LoadsRecordsByTheirSchema) {
  ProgramFolder folder;
  writeDictionary("xml/ZD_Pub/ZD_TaxItem.xml", R"(<TaxItems>
    <version>2026.1</version>
    <TaxItem TaxItemCode="0301"><TaxItemName>交通运输业</TaxItemName><TaxTypeCode>03</TaxTypeCode></TaxItem>
    <Other><TaxItemName>ignored</TaxItemName></Other>
    <TaxItem TaxItemCode="0302"><TaxTypeCode>03</TaxTypeCode><TaxItemName>建筑业</TaxItemName>
      <TaxItemName>second one ignored</TaxItemName></TaxItem>
    <TaxItem TaxItemCode="0303"/>
    <TaxItem><TaxItemName/></TaxItem>
  </TaxItems>)");
  auto list = loadDictionary<RTaxItem>("xml/ZD_Pub/ZD_TaxItem.xml");
  ASSERT_TRUE(list.version);
  // The version record pairs the root element's name with the text of its version element.
  EXPECT_EQ(*list.version, (RVersionRecord{"TaxItems", "2026.1"}));
  ASSERT_EQ(list.records.size(), 4u);
  EXPECT_EQ(list.records[0].TaxItemName, "交通运输业");
  EXPECT_EQ(list.records[1].TaxItemName, "建筑业") << "fields in any order, the first of a name";
  EXPECT_EQ(list.records[1].TaxTypeCode, "03");
  EXPECT_EQ(list.records[2].TaxItemCode, "0303");
  EXPECT_EQ(list.records[2].TaxItemName, "");
  EXPECT_EQ(list.records[3].TaxItemCode, "");

  // Without a version element no record is lost.
  writeDictionary("xml/ZD_Pub/ZD_GbTrade.xml",
                  R"(<G><GbTrade GbTradeCode="A"><GbTradeName>农业</GbTradeName></GbTrade></G>)");
  auto trades = loadDictionary<RGbTrade>("xml/ZD_Pub/ZD_GbTrade.xml");
  // A file without a version element still yields its records, with version left unset.
  EXPECT_FALSE(trades.version);
  EXPECT_FALSE(trades.empty());
  EXPECT_EQ(trades.records.size(), 1u);
  // A file that does not exist loads as an empty list, not an exception.
  EXPECT_TRUE(loadDictionary<RGbTrade>("xml/ZD_Pub/missing.xml").empty());
}

TEST(Dictionaries, LoadsAllListsReportsBadFilesAndKnowsWhenComplete) {
  ProgramFolder folder;
  fs::create_directories("xml/u1");
  std::vector<std::string> errors;
  // An empty user folder produces no errors: absent files are not reported, they only leave the
  // set incomplete.
  Dictionaries none = loadDictionaries("u1", errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(none.complete());
  // versions() holds 23 entries even when nothing was loaded.
  EXPECT_EQ(none.versions().size(), 23u);

  // Each file holds only a version naming its own list, so the order of versions() can be checked
  // against dictionaryInfos.
  for (const DictionaryInfo& info : dictionaryInfos())
    writeDictionary(dictionaryPath(info, "u1"),
                    std::string("<R><version>v-") + info.listName + "</version></R>");
  Dictionaries all = loadDictionaries("u1", errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(all.complete());
  auto versions = all.versions();
  // versions() follows dictionaryInfos order: TaxpayerBasicInfoList first, TaxItemList fifth,
  // GSTradeCodeList last.
  EXPECT_EQ(versions.front().Version, "v-TaxpayerBasicInfoList");
  EXPECT_EQ(versions[4].Version, "v-TaxItemList");
  EXPECT_EQ(versions.back().Version, "v-GSTradeCodeList");
  // Entry 3 resolves under the user's folder and entry 8 under xml/ZD_Pub, so the path depends on
  // the entry, not only on the user.
  EXPECT_EQ(dictionaryPath(dictionaryInfos()[3], "u1"), "xml/u1/ZD_BankInfo.xml");
  EXPECT_EQ(dictionaryPath(dictionaryInfos()[8], "u1"), "xml/ZD_Pub/ZD_PubBankInfo.xml");

  fs::remove("xml/u1/ZD_BankInfo.xml");
  EXPECT_FALSE(loadDictionaries("u1", errors).complete()) << "one missing user dictionary";
  ProgramFolder::write("xml/ZD_Pub/ZD_TaxType.xml", "<R>\n<version>1</version>\n<TaxType>\n</R>");
  Dictionaries broken = loadDictionaries("u1", errors);
  // The malformed file gives one error naming its path and line. It empties only its own list.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("xml/ZD_Pub/ZD_TaxType.xml"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("第 4 行"), std::string::npos) << errors[0];
  EXPECT_TRUE(broken.TaxTypeList.empty());
  EXPECT_FALSE(broken.TaxItemList.empty()) << "the other lists still load";
}

// A registration type lookup returns the last record with the code, while a tax type name comes
// from the first. An unknown code gives an empty string, not an error.
TEST(Dictionaries, CodeLookupsTakeTheLastOrFirstMatch) {
  Dictionaries d;
  d.RegisterationTypeList.records = {{"110", "国有企业", ""}, {"110", "国有企业（新）", ""}};
  d.TaxTypeList.records = {{"03", "营业税", "", "", ""}, {"03", "later", "", "", ""}};
  EXPECT_EQ(GetRegisterationType(d, "110"), "国有企业（新）");
  EXPECT_EQ(GetRegisterationType(d, "999"), "");
  EXPECT_EQ(taxTypeName(d, "03"), "营业税");
  // A code late in a long list is found whatever other lists hold.
  for (int i = 0; i < 500; ++i) d.TaxpayerTypeList.records.push_back({std::to_string(i), "t"});
  d.TaxpayerTypeList.records.push_back({"X", "外资"});
  d.TaxpayerStatusList.records = {{"X", "正常"}};
  EXPECT_EQ(GetTaxpayerType(d, "X"), "外资");
}

TEST(Dictionaries, SelectionLists) {
  Dictionaries d;
  d.TaxItemList.records = {{"0301", "交通", "03"}, {"0302", "建筑", "03"}, {"1201", "合同", "12"},
                           {"0801", "原油", "08"}, {"9901", "无税种", ""}};
  d.ArticleItemList.records = {article("030101", "0301", "0.03", "1"),
                               article("030102", "0301", "0.03", "1"),
                               article("030201", "0302", "0.03", "1"),
                               article("110001", "1101", "0.012", "1"),
                               article("110002", "1101", "0.12", "1"),
                               article("510101", "5101", "0.22", "1"),
                               article("510102", "5101", "0.08", "1")};
  // The single SB001 mapping names tax type 03, item 0302 and article 030102. The checks below
  // show SB001 offering item 0301 but not 0302, and articles 030101 and 030201 but not 030102.
  d.LevyTaxZBFMapList.records = {{"1", "03", "0302", "030102", ""}};
  d.SocLevyTaxZBFMapList.records = {{"1", "51", "", "510102", ""}};
  d.DerateTaxItemList.records = {{"D1", "减免", "", "04", ""}, {"D2", "通用", "", "", ""},
                                 {"D3", "印花", "", "12", ""}};
  d.TaxTypeList.records = {{"51", "养老", "", "4", ""}, {"52", "失业", "", "4", ""},
                           {"03", "营业税", "", "", ""}};
  d.LevyAuthDetailList.records.resize(2);
  d.LevyAuthDetailList.records[0].TaxTypeCode = "51";
  d.LevyAuthDetailList.records[0].SocCode = "S51";
  d.LevyAuthDetailList.records[1].TaxTypeCode = "03";

  // Collects one string member from each pointer in a result, so a selection list can be compared
  // as a plain vector of codes.
  auto codes = [](const auto& list, auto member) {
    std::vector<std::string> out;
    for (auto* r : list) out.push_back(r->*member);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(codes(listTaxItems(d, "SB001"), &RTaxItem::TaxItemCode), (V{"0301"}));
  EXPECT_EQ(codes(listTaxItems(d, "SB004"), &RTaxItem::TaxItemCode), (V{"1201"}));
  EXPECT_EQ(codes(listTaxItems(d, "SB002"), &RTaxItem::TaxItemCode), (V{"9901"}))
      << "other returns match only items without a tax type";
  EXPECT_EQ(codes(listArticleItems(d, "SB001", ""), &RArticleItem::ArticleItemCode),
            (V{"030101", "030201"}));
  EXPECT_EQ(codes(listArticleItems(d, "SB001", "0301"), &RArticleItem::ArticleItemCode),
            (V{"030101"}));
  // For SB0091 the result is 110001 although the item argument is 0301; of the two 1101 articles
  // only the 0.012 one is offered.
  EXPECT_EQ(codes(listArticleItems(d, "SB0091", "0301"), &RArticleItem::ArticleItemCode),
            (V{"110001"}));
  // Derate items follow the same pattern: SB005 gets only D2, the item with no tax type, and SB004
  // gets D3, the item of tax type 12.
  EXPECT_EQ(codes(listDerateTaxItems(d, "SB005"), &RDerateTaxItem::DerateTaxItemCode), (V{"D2"}));
  EXPECT_EQ(codes(listDerateTaxItems(d, "SB004"), &RDerateTaxItem::DerateTaxItemCode), (V{"D3"}));
  // Types 51 and 52 share the fourth field, but only 51 appears in LevyAuthDetailList, and only 51
  // is listed.
  EXPECT_EQ(codes(listSocialFeeTypes(d), &RTaxType::TaxTypeCode), (V{"51"}));
  // Article 510102 is named against 51 in SocLevyTaxZBFMapList and is left out; 510101 remains.
  EXPECT_EQ(codes(listSocialArticleItems(d, "51"), &RArticleItem::ArticleItemCode), (V{"510101"}));
  // The social code comes from the LevyAuthDetail record of the tax type. A type without one gives
  // nullopt rather than an empty string.
  EXPECT_EQ(getSocCode(d, "51"), "S51");
  EXPECT_EQ(getSocCode(d, "52"), std::nullopt);
  // The stored fraction is shown as a percent: 0.012 × 100 = 1.2, without trailing zeros. An
  // unknown article gives nullopt.
  EXPECT_EQ(getArticleItemRatePercent(d, "110001"), "1.2");
  EXPECT_EQ(getArticleItemRatePercent(d, "nope"), std::nullopt);
}

TEST(Dictionaries, RatesByCalculateType) {
  Dictionaries d;
  // Calculate type 1 turns a fractional rate into a percent (0.05 gives "5") and type 2 gives the
  // rate as written ("3"). Types 3, 5 and 6 look up a band in the formula table instead, and
  // 079901 has no band at all.
  d.ArticleItemList.records = {article("030101", "0301", "0.05", "1"),
                               article("080101", "0801", "3", "2"),
                               article("070101", "0701", "", "3"),
                               article("070201", "0702", "", "5"),
                               article("070301", "0703", "", "6"),
                               article("079901", "0799", "", "3")};
  // Type 3 bands are keyed by the full code and subtract a levy point of 800 from the amount
  // before matching. Type 6 bands also use the full code, and their levy point is zero.
  d.TaxCalculateFormulaList.records = {
      band("070101", "800", "0", "500", "0.05", "0"),
      band("070101", "800", "500", "2000", "0.1", "25"),
      band("0702", "0", "0", "1000", "0.03", "0"),       // keyed by the first four characters
      band("0702", "0", "1000", "5000", "0.1", "105"),
      band("070301", "0", "0", "3000", "0.03", "0"),
      band("070301", "0", "3000", "12000", "0.1", "210"),
  };
  // The expected rate and quick deduction are percent or plain strings, or nullopt when no article
  // or band applies.
  struct Case {
    const char* code;
    const char* amount;
    const char* divisor;
    std::optional<std::string> rate;
    std::optional<std::string> quick;
  } cases[] = {
      {"030101", "100", "1", "5", "0"},
      {"080101", "100", "1", "3", "0"},
      {"070101", "1000", "1", "5", "0"},     // base 200 lies in 0-500
      {"070101", "1300", "1", "10", "25"},   // base 500 equals LevelEnd: the next band
      {"070101", "3000", "1", std::nullopt, std::nullopt},  // base 2200: no band
      {"070201", "2000", "2", "10", "105"},  // 2000 / 2 = 1000: bands keyed by "0702"
      {"070301", "48000", "2", "3", "0"},    // 48000 / 12 / 2 = 2000
      {"nope", "1", "1", std::nullopt, std::nullopt},
      {"079901", "1", "1", std::nullopt, std::nullopt},
  };
  // Both lookups run on each case, so they must agree both on the band chosen and on the cases
  // with no answer.
  for (const Case& c : cases) {
    EXPECT_EQ(getTaxRate(d, c.code, c.amount, c.divisor), c.rate) << c.code << " " << c.amount;
    EXPECT_EQ(getQuickDeduction(d, c.code, c.amount, c.divisor), c.quick) << c.code;
  }
}

// Amounts, divisors and the band fields that are used must parse as numbers. A zero divisor and a
// non-numeric levy point throw Error rather than returning nullopt.
TEST(Dictionaries, RateLookupsRefuseBadNumbers) {
  Dictionaries d;
  d.ArticleItemList.records = {article("070201", "0702", "", "5"), article("070101", "0701", "", "3")};
  d.TaxCalculateFormulaList.records = {band("0702", "0", "0", "1000", "0.03", "0"),
                                       band("070101", "x", "0", "1000", "0.03", "0")};
  try {
    getTaxRate(d, "070201", "12元", "1");
    ADD_FAILURE();
  } catch (const Error& e) {
    // The message quotes the amount exactly as it was passed in.
    EXPECT_STREQ(e.what(), "“12元”不是有效的数字");
  }
  EXPECT_THROW(getTaxRate(d, "070201", "100", "0"), Error);
  EXPECT_THROW(getQuickDeduction(d, "070201", "100", "0"), Error);
  EXPECT_THROW(getTaxRate(d, "070101", "100", "1"), Error) << "a band value that is no number";
}

}  // namespace quill

namespace quill {

namespace {

// Every lookup of the rate table against the lists: the same rate and quick
// deduction, or the same error, for every code, amount and divisor.
struct Outcome {
  // Nullopt with an empty error means the lookup returned no value; a non-empty error means it
  // threw.
  std::optional<std::string> value;
  std::string error;  // the message when the lookup threw
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
// A returned value and a thrown Error become one comparable Outcome. That lets EXPECT_EQ compare
// two lookups even when both throw, by message.
template <class Lookup>
Outcome outcomeOf(Lookup&& lookup) {
  try {
    return {lookup(), {}};
  } catch (const Error& e) {
    return {std::nullopt, e.what()};
  }
}

}  // namespace

// RateTable is built once from the lists. For each code, amount and divisor in the grid it must
// give the same value or the same error message as the list functions. The grid includes bad
// numbers, a zero divisor, unknown and empty codes.
TEST(Dictionaries, RateTableAnswersEveryLookupAsTheLists) {
  Dictionaries d;
  d.ArticleItemList.records = {
      article("030101", "0301", "0.05", "1"), article("080101", "0801", "3", "2"),
      article("070101", "0701", "", "3"),     article("070201", "0702", "", "5"),
      article("070301", "0703", "", "6"),     article("079901", "0799", "", "4"),
      article("060101", "0601", "五", "1"),   article("0701", "0701", "", "3"),
      // A second item of a code: the rate of the last, the quick deduction of the first.
      article("030101", "0301", "", "3"),
  };
  d.TaxCalculateFormulaList.records = {
      band("0701", "0", "0", "1000000000", "0.2", "7"),  // by the first four characters, before the code's own
      band("070101", "800", "0", "500", "0.05", "0"),
      band("070101", "800", "500", "2000", "0.1", "25"),
      band("0701", "0", "0", "1000000000", "0.3", "9"),
      band("0702", "0", "0", "1000", "0.03", "0"),
      band("0702", "0", "1000", "5000", "0.1", "105"),
      band("070301", "0", "0", "3000", "0.03", "0"),
      band("070301", "0", "3000", "12000", "率", "210"),
      band("0799", "0", "起", "1", "0.1", "0"),   // no number, under a type that matches no band
      band("030101", "点", "0", "1000", "0.07", "1"),
  };
  // The grid is 10 codes × 6 amounts × 4 divisors, 240 triples, each checked for both rate and
  // quick deduction.
  const RateTable table(d);
  for (const char* code :
       {"030101", "080101", "070101", "070201", "070301", "079901", "060101", "0701", "nope", ""})
    for (const char* amount : {"100", "1300", "3000", "48000", "12元", ""})
      for (const char* divisor : {"1", "2", "0", "x"}) {
        const std::string c = code, a = amount, v = divisor;
        EXPECT_EQ(outcomeOf([&] { return table.taxRate(c, a, v); }),
                  outcomeOf([&] { return getTaxRate(d, c, a, v); }))
            << code << " " << amount << " " << divisor;
        EXPECT_EQ(outcomeOf([&] { return table.quickDeduction(c, a, v); }),
                  outcomeOf([&] { return getQuickDeduction(d, c, a, v); }))
            << code << " " << amount << " " << divisor;
      }
  // The table is not one of constant answers: the cases above reach values and errors.
  EXPECT_EQ(table.taxRate("070101", "1300", "1"), "30");
  EXPECT_EQ(table.quickDeduction("070101", "1300", "1"), "7");
  EXPECT_EQ(table.taxRate("070201", "2000", "2"), "10");
  // The last 030101 article is type 3 with no rate, so the rate goes to the 030101 band, whose
  // levy point fails to parse. The quick deduction instead follows the first article, type 1, and
  // gives "0".
  EXPECT_THROW(table.taxRate("030101", "100", "1"), Error) << "a levy point that is no number";
  EXPECT_EQ(table.quickDeduction("030101", "100", "1"), "0");
}

// ---- The binary cache of the dictionaries.

namespace {

// Matches the TaxRegCode of the sample set's taxpayer record, as the cached load checks.
constexpr const char* kUser = "310104000000001";

// The sample set in the program folder, its files written an hour ago, as at
// an earlier synchronisation.
void writeSampleSet() {
  // The fixture's ZD_Pub files go to the public folder and its user files to the kUser folder.
  const fs::path fixtures = fs::path(QUILL_FIXTURES) / "dictionaries";
  fs::create_directories(std::string("xml/") + kUser);
  for (const auto& e : fs::directory_iterator(fixtures / "ZD_Pub"))
    fs::copy_file(e.path(), "xml/ZD_Pub" / e.path().filename());
  for (const auto& e : fs::directory_iterator(fixtures / "user"))
    fs::copy_file(e.path(), fs::path("xml") / kUser / e.path().filename());
}
// Backdating the write time by an hour marks the file as settled; the cache test shows a freshly
// written file is parsed at every load instead.
void settle(const std::string& path) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}
void settleAll() {
  // Needs a file at each of the 23 paths, because fs::last_write_time throws for a missing one.
  for (const DictionaryInfo& info : dictionaryInfos()) settle(dictionaryPath(info, kUser));
}

// Every list as the cache would hold it, for comparing two loads whole.
std::vector<std::string> listBytes(const Dictionaries& d) {
  std::vector<std::string> out;
// Each list's cache encoding serves as a deep comparison, so two loads compare byte for byte
// across all 23 lists.
#define QUILL_LIST(name) out.push_back(encodeCachedList(d.name));
  QUILL_LIST(TaxpayerBasicInfoList) QUILL_LIST(LevyAuthInfoList) QUILL_LIST(LevyAuthDetailList)
  QUILL_LIST(BankInfoList) QUILL_LIST(TaxItemList) QUILL_LIST(DerateTaxItemList)
  QUILL_LIST(ArticleItemList) QUILL_LIST(TaxCalculateFormulaList) QUILL_LIST(PubBankInfoList)
  QUILL_LIST(PubBankTypeList) QUILL_LIST(GbTradeList) QUILL_LIST(LvyCustomTermList)
  QUILL_LIST(NationSpecList) QUILL_LIST(TaxTypeList) QUILL_LIST(LevyTaxZBFMapList)
  QUILL_LIST(ManageTradeList) QUILL_LIST(RegisterationTypeList) QUILL_LIST(SocLevyTaxZBFMapList)
  QUILL_LIST(SocTaxpayerFlagList) QUILL_LIST(TaxpayerStatusList) QUILL_LIST(TaxpayerTypeList)
  QUILL_LIST(LevyTypeList) QUILL_LIST(GSTradeCodeList)
#undef QUILL_LIST
  return out;
}

Dictionaries load(DictionaryLoadReport* report = nullptr) {
  std::vector<std::string> errors;
  Dictionaries d = loadDictionaries(kUser, errors, report);
  // The streamed errors.front() is evaluated only when the expectation fails, so an empty vector
  // is never indexed.
  EXPECT_TRUE(errors.empty()) << errors.front();
  return d;
}

}  // namespace

// The first load parses all 23 files and leaves a cache in both folders. The second load takes all
// 23 from the caches, parses none, and its lists encode to the same bytes.
TEST(DictionaryCache, ALaterLoadTakesTheCacheWhileTheFilesAreAsTheyWere) {
  ProgramFolder folder;
  writeSampleSet();
  settleAll();
  DictionaryLoadReport report;
  const Dictionaries parsed = load(&report);
  EXPECT_EQ(report.parsed, 23u);
  EXPECT_TRUE(fs::exists("xml/ZD_Pub/dictionaries.cache"));
  EXPECT_TRUE(fs::exists(std::string("xml/") + kUser + "/dictionaries.cache"));

  const Dictionaries cached = load(&report);
  EXPECT_EQ(report.fromCache, 23u);
  EXPECT_EQ(report.parsed, 0u);
  EXPECT_EQ(listBytes(cached), listBytes(parsed));
  EXPECT_TRUE(cached.complete());
  EXPECT_EQ(cached.TaxpayerBasicInfoList.first()->TaxRegCode, kUser);

  // A file changed in place with its size and modification time kept is read again.
  const std::string items = "xml/ZD_Pub/ZD_TaxItem.xml";
  const auto written = fs::last_write_time(items);
  std::string text = ProgramFolder::read(items);
  // Thirteen is the length of TaxItemCode=" up to the first code character, which is toggled
  // between 8 and 9. Restoring the old write time keeps both size and time as they were, so only
  // the content shows the change.
  const size_t at = text.find("TaxItemCode=\"") + 13;
  text[at] = text[at] == '9' ? '8' : '9';
  ProgramFolder::write(items, text);
  fs::last_write_time(items, written);
  const Dictionaries changed = load(&report);
  // Only the altered file is parsed again.
  EXPECT_EQ(report.parsed, 1u);
  EXPECT_EQ(changed.TaxItemList.records.front().TaxItemCode[0], text[at]);

  // A file just written is read, and read again, until it has settled.
  ProgramFolder::write("xml/ZD_Pub/ZD_LevyType.xml",
                       "<R><version>9</version><LevyType LevyTypeCode=\"9\"/></R>");
  // The file was written just now and never settled, so each of the two loads parses it rather
  // than caching it.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(load(&report).LevyTypeList.records.at(0).LevyTypeCode, "9");
    EXPECT_EQ(report.parsed, 1u);
  }
  // A file removed leaves its list empty.
  fs::remove("xml/ZD_Pub/ZD_GbTrade.xml");
  // With its file gone the list comes back empty and the set is no longer complete.
  EXPECT_TRUE(load(&report).GbTradeList.empty());
  EXPECT_FALSE(load().complete());
}

TEST(DictionaryCache, ACacheThatCannotBeReadIsIgnoredAndMadeAgain) {
  ProgramFolder folder;
  writeSampleSet();
  settleAll();
  const std::vector<std::string> truth = listBytes(load());
  const std::string path = "xml/ZD_Pub/dictionaries.cache";
  const std::string good = ProgramFolder::read(path);
  ASSERT_GT(good.size(), 100u);
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  // Both damaged copies keep the original length, so they must be caught by their content, not by
  // size.
  flipped[good.size() / 2] ^= 0x20;
  std::string otherFormat = good;
  otherFormat[4] ^= 1;
  const std::vector<Damage> damages = {
      {"a flipped byte", flipped},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"one byte more", good + "x"},
      {"the header alone", good.substr(0, 32)},
      {"empty", ""},
      {"not a cache", "<ZD_TaxItem/>"},
      {"another format", otherFormat},
  };
  // Only the public cache is damaged. The next load rebuilds the 19 public lists from their files
  // and takes the 4 user lists from the user cache, with identical results. The load after that
  // finds all 23 in the caches again.
  for (const Damage& d : damages) {
    ProgramFolder::write(path, d.bytes);
    DictionaryLoadReport report;
    EXPECT_EQ(listBytes(load(&report)), truth) << d.what;
    EXPECT_EQ(report.fromCache, 4u) << d.what << ": only the user folder's cache";
    load(&report);
    EXPECT_EQ(report.fromCache, 23u) << d.what << ": made again";
  }
  // A malformed dictionary is never cached: its error comes at every load.
  ProgramFolder::write("xml/ZD_Pub/ZD_TaxType.xml", "<R>\n<version>1</version>\n<TaxType>\n</R>");
  // The malformed file is settled so it would qualify for caching, yet both loads report its error
  // again.
  settle("xml/ZD_Pub/ZD_TaxType.xml");
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> errors;
    EXPECT_TRUE(loadDictionaries(kUser, errors).TaxTypeList.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ZD_TaxType.xml"), std::string::npos);
  }
}

// decodeCachedList must accept only bytes that round-trip exactly: the good encoding first, then
// each mutation below.
TEST(DictionaryCache, AListIsDecodedOnlyWhenItsBytesHoldWhole) {
  DictList<RGbTrade> list;
  list.version = RVersionRecord{"GbTrades", "2026.1"};
  list.records = {{"A", "农业"}, {"B", ""}};
  const std::string good = encodeCachedList(list);
  DictList<RGbTrade> back;
  ASSERT_TRUE(decodeCachedList(good, back));
  EXPECT_EQ(encodeCachedList(back), good);
  EXPECT_EQ(back.records[0].GbTradeName, "农业");

  // The bytes after the version record: the record count (u64), the field count (u32).
  const size_t counts = 1 + 1 + 8 + 1 + 6;
  auto withByte = [&](size_t at, char value) {
    std::string s = good;
    s[at] = value;
    return s;
  };
  const std::vector<std::pair<const char*, std::string>> lies = {
      {"no version flag", ""},
      {"a version flag of 2", withByte(0, 2)},
      {"more records than bytes", withByte(counts, 100)},
      {"a huge record count", withByte(counts + 7, 0x7f)},
      {"a field count of another schema", withByte(counts + 8, 3)},
      {"a length past the end", good.substr(0, good.size() - 1)},
      {"bytes left over", good + '\0'},
      {"a length of ten bytes and more", good.substr(0, counts + 12) + std::string(11, '\xff')},
  };
  // Every lie must make decode return false rather than produce a partial list.
  for (const auto& [what, bytes] : lies) {
    DictList<RGbTrade> out;
    EXPECT_FALSE(decodeCachedList(bytes, out)) << what;
  }
}

}  // namespace quill
