// The sample dictionary set of tests/fixtures/dictionaries: it loads
// completely, and every code the sample taxpayer's records use resolves, so the
// set can stand in for the real dictionaries in tests and demonstrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "base/dates.h"
#include "store/dictionaries.h"
#include "store/material_types.h"
#include "store/xml.h"
#include "support/program_folder.h"

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;

namespace {

// The sample account's user id; SetUp places the user dictionaries under it, and the first test
// expects it to equal the taxpayer's tax code.
constexpr const char* kUser = "310104000000001";

// Each test starts with a fresh program folder holding a copy of the sample dictionary set, loaded
// once into d.
class SampleDictionaries : public ::testing::Test {
 protected:
  void SetUp() override {
    // info.userFile picks the fixture subfolder: "user" for per-user dictionaries, "ZD_Pub" for
    // public ones.
    const fs::path sample = fs::path(QUILL_FIXTURES) / "dictionaries";
    // std::filesystem::copy_file does not create missing parent folders, so the user folder must
    // exist first.
    fs::create_directories(fs::path("xml") / kUser);
    for (const DictionaryInfo& info : dictionaryInfos())
      fs::copy_file(sample / (info.userFile ? "user" : "ZD_Pub") / info.file,
                    dictionaryPath(info, kUser));
    // Problems found while loading go into errors, which the first test requires to be empty.
    d = loadDictionaries(kUser, errors);
  }

  // Declared before errors and d, so it is built before them and destroyed after them.
  ProgramFolder folder;
  std::vector<std::string> errors;
  Dictionaries d;
};

template <class R>
bool contains(const std::vector<const R*>& list, std::string R::*key, const std::string& code) {
  // Compares the field named by the member pointer. For example, contains(articles,
  // &RArticleItem::ArticleItemCode, "030708") is true if any listed item has that code. An empty
  // list gives false.
  return std::any_of(list.begin(), list.end(), [&](const R* r) { return r->*key == code; });
}

// The periods of 2025 to 2027 for a levy term code: 01 months, 02 quarters,
// 03 half-years, 04 years.
std::vector<Period> periodsOf(const std::string& termCode) {
  // Months per period for each term code; at() throws on any other code, which fails the calling
  // test.
  const std::map<std::string, int> months = {{"01", 1}, {"02", 3}, {"03", 6}, {"04", 12}};
  std::vector<Period> out;
  const int step = months.at(termCode);
  // For step 3 the loop yields m = 1, 4, 7 and 10; m = 4 gives 2025-04-01 to lastDayOfMonth of
  // month 6, that is 2025-06-30. Each step divides 12, so m + step - 1 never passes 12.
  for (int year = 2025; year <= 2027; ++year)
    for (int m = 1; m <= 12; m += step)
      out.push_back({{year, m, 1}, lastDayOfMonth({year, m + step - 1, 1})});
  return out;
}

}  // namespace

TEST_F(SampleDictionaries, LoadsCompletelyAndTheTaxpayersCodesResolve) {
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_TRUE(d.complete());
  // Every dictionary of the set must carry the same version text.
  for (const RVersionRecord& v : d.versions()) EXPECT_EQ(v.Version, "20261101.1") << v.Name;

  const RTaxpayerBasicInfo* t = d.TaxpayerBasicInfoList.first();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TaxRegCode, kUser) << "the user id of the sample account is its tax code";
  EXPECT_EQ(t->TaxpayerName, "上海汇通信息技术有限公司");
  // Only the first ten characters must form an ISO date, so a time part after them is allowed.
  EXPECT_TRUE(parseIsoDate(t->PracticeDate.substr(0, 10))) << t->PracticeDate;
  // Pairs each lookup with the taxpayer's code it must resolve; a lookup that finds nothing
  // returns an empty name.
  const std::pair<std::string (*)(const Dictionaries&, const std::string&), std::string> codes[] = {
      {GetGbTrade, t->GbTradeCode},
      {GetManageTrade, t->ManageCode},
      {GetRegisterationType, t->RegTypeCode},
      {GetTaxpayerStatus, t->TaxpayerStatusCode},
      {GetTaxpayerType, t->TaxpayerTypeCode},
      {GetSocTaxpayerFlag, t->SocTaxpayerFlag},
  };
  for (const auto& [lookup, code] : codes) EXPECT_NE(lookup(d, code), "") << code;
  // Beyond the taxpayer's own trade, every manage trade must point at a known national trade.
  for (const RManageTrade& m : d.ManageTradeList.records)
    EXPECT_NE(GetGbTrade(d, m.GbTradeCode), "") << "manage trade " << m.ManageCode;

  const RBankInfo* bank = d.BankInfoList.first();
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->TaxRegCode, kUser);
  EXPECT_NE(GetPubBankInfoName(d, bank->BankCode), "");
  EXPECT_NE(GetPubBankTypeName(d, bank->BankTypeCode), "");
  // Every public bank's type must resolve, and the entry for the taxpayer's bank must agree with
  // it on the type code.
  for (const RPubBankInfo& b : d.PubBankInfoList.records) {
    EXPECT_NE(GetPubBankTypeName(d, b.BankTypeCode), "") << b.BankCode;
    if (b.BankCode == bank->BankCode) {
      EXPECT_EQ(b.BankTypeCode, bank->BankTypeCode);
    }
  }
}

TEST_F(SampleDictionaries, EveryItemBelongsToAnExistingItemAboveIt) {
  for (const RTaxItem& i : d.TaxItemList.records) {
    EXPECT_NE(taxTypeName(d, i.TaxTypeCode), "") << i.TaxItemCode;
    // Codes nest by prefix: a tax item code begins with its tax type code, and an article item
    // code with its tax item code.
    EXPECT_TRUE(i.TaxItemCode.starts_with(i.TaxTypeCode)) << i.TaxItemCode;
  }
  for (const RArticleItem& a : d.ArticleItemList.records) {
    EXPECT_NE(taxItemName(d, a.TaxItemCode), "") << a.ArticleItemCode;
    EXPECT_TRUE(a.ArticleItemCode.starts_with(a.TaxItemCode)) << a.ArticleItemCode;
    EXPECT_TRUE(getArticleItemRatePercent(d, a.ArticleItemCode)) << "a rate that is a number";
  }
  for (const RDerateTaxItem& r : d.DerateTaxItemList.records)
    EXPECT_NE(taxTypeName(d, r.TaxTypeCode), "") << r.DerateTaxItemCode;
  // The fixed article items of the house tax and city real-estate tax returns exist.
  for (const char* code : {"SB0091", "SB0092", "SB0131", "SB0132"})
    EXPECT_NE(articleItemName(d, fixedArticleItemOf(code)), "") << code;
}

TEST_F(SampleDictionaries, AuthorisationsResolveAreSelectableAndHaveLevyTerms) {
  std::set<std::string> monthly;
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records) {
    // Tags every failure in this loop with the authorisation id and article item, so the faulty
    // record can be found.
    SCOPED_TRACE(a.LevyAuthDetailId + " " + a.ArticleItemCode);
    EXPECT_EQ(a.TaxRegCode, kUser);
    EXPECT_NE(taxTypeName(d, a.TaxTypeCode), "");
    EXPECT_NE(taxItemName(d, a.TaxItemCode), "");
    EXPECT_NE(articleItemName(d, a.ArticleItemCode), "");
    EXPECT_TRUE(a.TaxItemCode.starts_with(a.TaxTypeCode) &&
                a.ArticleItemCode.starts_with(a.TaxItemCode));
    // Collects the tax types that have at least one monthly ("01") authorisation.
    if (a.CostomTermCode == "01") monthly.insert(a.TaxTypeCode);

    // Every period of its levy term code has a filing deadline after the period
    // and a payment deadline no earlier than that.
    for (const Period& p : periodsOf(a.CostomTermCode)) {
      // The dates are fixed-width YYYY-MM-DD text, so the string comparisons below order them as
      // dates.
      const std::string begin = isoText(p.begin), end = isoText(p.end);
      const std::string filing = getDeclareTermOfTaxType(d, a.TaxTypeCode, begin, end);
      std::string payment;
      // The payment deadline is the last row matching tax type, term code and exact period bounds.
      // With no match it stays empty and the parseIsoDate check fails.
      for (const RLvyCustomTerm& t : d.LvyCustomTermList.records)
        if (t.TaxTypeCode == a.TaxTypeCode && t.LvyCustomTermCode == a.CostomTermCode &&
            t.TaxTermStart == begin && t.TaxTermEnd == end)
          payment = t.CustomTermDate;
      // Filing must fall strictly after the period ends; payment may fall on the filing day or
      // later.
      EXPECT_TRUE(parseIsoDate(filing) && filing > end) << begin << " " << filing;
      EXPECT_TRUE(parseIsoDate(payment) && payment >= filing) << begin << " " << payment;
    }
  }
  // These tax types must each have a monthly authorisation in the sample.
  for (const char* taxType : {"03", "07", "10", "12", "51", "70", "82", "95", "96"})
    EXPECT_TRUE(monthly.count(taxType)) << taxType << " is filed monthly";
  for (const std::string& taxType : monthly)
    EXPECT_NE(getDeclareTermOfTaxType(d, taxType, "2026-12-01", "2026-12-31"), "") << taxType;
  // For example, SB001 for December 2026 is filed by 2027-01-15 and paid by 2027-01-20. SB005 for
  // the fourth quarter has the same filing day.
  EXPECT_EQ(getDeclareTerm(d, "SB001", "2026-12-01", "2026-12-31"), "2027-01-15");
  EXPECT_EQ(getPaymentTerm(d, "SB001", "2026-12-01", "2026-12-31"), "2027-01-20");
  EXPECT_EQ(getDeclareTerm(d, "SB005", "2026-10-01", "2026-12-31"), "2027-01-15");

  // No authorised item is hidden from the selection lists of its return.
  for (const char* code : {"SB001", "SB0031", "SB0032", "SB004", "SB005", "SB007", "SB0081",
                           "SB0082", "SB0083", "SB0091", "SB0092", "SB011", "SB027"}) {
    const auto items = listTaxItems(d, code);
    const auto articles = listArticleItems(d, code, "");
    const std::string fixed = fixedArticleItemOf(code);
    for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records) {
      // Authorisations of other tax types are skipped. A return with a fixed article item is
      // checked only for authorisations of that item.
      if (a.TaxTypeCode != taxTypeOf(code) || (!fixed.empty() && a.ArticleItemCode != fixed))
        continue;
      EXPECT_TRUE(contains(articles, &RArticleItem::ArticleItemCode, a.ArticleItemCode))
          << code << " " << a.ArticleItemCode;
      // Only SB001 and SB004 are checked against the tax item list as well.
      if (std::string(code) == "SB001" || std::string(code) == "SB004") {
        EXPECT_TRUE(contains(items, &RTaxItem::TaxItemCode, a.TaxItemCode)) << a.TaxItemCode;
      }
    }
  }
  const auto socialTypes = listSocialFeeTypes(d);
  EXPECT_FALSE(socialTypes.empty());
  for (const RTaxType* t : socialTypes) {
    // value_or("") makes a missing social code count as empty, so it fails like an empty one.
    EXPECT_NE(getSocCode(d, t->TaxTypeCode).value_or(""), "") << t->TaxTypeCode;
    const auto articles = listSocialArticleItems(d, t->TaxTypeCode);
    for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records)
      if (a.TaxTypeCode == t->TaxTypeCode) {
        EXPECT_TRUE(contains(articles, &RArticleItem::ArticleItemCode, a.ArticleItemCode))
            << a.ArticleItemCode;
      }
  }
}

TEST_F(SampleDictionaries, RatesOfProportionalFixedAndProgressiveItems) {
  struct Case {
    const char* article;
    const char* amount;
    const char* divisor;
    const char* rate;
    const char* quickDeduction;
  };
  const Case cases[] = {
      {"030708", "100000", "1", "5", "0"},          // business tax, other services: 5%
      {"030601", "100000", "1", "20", "0"},         // dance halls: 20%
      {"120101", "100000", "1", "0.03", "0"},       // purchase and sale contracts: 0.03%
      {"121202", "3", "1", "5", "0"},               // account books: 5 yuan each
      {"080301", "1000", "1", "3", "0"},            // raw coal: 3 yuan a ton
      {"070101", "2999.99", "1", "3", "0"},         // wages: the first band
      {"070101", "3000", "1", "10", "210"},         // a band's start is inside it
      {"070101", "240000", "12", "20", "1410"},     // a year's wages over 12 months
      {"070102", "60000", "1", "10", "210"},        // a yearly bonus: the band of a twelfth
      {"070301", "100000", "1", "20", "10500"},     // bands kept under the tax item 0703
      {"070401", "20799.99", "1", "20", "0"},       // labour: 800 deducted first
      {"070401", "20800", "1", "30", "2000"},
      {"070401", "60000", "1", "40", "7000"},
      {"090101", "0.6", "1", "40", "0.05"},         // land appreciation by its ratio
  };
  // The amount divided by the divisor picks the band. For example, 240000 / 12 = 20000 falls in
  // the 20% band of 070101, with quick deduction 1410.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.article) + " " + c.amount + "/" + c.divisor);
    EXPECT_EQ(getTaxRate(d, c.article, c.amount, c.divisor), c.rate);
    EXPECT_EQ(getQuickDeduction(d, c.article, c.amount, c.divisor), c.quickDeduction);
  }
  // The rate percent comes back as text, "1.2" here, not as a number.
  EXPECT_EQ(getArticleItemRatePercent(d, "110001"), "1.2");

  // The bands of each progressive key run on without gaps or overlaps.
  std::map<std::string, std::vector<const RTaxCalculateFormula*>> bands;
  // Bands are grouped by TaxItemCode in file order, so the check below assumes each key's bands
  // are listed from the lowest up.
  for (const RTaxCalculateFormula& f : d.TaxCalculateFormulaList.records)
    bands[f.TaxItemCode].push_back(&f);
  for (const auto& [key, list] : bands) {
    // Bounds are compared as text, so a band's start must be written exactly as the previous
    // band's end.
    EXPECT_EQ(list.front()->LevelStart, "0") << key;
    for (size_t i = 1; i < list.size(); ++i)
      EXPECT_EQ(list[i]->LevelStart, list[i - 1]->LevelEnd) << key << " band " << i + 1;
  }
  for (const RArticleItem& a : d.ArticleItemList.records)
    if (a.CalculateType != "1" && a.CalculateType != "2") {
      // Items calculated other than by types "1" and "2" need bands under their own code or under
      // their tax item's code.
      EXPECT_TRUE(bands.count(a.ArticleItemCode) || bands.count(a.TaxItemCode))
          << a.ArticleItemCode << " has no bands";
    }
}

TEST_F(SampleDictionaries, FilesAreGb2312WithEveryFieldOfTheirDictionary) {
  for (const DictionaryInfo& info : dictionaryInfos()) {
    const std::string path = dictionaryPath(info, kUser);
    SCOPED_TRACE(path);
    const std::string bytes = ProgramFolder::read(path);
    // The raw bytes must begin with the GB2312 declaration, not just parse as some encoding.
    EXPECT_TRUE(bytes.starts_with("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    const xml::Document doc = xml::Document::load(path);
    EXPECT_EQ(doc.encoding(), "GB2312");
    const std::vector<xml::Node> children = doc.root().children();
    ASSERT_FALSE(children.empty());
    // The first child is the version element, and every later child must be a record of this
    // dictionary.
    EXPECT_TRUE(children.front().is("version"));
    for (size_t i = 1; i < children.size(); ++i) {
      ASSERT_TRUE(children[i].is(info.recordElement)) << children[i].name();
      // fields[0] is read as an attribute that must not be empty; the other fields must appear as
      // child elements in exactly that order.
      EXPECT_NE(children[i].attribute(info.fields[0]), "");
      std::vector<std::string> names;
      for (const xml::Node& field : children[i].children()) names.push_back(field.name());
      EXPECT_EQ(names, std::vector<std::string>(info.fields.begin() + 1, info.fields.end()));
    }
  }
  // Chinese is stored in GB2312 and comes back as the same text.
  const std::string types = ProgramFolder::read("xml/ZD_Pub/ZD_TaxType.xml");
  // The raw file holds the GB2312 bytes and not the UTF-8 form, yet the lookups return UTF-8 text,
  // so loading converts it.
  EXPECT_NE(types.find("\xD3\xAA\xD2\xB5\xCB\xB0"), std::string::npos) << "营业税 in GB2312";
  EXPECT_EQ(types.find("营业税"), std::string::npos) << "no UTF-8";
  EXPECT_EQ(taxTypeName(d, "03"), "营业税");
  EXPECT_EQ(GetPubBankTypeName(d, "102"), "中国工商银行");
}

}  // namespace quill
