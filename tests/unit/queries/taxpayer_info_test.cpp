/*
 * Checks the taxpayer information views built from a Dictionaries store. The identity,
 * registration and bank rows turn stored codes into names through the code lists, and unknown
 * codes or missing records show as empty text rather than failing. The levy authorisation grid
 * numbers each authorisation and adds the filing deadline of the month that holds the asked date.
 * A clicked authorisation cell gives a status text, and the grid has a computed height. Most tests
 * start from registeredTaxpayer and change only what their case needs.
 */
#include "queries/taxpayer_info.h"

#include <gtest/gtest.h>

#include "store/dictionaries.h"

namespace quill {
namespace {

// A registered taxpayer with a bank account and two levy authorisations, of
// which only the business tax (02) has a filing term in March 2008.
Dictionaries registeredTaxpayer() {
  // One taxpayer with every code it names present in its list, except the social flag and the
  // stamp tax deadline.
  Dictionaries d;
  RTaxpayerBasicInfo t;
  t.TaxRegCode = "310101000000001";
  t.TaxpayerName = "上海青岚贸易有限公司";
  t.RegAddress = "上海市黄浦区河南中路88号";
  t.GbTradeCode = "5130";
  t.RegTypeCode = "173";
  t.TaxpayerId = "310101631234567";
  t.JurpName = "王敏";
  t.TaxpayerStatusCode = "03";
  t.TaxpayerTypeCode = "T9";
  t.ManageCode = "M2";
  t.SocTaxpayerFlag = "9";  // not in the flag list
  t.PracticeDate = "2003-07-15T00:00:00";
  d.TaxpayerBasicInfoList.records = {t};

  // Each name list pairs a code with its name; registration looks up 5130, 173, 03, T9 and M2 in
  // them.
  d.GbTradeList.records = {{"5130", "纺织品批发"}, {"5140", "五金批发"}};
  d.RegisterationTypeList.records = {{"173", "私营有限责任公司", "17"}};
  d.TaxpayerStatusList.records = {{"01", "正常"}, {"03", "停业"}};
  // The type list is far longer than the status list; the wanted type is near its end.
  for (int i = 0; i < 12; ++i)
    d.TaxpayerTypeList.records.push_back({"T" + std::to_string(i), "类型" + std::to_string(i)});
  // T9 is the tenth record, so only it gets the name the registration row expects, and the other
  // generated names must not be picked.
  d.TaxpayerTypeList.records[9].TaxpayerTypeName = "临时税务登记证";
  // Both trade records share trade code 5130, so the management trade is found by its own code M2.
  d.ManageTradeList.records = {{"M1", "5130", "零售"}, {"M2", "5130", "批发"}};
  d.SocTaxpayerFlagList.records = {{"0", "非社保户"}, {"1", "社保户"}};

  RBankInfo bank;
  bank.BankTypeCode = "02";
  // Bank code 102290 names the branch through PubBankInfoList, and BankTypeCode 02 names the kind
  // through PubBankTypeList.
  bank.BankCode = "102290";
  bank.BankAccount = "1001234509876";
  d.BankInfoList.records = {bank};
  d.PubBankInfoList.records = {{"102290", "工商银行黄浦支行", "02"}};
  d.PubBankTypeList.records = {{"01", "人民银行"}, {"02", "工商银行"}};

  RLevyAuthDetail business;
  business.TaxTypeCode = "02";
  business.TaxItemCode = "0201";
  business.ArticleItemCode = "020101";
  business.CostomTermCode = "M";
  business.SuitTax = "1200.00";
  // A copy of the business authorisation with the article item and suit tax cleared, so its grid
  // row shows those cells empty.
  RLevyAuthDetail stamp = business;
  stamp.TaxTypeCode = "16";
  stamp.TaxItemCode = "1601";
  stamp.ArticleItemCode = "";
  stamp.SuitTax = "";
  // The list order gives the authorisation numbers 1 and 2 in the grid.
  d.LevyAuthDetailList.records = {business, stamp};
  RLvyCustomTerm march;
  march.TaxTermStart = "2008-03-01";
  march.TaxTermEnd = "2008-03-31";
  march.LvyTermDate = "2008-03-17";
  march.TaxTypeCode = "02";
  march.LvyCustomTermCode = "M";
  RLvyCustomTerm april = march;
  april.TaxTermStart = "2008-04-01";
  april.TaxTermEnd = "2008-04-30";
  april.LvyTermDate = "2008-04-15";
  RLvyCustomTerm stampInFebruary = march;
  stampInFebruary.TaxTypeCode = "16";
  stampInFebruary.TaxTermStart = "2008-02-01";
  stampInFebruary.TaxTermEnd = "2008-02-29";
  // The terms are out of date order and one belongs to the stamp tax in February. The deadline is
  // therefore matched by tax type and the term holding the asked date, not by position, and the
  // stamp row has no March deadline.
  d.LvyCustomTermList.records = {april, march, stampInFebruary};

  // "1" is a tax type code too, and an empty code has a name: neither may
  // leak into the status bar through the number column or an empty cell.
  d.TaxTypeList.records = {{"1", "不应出现", "", "", ""},
                           {"", "空代码", "", "", ""},
                           {"02", "营业税", "", "", ""},
                           {"16", "印花税", "", "", ""}};
  // Items and article items carry their parent code after the name.
  d.TaxItemList.records = {{"0201", "交通运输业", "02"}, {"1601", "购销合同", "16"}};
  d.ArticleItemList.records = {{"020101", "陆路运输", "0201", "0.03", "", ""}};
  return d;
}

TEST(TaxpayerInfo, RegistrationShowsNamesOfCodesAndEmptyForUnknownOnes) {
  const Dictionaries d = registeredTaxpayer();
  // The identity rows show the management code passed in, not a stored one.
  EXPECT_EQ(identityRows(d, "TAX-7"), (TextTable{
                                          {"纳税人管理代码：", "TAX-7"},
                                          {"纳税人名称：", "上海青岚贸易有限公司"},
                                          {"注册地址：", "上海市黄浦区河南中路88号"},
                                      }));
  // Rows of label and value pairs; the social flag 9 has no list entry, so its value is empty.
  EXPECT_EQ(registrationRows(d),
            (TextTable{
                {"国民经济行业：", "纺织品批发", "登记注册类型：", "私营有限责任公司"},
                {"税务登记证号码：", "310101631234567", "法人名称：", "王敏"},
                {"纳税人状态：", "停业", "税务登记证类型：", "临时税务登记证"},
                {"经营行业：", "批发", "社保标志：", ""},
                {"开业日期：", "2003-07-15", "", ""},
            }));
  EXPECT_EQ(bankRows(d), (TextTable{
                             {"纳税人开户帐号：", "1001234509876"},
                             {"银行名称：", "工商银行黄浦支行"},
                             {"银行种类：", "工商银行"},
                         }));
}

TEST(TaxpayerInfo, MissingTaxpayerAndBankGiveEmptyValues) {
  Dictionaries d = registeredTaxpayer();
  d.TaxpayerBasicInfoList.records.clear();
  // The list keeps a version record but holds no records, and the values are still empty.
  d.TaxpayerBasicInfoList.version = RVersionRecord{"TaxpayerBasicInfoList", "3"};
  d.BankInfoList.records.clear();
  // Name lists that hold an empty code must not give names to the empty values.
  d.GbTradeList.records.push_back({"", "空"});
  d.PubBankTypeList.records.push_back({"", "空"});

  const TextTable identity = identityRows(d, "TAX-7");
  // Only the first identity row keeps a value, the code passed in; all other values must be empty.
  EXPECT_EQ(identity[0][1], "TAX-7");
  for (const TextTable& rows :
       {TextTable(identity.begin() + 1, identity.end()), registrationRows(d), bankRows(d)}) {
    for (const TextRow& row : rows)
      for (std::size_t col = 1; col < row.size(); col += 2) EXPECT_EQ(row[col], "") << row[col - 1];
  }
}

// The stored text is cut to its first ten characters, counted as characters and not bytes. The
// last case keeps ten Chinese characters, and shorter or empty texts pass unchanged.
TEST(TaxpayerInfo, OpeningDateKeepsTenCharacters) {
  struct Case {
    const char* stored;
    const char* shown;
  } cases[] = {{"2003-07-15 00:00:00", "2003-07-15"},
               {"2003-07-15", "2003-07-15"},
               {"2003-7-1", "2003-7-1"},
               {"", ""},
               {"二〇〇三年七月十五日开业", "二〇〇三年七月十五日"}};
  Dictionaries d = registeredTaxpayer();
  for (const Case& c : cases) {
    d.TaxpayerBasicInfoList.records[0].PracticeDate = c.stored;
    // Row 4, column 1 is the opening date value.
    EXPECT_EQ(registrationRows(d)[4][1], c.shown) << c.stored;
  }
}

TEST(TaxpayerInfo, AuthorisationRowsCarryThisMonthsFilingDeadline) {
  const Dictionaries d = registeredTaxpayer();
  const TextTable expected{
      {"编号", "税种", "税目", "征税范围", "应纳税额(元/年)", "申报期限"},
      {"1", "02", "0201", "020101", "1200.00", "2008-03-17"},
      {"2", "16", "1601", "", "", ""},
  };
  // The first and last day of March both find the March term, giving 2008-03-17 for the business
  // tax. The stamp tax has only a February term, so its deadline is empty.
  EXPECT_EQ(authorisationRows(d, {2008, 3, 1}), expected);
  EXPECT_EQ(authorisationRows(d, {2008, 3, 31}), expected);
  // April 2 falls in the April term, whose deadline is 2008-04-15; no term covers May, so the May
  // cell is empty.
  EXPECT_EQ(authorisationRows(d, {2008, 4, 2})[1][kAuthDeclareTerm], "2008-04-15");
  EXPECT_EQ(authorisationRows(d, {2008, 5, 2})[1][kAuthDeclareTerm], "");
  // Empty dictionaries give the header row alone.
  EXPECT_EQ(authorisationRows(Dictionaries{}, {2008, 3, 1}), TextTable{expected[0]});
}

TEST(TaxpayerInfo, ClickedCellNamesItsCodeOnlyInCodeColumns) {
  const Dictionaries d = registeredTaxpayer();
  struct Case {
    int column;
    const char* cell;
    const char* status;
  } cases[] = {
      {kAuthTaxType, "02", "营业税"},
      {kAuthTaxItem, "1601", "购销合同"},
      {kAuthArticleItem, "020101", "陆路运输"},
      {kAuthTaxType, "99", ""},
      {kAuthTaxItem, "02", ""},
      {kAuthArticleItem, "0201", ""},
      {kAuthTaxType, "", ""},
      {kAuthNumber, "1", ""},
      {kAuthSuitTax, "02", ""},
      {kAuthDeclareTerm, "02", ""},
      {kAuthTaxType, "税种", ""},
  };
  // A status name appears only for a code column and a code found in that column's own list. So 02
  // in the item column, or 1 in the number column, gives nothing even though tax type 1 exists
  // with a name.
  for (const Case& c : cases)
    EXPECT_EQ(authorisationStatus(d, c.column, c.cell), c.status) << c.column << " " << c.cell;
}

TEST(TaxpayerInfo, AuthorisationGridFitsUpToFiveRowsThenScrolls) {
  struct Case {
    std::size_t records;
    int rowHeight;
    int height;
  } cases[] = {{0, 24, 52}, {3, 24, 124}, {4, 24, 130}, {40, 24, 130}, {3, 20, 104}, {4, 20, 130}};
  // The cases match height = rowHeight × (records + 2) + 4 for up to three records. For example,
  // three rows of 24 give 24 × 5 + 4 = 124 and none give 52. From four records the height is 130
  // whatever the row height, and the grid scrolls.
  for (const Case& c : cases)
    EXPECT_EQ(authorisationGridHeight(c.records, c.rowHeight), c.height) << c.records;
}

}  // namespace
}  // namespace quill
