// The stamp tax return: picks copied into the exempt columns, the rate by
// contract category, the hidden payable column as the total, its rules.
#include "returns/stamp_tax.h"

#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace stamp_tax;

// Tests the stamp tax grid against a local dictionary with one contract item, 1201, and two
// categories, one at 0.0003 and one without a rate. fillRow makes the operator's edits in order:
// item, then category, then amount, then an optional exempt tax, each edit recomputing the row.
// Picks are copied into read-only exempt columns, and the rate is shown in percent. The hidden
// payable column is the figure the footer and the final tax use. Rules are checked with
// validateGrids on one grid, and the save and reopen uses the sample session's dictionaries.
Dictionaries rates() {
  Dictionaries d;
  d.TaxItemList.records = {{"1201", "购销合同", "12"}};
  d.ArticleItemList.records = {{"120101", "购销合同", "1201", "0.0003", "1", ""},
                               {"120199", "无税率", "1201", "", "9", ""}};
  return d;
}

// A row as the operator fills it: picks, then typed amounts, each edit recomputing.
void fillRow(GridData& g, int row, const Dictionaries& d, const char* amount, const char* exempt = "") {
  const RecalcContext ctx{d, "SB004"};
  g.edit(row, kItem, "1201", ctx);
  g.edit(row, kCategory, "120101", ctx);
  g.edit(row, kAmount, amount, ctx);
  // An empty exempt string skips the edit, so the row's default of 0.00 stays.
  if (*exempt) g.edit(row, kExemptTax, exempt, ctx);
}

TEST(StampTax, PicksAreCopiedAndTheHiddenColumnCarriesThePayable) {
  const Dictionaries d = rates();
  GridData g(stampTaxGrid());
  fillRow(g, 0, d, "20000");
  EXPECT_EQ(g.cell(0, kExemptItem), "1201");
  EXPECT_EQ(g.cell(0, kExemptCategory), "120101");
  // 0.0003 is shown as 0.03 percent. 20000 x 0.0003 = 6.00 is both the tax due and, with no credit
  // or exemption, the payable.
  EXPECT_EQ(g.cell(0, kRate), "0.03");
  EXPECT_EQ(g.cell(0, kCredit), "0.00");
  EXPECT_EQ(g.cell(0, kExemptTax), "0.00");
  EXPECT_EQ(g.cell(0, kTaxDue), "6.00");
  EXPECT_EQ(g.cell(0, kPayable), "6.00");
  // 100000 x 0.0003 = 30, less the exempt 10, gives 20. The footer adds the payables to 26 and the
  // tax due to 36.
  fillRow(g, 1, d, "100000", "10");
  EXPECT_EQ(g.cell(1, kPayable), "20.00");
  EXPECT_EQ(g.footer()[kPayable], "26.00");
  EXPECT_EQ(g.footer()[kTaxDue], "36.00");
  // The final tax is the payable total, 26.00, not the 36.00 tax due.
  EXPECT_EQ(stampTaxDefinition().taxFinal({&g}), "26.00");
  // The copies are not the operator's to type; a blank pick leaves them.
  EXPECT_FALSE(g.editable(0, kExemptItem));
  EXPECT_FALSE(g.editable(0, kExemptCategory));
  // Blanking the item leaves the copy in the exempt column as it was.
  g.edit(0, kItem, "", {d, "SB004"});
  EXPECT_EQ(g.cell(0, kExemptItem), "1201");
}

TEST(StampTax, ACategoryWithoutRateLeavesNoStaleTax) {
  const Dictionaries d = rates();
  GridData g(stampTaxGrid());
  fillRow(g, 0, d, "20000");
  ASSERT_EQ(g.cell(0, kPayable), "6.00");
  // Moving to the category without a rate blanks the rate, tax due and payable instead of keeping
  // 6.00. The blank payable then adds nothing to the footer's 0.00.
  g.edit(0, kCategory, "120199", {d, "SB004"});
  EXPECT_EQ(g.cell(0, kRate), "");
  EXPECT_EQ(g.cell(0, kTaxDue), "");
  EXPECT_EQ(g.cell(0, kPayable), "");
  EXPECT_EQ(g.footer()[kPayable], "0.00");
  // A row with a blank tax due is refused.
  EXPECT_EQ(validateGrids({&g}), "第1行应纳税额不能为空！");
}

TEST(StampTax, Rules) {
  const Dictionaries d = rates();
  // An empty grid fails the at-least-one rule. An exempt tax of 5 needs a relief basis and passes
  // once one is picked, and a category from another item is refused. A fault on the second row is
  // named as row 2. An amount of 100 taxed at 0.03 less 50 exempt leaves a negative payable.
  struct Case {
    std::function<void(GridData&)> fill;
    std::optional<std::string> message;
  } cases[] = {
      {[](GridData&) {}, "至少有一条申报数据！"},
      {[&](GridData& g) { fillRow(g, 0, d, "20000", "5"); }, "第1行免税税额不为零，减免税依据不能为空！"},
      {[&](GridData& g) {
         fillRow(g, 0, d, "20000", "5");
         g.edit(0, kRelief, "1200101", {d, "SB004"});
       },
       std::nullopt},
      {[&](GridData& g) {
         fillRow(g, 0, d, "20000");
         g.edit(0, kCategory, "130101", {d, "SB004"});
       },
       "第1行应税项目与合同类别编码不符！"},
      {[&](GridData& g) { fillRow(g, 1, d, "abc"); }, "第2行件数或合同金额必须为金额数量！"},
      {[&](GridData& g) { fillRow(g, 0, d, "-1"); }, "第1行件数或合同金额必须大于等于零！"},
      {[&](GridData& g) { fillRow(g, 0, d, "100", "50"); }, "第1行实纳税额必须大于等于零！"},
  };
  for (const Case& c : cases) {
    // A fresh grid for each case keeps every message down to that case's own edits.
    GridData g(stampTaxGrid());
    c.fill(g);
    EXPECT_EQ(validateGrids({&g}), c.message);
  }
}

TEST(StampTax, SavesAndReopensWithTheHiddenColumnAndTheRateAsAFraction) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  GridData g(stampTaxGrid());
  fillRow(g, 0, session.dictionaries, "20000");
  const Date today{2026, 12, 11};
  auto saved = testing::saveAndReopen(stampTaxDefinition(), {&g}, session, today);
  EXPECT_EQ(saved.entry.TaxFinal, "6.00");
  EXPECT_EQ(saved.entry.MaterialTypeName, "印花税纳税申报表");
  // The rate is stored as the 0.0003 fraction while the grid shows 0.03, and Item_10 stores the
  // hidden payable.
  EXPECT_EQ(saved.content.tables[0].details[0].at(0)["Item_3"], "0.0003");
  EXPECT_EQ(saved.content.tables[0].details[0].at(0)["Item_10"], "6.00");
  const GridData& back = *saved.grids[0];
  ASSERT_EQ(back.rowCount(), 1);
  // The reopened grid has the one filled row, and each of its cells, the hidden one included,
  // equals the typed grid.
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(back.cell(0, c), g.cell(0, c)) << c;
  EXPECT_EQ(back.footer()[kPayable], "6.00");
}

}  // namespace
}  // namespace quill
