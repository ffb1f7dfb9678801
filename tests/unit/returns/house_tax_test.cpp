// The house tax and city real-estate tax returns: rates of the fixed article
// items, the two rule variants, the record-only codes and the missing item.
#include "returns/house_tax.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>

#include "base/names.h"
#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace house_tax;

struct World {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  Date today{2026, 3, 11};
  // The type code is passed in, so one session serves both the house and the city return.
  RecalcContext ctx(const char* type) { return {session.dictionaries, type}; }
  std::optional<std::string> check(const ReturnDefinition& def, const GridData& value,
                                   const GridData& rent) {
    // The value grid goes first and the rent grid second, the same order as the definition's
    // grids.
    const ReturnInput input{"id", defaultPeriod(def.header, today), {}, {}, {&value, &rent}};
    return checkReturn(def, input, today);
  }
};

// Row 0 of the value grid is filled so that it passes the rules of both returns: initial 1200000,
// residual 1000000 and period tax 6000.
void fillValue(GridData& g, const RecalcContext& ctx) {
  g.edit(0, kBuilding, "办公楼", ctx);
  g.edit(0, kInitialValue, "1200000", ctx);
  g.edit(0, kResidualValue, "1000000", ctx);
  g.edit(0, kPeriodTax, "6000", ctx);
}

TEST(HouseTax, ValueRowFromTheFixedArticleItem) {
  World w;
  const RecalcContext ctx = w.ctx("SB009");
  GridData g(houseValueGrid());
  fillValue(g, ctx);
  EXPECT_EQ(g.cell(0, kRate), "1.2");
  // The 1.2 percent comes from the fixed article item: 1000000 × 1.2% = 12000.00 for the year.
  // Exempt value and credit default to 0.00, so the payable equals the period tax of 6000.
  EXPECT_EQ(g.cell(0, kYearTax), "12000.00");
  EXPECT_EQ(g.cell(0, kExemptValue), "0.00");
  EXPECT_EQ(g.cell(0, kCredit), "0.00");
  EXPECT_EQ(g.cell(0, kPayable), "6000.00");
  g.edit(0, kExemptValue, "100000", ctx);
  // An exempt value of 100000 at 1.2% gives 1200 relief, and the payable falls to 6000 − 1200 =
  // 4800.
  EXPECT_EQ(g.cell(0, kRelief), "1200.00");
  EXPECT_EQ(g.cell(0, kPayable), "4800.00");
  EXPECT_EQ(g.footer()[kBuilding], "合计");
  EXPECT_EQ(g.footer()[kResidualValue], "1000000.00");
}

TEST(HouseTax, TypedReliefOfARentRowIsKept) {
  World w;
  const RecalcContext ctx = w.ctx("SB009");
  GridData g(houseRentGrid());
  g.edit(0, kRBuilding, "商铺", ctx);
  g.edit(0, kRInitialValue, "500000", ctx);
  g.edit(0, kRRent, "100000", ctx);
  EXPECT_EQ(g.cell(0, kRRate), "12");
  // Rent row: 100000 × 12% = 12000.00 for the year.
  EXPECT_EQ(g.cell(0, kRYearTax), "12000.00");
  g.edit(0, kRPeriodTax, "6000", ctx);
  g.edit(0, kRCredit, "50", ctx);
  g.edit(0, kRRelief, "100", ctx);
  EXPECT_EQ(g.cell(0, kRRelief), "100.00");  // as shown
  // The typed relief stays and is not recomputed, so the payable is 6000 − 50 credit − 100 relief
  // = 5850.00.
  EXPECT_EQ(g.cell(0, kRPayable), "5850.00");
}

TEST(HouseTax, RuleVariantsOfBothReturns) {
  World w;
  // Each case changes at most one cell of each grid; a column of -1 keeps the row as filled.
  struct Case {
    const ReturnDefinition* def;
    int valueColumn;  // -1: the value grid is left good
    const char* valueText;
    int rentColumn;
    const char* rentText;
    std::optional<std::string> message;
  };
  const ReturnDefinition* house = &houseTaxDefinition();
  const ReturnDefinition* city = &cityHouseTaxDefinition();
  // The two returns keep different rule sets: only the house return rejects a negative credit,
  // only the city return rejects a negative rent, and their messages differ in wording.
  const std::vector<Case> cases = {
      {house, -1, "", -1, "", std::nullopt},
      {city, -1, "", -1, "", std::nullopt},
      {house, kExemptValue, "100", -1, "", "从价计征第第1行减免税额不为零，减免税依据不能为空！"},
      {city, kExemptValue, "100", -1, "", "从价计征第1行减免税额不为零，减免税依据不能为空！"},
      {house, kCredit, "-1", -1, "", "从价计征第1行抵扣额必须大于等于零！"},
      {city, kCredit, "-1", -1, "", std::nullopt},  // no rule of its own for a negative credit
      {house, kPeriodTax, "-1", -1, "", "从价计征第1行本期应纳税额必须大于等于零！"},
      {city, kPeriodTax, "-1", -1, "", "从价计征第1行本期应纳税额必须为大于等于零！"},
      {house, -1, "", kRRent, "-5", std::nullopt},
      {city, -1, "", kRRent, "-5", "从租计征第1行租金收入必须为大于等于零！"},
      {house, -1, "", kRRelief, "10", "从租计征第1行减免税额不为零，减免税依据不能为空！"},
  };
  for (const Case& c : cases) {
    const RecalcContext ctx = w.ctx(c.def->typeCode.c_str());
    // grids[0] is the value grid and grids[1] the rent grid for both definitions.
    GridData value(*c.def->grids[0]), rent(*c.def->grids[1]);
    fillValue(value, ctx);
    rent.edit(0, kRBuilding, "商铺", ctx);
    rent.edit(0, kRInitialValue, "500000", ctx);
    // The rent baseline is rent 10000 with period tax 600, which passes unless a case changes it.
    rent.edit(0, kRRent, "10000", ctx);
    rent.edit(0, kRPeriodTax, "600", ctx);
    if (c.valueColumn >= 0) value.edit(0, c.valueColumn, c.valueText, ctx);
    if (c.rentColumn >= 0) rent.edit(0, c.rentColumn, c.rentText, ctx);
    EXPECT_EQ(w.check(*c.def, value, rent), c.message) << c.def->typeCode << " " << c.valueText
                                                       << c.rentText;
  }
}

TEST(HouseTax, MissingFixedArticleItemLeavesTheRateEmptyAndIsToldOnce) {
  World w;
  EXPECT_EQ(missingFixedArticleItems(w.session.dictionaries, "SB009"), std::nullopt);
  auto& items = w.session.dictionaries.ArticleItemList.records;
  // Only item 110001 is removed. The warning must then name that code and leave out 110002, which
  // is still present.
  std::erase_if(items, [](const RArticleItem& a) { return a.ArticleItemCode == "110001"; });
  const auto warning = missingFixedArticleItems(w.session.dictionaries, "SB009");
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("110001"), std::string::npos);
  EXPECT_EQ(warning->find("110002"), std::string::npos);
  ASSERT_TRUE(houseTaxDefinition().openCheck);

  const RecalcContext ctx = w.ctx("SB009");
  GridData value(houseValueGrid()), rent(houseRentGrid());
  fillValue(value, ctx);
  // Without the item, no rate is found, so the rate and yearly tax stay empty and the check fails
  // on the empty yearly tax of row 1.
  EXPECT_EQ(value.cell(0, kRate), "");
  EXPECT_EQ(value.cell(0, kYearTax), "");
  EXPECT_EQ(w.check(houseTaxDefinition(), value, rent), "从价计征第1行全年应纳税额不能为空！");
}

TEST(HouseTax, SavesWithTheSectionCodesAndTotalsBothGrids) {
  World w;
  // Both returns are saved with the same rows; only the record-only section codes differ between
  // them.
  for (const ReturnDefinition* def : {&houseTaxDefinition(), &cityHouseTaxDefinition()}) {
    const RecalcContext ctx = w.ctx(def->typeCode.c_str());
    GridData value(*def->grids[0]), rent(*def->grids[1]);
    fillValue(value, ctx);
    rent.edit(0, kRBuilding, "商铺", ctx);
    rent.edit(0, kRInitialValue, "500000", ctx);
    rent.edit(0, kRRent, "10000", ctx);
    rent.edit(0, kRPeriodTax, "600.5", ctx);
    auto saved = testing::saveAndReopen(*def, {&value, &rent}, w.session, w.today);
    // TaxFinal is the sum of both grids' payable: 6000 + 600.5 = 6600.50.
    EXPECT_EQ(saved.entry.TaxFinal, "6600.50") << def->typeCode;
    // For a today of 11 March 2026, the default period is the half year from 1 January to 30 June.
    EXPECT_EQ(saved.entry.TaxTermBegin, "2026-01-01");
    EXPECT_EQ(saved.entry.TaxTermEnd, "2026-06-30");
    const bool city = def->typeCode == "SB013";
    // The value row's Item_3 stores the 1.2 percent as the fraction 0.012.
    EXPECT_EQ(saved.content.tables[0].details[0].at(0)["Item_3"], "0.012");
    // The section's codes are record-only: they reach the summary lines.
    std::ifstream in(userFolder(w.session.UserID) + saved.file, std::ios::binary);
    // The saved file is read whole, as raw bytes, so the codes can be searched in its text.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* code : city ? std::vector<const char*>{"<TaxTypeCode>29</TaxTypeCode>",
                                                            "<TaxItemCode>2901</TaxItemCode>",
                                                            "<ArticleItemCode>290101</ArticleItemCode>",
                                                            "<ArticleItemCode>290201</ArticleItemCode>"}
                                 : std::vector<const char*>{"<TaxTypeCode>11</TaxTypeCode>",
                                                            "<TaxItemCode>1100</TaxItemCode>",
                                                            "<ArticleItemCode>110001</ArticleItemCode>",
                                                            "<ArticleItemCode>110002</ArticleItemCode>"})
      EXPECT_NE(text.find(code), std::string::npos) << code;
    // After reopening, each cell of both grids matches what was typed, including the computed
    // ones.
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(saved.grids[0]->cell(0, c), value.cell(0, c)) << c;
    for (int c = 0; c < kRColumns; ++c) EXPECT_EQ(saved.grids[1]->cell(0, c), rent.cell(0, c)) << c;
  }
}

}  // namespace
}  // namespace quill
