// The town land use tax return: unit tax by area, the exempt tax and its
// relief basis, a zero area and the reopened grid.
#include "returns/town_land.h"

#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace town_land;

// Tests the town land use grid with a World holding a program folder, the sample session, an SB011
// context and a filing date of 3 August 2026. Picking a land code fills its name and unit tax, and
// area times unit tax gives the yearly tax. The payable follows the typed period tax. Rule cases
// each start from a fresh row, and fillRow builds the rows for the save and reopen.
struct World {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  RecalcContext ctx{session.dictionaries, "SB011"};
  Date today{2026, 8, 3};
  std::optional<std::string> check(const GridData& g) {
    const ReturnDefinition& def = townLandDefinition();
    const ReturnInput input{"id", defaultPeriod(def.header, today), {}, {}, {&g}};
    return checkReturn(def, input, today);
  }
};

void fillRow(GridData& g, int row, const RecalcContext& ctx) {
  g.edit(row, kCode, "130201", ctx);  // 二级土地, 24 per square metre
  g.edit(row, kArea, "2500", ctx);
  g.edit(row, kPeriodTax, "5000", ctx);
}

TEST(TownLand, UnitTaxByAreaAndTheRules) {
  World w;
  GridData g(townLandGrid());
  g.edit(0, kCode, "130401", w.ctx);  // 四级土地, CalculateType 2
  EXPECT_EQ(g.cell(0, kName), "四级土地");
  g.edit(0, kArea, "2500", w.ctx);
  // 12 per square metre x 2500 = 30000.00 a year, while the payable follows the 5000 typed for the
  // period.
  EXPECT_EQ(g.cell(0, kUnitTax), "12");
  EXPECT_EQ(g.cell(0, kYearTax), "30000.00");
  g.edit(0, kPeriodTax, "5000", w.ctx);
  EXPECT_EQ(g.cell(0, kPayable), "5000.00");
  EXPECT_EQ(w.check(g), std::nullopt);

  struct Case {
    int column;
    const char* text;
    std::optional<std::string> message;
  };
  // Each case changes one cell of an otherwise passing row. An exempt area needs a relief basis,
  // and a credit of 6000 over the 5000 period tax makes the payable negative. An area of 0 still
  // passes.
  const std::vector<Case> cases = {
      {kExemptArea, "100", "第1行免税税额不为零，减免税依据不能为空！"},
      {kArea, "lots", "第1行土地面积必须为数量！"},
      {kPeriodTax, "-1", "第1行本期应纳税额必须大于等于零！"},
      {kCredit, "6000", "第1行本期应缴税额必须大于等于零！"},
      {kArea, "0", std::nullopt},  // a zero area: no tax, no failure
  };
  for (const Case& c : cases) {
    GridData h(townLandGrid());
    h.edit(0, kCode, "130401", w.ctx);
    h.edit(0, kArea, "2500", w.ctx);
    h.edit(0, kPeriodTax, "5000", w.ctx);
    h.edit(0, c.column, c.text, w.ctx);
    EXPECT_EQ(w.check(h), c.message) << c.text;
  }
  GridData h(townLandGrid());
  h.edit(0, kCode, "130401", w.ctx);
  h.edit(0, kArea, "2500", w.ctx);
  h.edit(0, kExemptArea, "100", w.ctx);
  // Exempt tax is exempt area x unit tax, 100 x 12 = 1200.00.
  EXPECT_EQ(h.cell(0, kExemptTax), "1200.00");
}

TEST(TownLand, ReopensWithItsRows) {
  World w;
  GridData g(townLandGrid());
  fillRow(g, 0, w.ctx);
  // Rows 0 and 3 are filled, with rows 1 and 2 left blank.
  fillRow(g, 3, w.ctx);
  auto saved = testing::saveAndReopen(townLandDefinition(), {&g}, w.session, w.today);
  // Two rows of 5000 give 10000, and the default period starts 1 July for the August filing date.
  EXPECT_EQ(saved.entry.TaxFinal, "10000.00");
  EXPECT_EQ(saved.entry.TaxTermBegin, "2026-07-01");
  // Blank rows are dropped, so the reopened grid has two rows and its second equals typed row 3.
  ASSERT_EQ(saved.grids[0]->rowCount(), 2);
  EXPECT_EQ(saved.content.tables[0].details[0].at(0)["Item_3"], "24");
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(saved.grids[0]->cell(1, c), g.cell(3, c)) << c;
  EXPECT_EQ(saved.grids[0]->footer()[kPayable], "10000.00");
}

}  // namespace
}  // namespace quill
