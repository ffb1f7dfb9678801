// The resource tax return: unit taxes by quantity, the name of the picked
// object, the rules of both grids and a total that leaves out withheld tax.
#include "returns/resource_tax.h"

#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace resource_tax;

// Exercises the resource tax return's two grids, the resource grid and the withholding grid. They
// share a World holding a program folder, the sample taxpayer's session and an SB002 recalculation
// context. Each GridData::edit recomputes its row: picking an object code fills its name and unit
// tax, and quantity, exempt quantity and credit drive the tax due, exempt tax and payable.
// World::check passes both grids to checkReturn with the default period for its date, so each rule
// case sees the whole return. The last test saves and reopens both grids and shows that the final
// tax comes from the resource grid alone.
struct World {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  RecalcContext ctx{session.dictionaries, "SB002"};
  Date today{2026, 12, 11};
  std::optional<std::string> check(const GridData& resource, const GridData& withholding) {
    const ReturnDefinition& def = resourceTaxDefinition();
    const ReturnInput input{"id", defaultPeriod(def.header, today), {}, {}, {&resource, &withholding}};
    return checkReturn(def, input, today);
  }
};

TEST(ResourceTax, PickFillsTheNameAndTaxIsQuantityTimesUnitTax) {
  World w;
  GridData g(resourceTaxGrid());
  // Every pick entry for the code column starts with 08.
  ASSERT_FALSE(g.pickEntries(0, kCode, w.ctx).empty());
  for (const PickEntry& e : g.pickEntries(0, kCode, w.ctx)) EXPECT_EQ(e.code.substr(0, 2), "08") << e.code;
  g.edit(0, kCode, "080301", w.ctx);  // 原煤, CalculateType 2, 3 per unit
  EXPECT_EQ(g.cell(0, kName), "原煤");
  g.edit(0, kQuantity, "1000", w.ctx);
  EXPECT_EQ(g.cell(0, kUnitTax), "3");
  // 3 per unit x 1000 = 3000.00. The blank exempt quantity and credit take defaults of 0 and 0.00.
  EXPECT_EQ(g.cell(0, kTaxDue), "3000.00");
  EXPECT_EQ(g.cell(0, kExemptQuantity), "0");
  EXPECT_EQ(g.cell(0, kCredit), "0.00");
  EXPECT_EQ(g.cell(0, kExemptTax), "0.00");
  EXPECT_EQ(g.cell(0, kPayable), "3000.00");
  g.edit(0, kExemptQuantity, "100", w.ctx);
  g.edit(0, kCredit, "50", w.ctx);
  // Exempt tax is exempt quantity x unit tax, 100 x 3 = 300, and payable is 3000 - 300 - 50 =
  // 2650.
  EXPECT_EQ(g.cell(0, kExemptTax), "300.00");
  EXPECT_EQ(g.cell(0, kPayable), "2650.00");
  EXPECT_EQ(g.footer()[kCode], "合 计");
  EXPECT_EQ(g.footer()[kPayable], "2650.00");
  // The footer labels the code column, totals the payable and shows a dash in the quantity column.
  EXPECT_EQ(g.footer()[kQuantity], "——");

  // A quantity of 0 is a zero divisor for the lookup: no rate, no stale tax.
  g.edit(0, kQuantity, "0", w.ctx);
  // After a zero quantity the unit tax stays at 3.
  EXPECT_EQ(g.cell(0, kUnitTax), "3");
  g.edit(0, kQuantity, "abc", w.ctx);
  EXPECT_EQ(g.cell(0, kUnitTax), "3") << "a non-number leaves the lookup alone";
}

TEST(ResourceTax, RulesOfBothGrids) {
  World w;
  // Each case names itself for the failure output, fills either grid and gives the expected first
  // message, or none.
  struct Case {
    const char* what;
    std::function<void(GridData&, GridData&, World&)> fill;
    std::optional<std::string> message;
  };
  auto good = [](GridData& g, World& w) {
    g.edit(0, kCode, "080301", w.ctx);
    g.edit(0, kQuantity, "1000", w.ctx);
  };
  auto goodW = [](GridData& g, World& w) {
    g.edit(0, kWTaxpayerCode, "310104000000002", w.ctx);
    g.edit(0, kWTaxpayerName, "某某公司", w.ctx);
    g.edit(0, kWCode, "080301", w.ctx);
    g.edit(0, kWQuantity, "10", w.ctx);
  };
  // A quantity of -1 on the second row makes that row non-empty, so it is checked and named as row
  // 2. A filled withholding grid alone is enough to count as a declaration.
  const std::vector<Case> cases = {
      {"nothing declared", [](GridData&, GridData&, World&) {}, "至少有一条申报数据！"},
      {"good", [&](GridData& g, GridData&, World& w) { good(g, w); }, std::nullopt},
      {"quantity as text",
       [&](GridData& g, GridData&, World& w) { good(g, w); g.edit(0, kQuantity, "many", w.ctx); },
       "第1行课税数量必须为数字！"},
      {"second row counts from 1",
       [&](GridData& g, GridData&, World& w) { good(g, w); g.edit(1, kQuantity, "-1", w.ctx); },
       "第2行征税对象代码不能为空！"},
      {"exempt tax needs a relief basis",
       [&](GridData& g, GridData&, World& w) { good(g, w); g.edit(0, kExemptQuantity, "1", w.ctx); },
       "第1行免税税额不为零，减免税依据不能为空！"},
      {"withholding only is a declaration",
       [&](GridData&, GridData& h, World& w) { goodW(h, w); }, std::nullopt},
      {"withheld taxpayer code of 15 letters or digits",
       [&](GridData&, GridData& h, World& w) { goodW(h, w); h.edit(0, kWTaxpayerCode, "3101-04", w.ctx); },
       "代扣代缴情况第1行被代口代缴纳税人代码必须为15位数字或字母！"},
      {"withholding relief message has its own prefix",
       [&](GridData&, GridData& h, World& w) { goodW(h, w); h.edit(0, kWExemptQuantity, "2", w.ctx); },
       "第1行免税税额不为零，减免税依据不能为空！"},
  };
  for (const Case& c : cases) {
    // New grids on each pass keep one case's rows out of the next; only the World is shared.
    GridData g(resourceTaxGrid()), h(resourceWithholdingGrid());
    c.fill(g, h, w);
    EXPECT_EQ(w.check(g, h), c.message) << c.what;
  }
}

TEST(ResourceTax, SavesBothGridsAsShownAndTotalsOnlyTheResourceGrid) {
  World w;
  GridData g(resourceTaxGrid()), h(resourceWithholdingGrid());
  g.edit(0, kCode, "080301", w.ctx);
  g.edit(0, kQuantity, "1000", w.ctx);
  h.edit(0, kWTaxpayerCode, "310104000000002", w.ctx);
  h.edit(0, kWTaxpayerName, "某某公司", w.ctx);
  // 30 per unit x 10 = 300.00 withheld.
  h.edit(0, kWCode, "080101", w.ctx);  // 原油, 30 per unit
  h.edit(0, kWQuantity, "10", w.ctx);
  EXPECT_EQ(h.cell(0, kWTaxDue), "300.00");
  auto saved = testing::saveAndReopen(resourceTaxDefinition(), {&g, &h}, w.session, w.today);
  // The final tax is the resource grid's 3000.00; the 300.00 withheld is left out.
  EXPECT_EQ(saved.entry.TaxFinal, "3000.00");
  const Record& row = saved.content.tables[0].details[0].at(0);
  EXPECT_EQ(row["Item_3"], "3") << "the unit tax is stored as shown";
  const Record& main = *saved.content.tables[0].main;
  // Accept and Write are stored blank on the main record.
  EXPECT_EQ(main["Accept"], "");
  EXPECT_EQ(main["Write"], "");
  // Both reopened grids must match cell by cell, and the withholding footer is rebuilt from the
  // stored rows.
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(saved.grids[0]->cell(0, c), g.cell(0, c)) << c;
  for (int c = 0; c < kWColumns; ++c) EXPECT_EQ(saved.grids[1]->cell(0, c), h.cell(0, c)) << c;
  EXPECT_EQ(saved.grids[1]->footer()[kWPayable], "300.00");
}

}  // namespace
}  // namespace quill
