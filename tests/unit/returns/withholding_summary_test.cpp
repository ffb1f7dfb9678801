// The withholding summary report: rates and quick deductions per person, the
// rules of its rows, what counts as a row, and the stored dates.
#include "returns/withholding_summary.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace withholding_summary;

// Tests the withholding summary grid with a World that holds a program folder, the sample session,
// an SB007 context and a filing date, and checks the grid through checkReturn. Rows come with
// their numbers already filled in. fillRow types persons, a wages item, a November period and an
// income. Each edit recomputes the taxable amount, a rate and quick deduction chosen from the
// income per person, the tax and the payable. Further tests cover which rows count, how dates and
// rates are stored and restored, which declaration cells the agent may edit, and a grid grown to
// twelve rows.
struct World {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  RecalcContext ctx{session.dictionaries, "SB007"};
  Date today{2026, 12, 11};
  std::optional<std::string> check(const GridData& g) {
    const ReturnDefinition& def = withholdingSummaryDefinition();
    const ReturnInput input{"id", defaultPeriod(def.header, today), {}, {}, {&g}};
    return checkReturn(def, input, today);
  }
};

// Wages (CalculateType 5, monthly bands 0-3000 at 3%, 3000-12000 at 10% less 210).
void fillRow(GridData& g, int row, const RecalcContext& ctx, const char* persons = "2") {
  // The income of 10000 is for all persons of the row together.
  g.edit(row, kPersons, persons, ctx);
  g.edit(row, kItem, "070101", ctx);
  g.edit(row, kPeriodStart, "2026-11-01", ctx);
  g.edit(row, kPeriodEnd, "2026-11-30", ctx);
  g.edit(row, kIncome, "10000", ctx);
}

TEST(WithholdingSummary, BandAndQuickDeductionPerPerson) {
  World w;
  GridData g(withholdingSummaryGrid());
  // Row numbers are filled in before any edit, from 1 on row 0 up to 9 on row 8.
  EXPECT_EQ(g.cell(0, kNumber), "1");
  EXPECT_EQ(g.cell(8, kNumber), "9");
  fillRow(g, 0, w.ctx);
  EXPECT_EQ(g.cell(0, kDeduction), "0.00");
  EXPECT_EQ(g.cell(0, kCredit), "0.00");
  EXPECT_EQ(g.cell(0, kTaxable), "10000.00");
  EXPECT_EQ(g.cell(0, kRate), "10") << "5000 a person is in the second band";
  // The band is chosen from 10000 / 2 = 5000 per person. The quick deduction of 210 is taken once
  // per person, 420, so the tax is 10000 x 10% - 420 = 580.
  EXPECT_EQ(g.cell(0, kQuickDeduction), "420.00");
  EXPECT_EQ(g.cell(0, kTax), "580.00");
  g.edit(0, kCredit, "50", w.ctx);
  // 580 less the credit of 50 = 530, which the footer totals; the persons total shows two
  // decimals.
  EXPECT_EQ(g.cell(0, kPayable), "530.00");
  EXPECT_EQ(g.footer()[kPayable], "530.00");
  EXPECT_EQ(g.footer()[kPersons], "2.00");
  EXPECT_EQ(w.check(g), std::nullopt);

  // No whole number of persons, or none at all for a per-person item: no rate
  // and no tax left from before, and the row is refused.
  g.edit(0, kPersons, "2.5", w.ctx);
  EXPECT_EQ(g.cell(0, kRate), "");
  EXPECT_EQ(g.cell(0, kTax), "");
  EXPECT_EQ(g.cell(0, kPayable), "");
  EXPECT_EQ(w.check(g), "第1行人数必须为整数！");
  // With 0 persons the rate and quick deduction go blank, and the first rule to fail is the empty
  // tax rather than the persons.
  g.edit(0, kPersons, "0", w.ctx);
  EXPECT_EQ(g.cell(0, kRate), "");
  EXPECT_EQ(g.cell(0, kQuickDeduction), "");
  EXPECT_EQ(w.check(g), "第1行扣缴所得税额不能为空！");
}

TEST(WithholdingSummary, RowRules) {
  World w;
  struct Case {
    const char* what;
    int column;
    const char* text;
    std::optional<std::string> message;
  };
  // Each case edits one cell of a full row. A period ending on its start day fails, and a credit
  // of 600 over the 580 tax leaves a negative payable.
  const std::vector<Case> cases = {
      {"same day", kPeriodEnd, "2026-11-01", "第1行所得期间范围不对！"},
      {"no end", kPeriodEnd, "", "第1行所得期间不能为空！"},
      {"negative income", kIncome, "-1", "第1行收入金额必须大于等于零！"},
      {"credit over the tax", kCredit, "600", "第1行实纳税额必须大于等于零！"},
      {"no item", kItem, "", "第1行扣缴所得税额不能为空！"},
  };
  for (const Case& c : cases) {
    GridData g(withholdingSummaryGrid());
    fillRow(g, 0, w.ctx);
    g.edit(0, c.column, c.text, w.ctx);
    if (c.column == kItem) {  // a row typed without an item never had a tax
      g = GridData(withholdingSummaryGrid());
      g.edit(0, kPersons, "2", w.ctx);
      g.edit(0, kPeriodStart, "2026-11-01", w.ctx);
      g.edit(0, kPeriodEnd, "2026-11-30", w.ctx);
      g.edit(0, kIncome, "10000", w.ctx);
      // Deduction and credit are typed so that the missing tax is the only fault left.
      g.edit(0, kDeduction, "0", w.ctx);
      g.edit(0, kCredit, "0", w.ctx);
    }
    EXPECT_EQ(w.check(g), c.message) << c.what;
  }
}

TEST(WithholdingSummary, RowWithOnlyPeriodEndAndIncomeIsARow) {
  World w;
  GridData g(withholdingSummaryGrid());
  g.edit(0, kPeriodEnd, "2026-11-30", w.ctx);
  g.edit(0, kIncome, "800", w.ctx);
  // A row with only an end date and an income is not empty. It is checked, fails on its start date
  // and is saved as a record.
  EXPECT_FALSE(g.rowIsEmpty(0));
  EXPECT_EQ(w.check(g), "第1行所得期间不能为空！");
  EXPECT_EQ(gridRecords(g).size(), 1u);
  // An empty grid fails the at-least-one rule.
  EXPECT_EQ(w.check(GridData(withholdingSummaryGrid())), "至少有一条申报数据！");
}

TEST(WithholdingSummary, StoresIsoDatesAndReadsShortDatesOfOlderFiles) {
  World w;
  GridData g(withholdingSummaryGrid());
  fillRow(g, 0, w.ctx);
  auto saved = testing::saveAndReopen(withholdingSummaryDefinition(), {&g}, w.session, w.today);
  EXPECT_EQ(saved.entry.TaxFinal, "580.00");
  Record row = saved.content.tables[0].details[0].at(0);
  // The row number is stored blank and the persons as 2. The start date is stored in ISO form and
  // the 10% rate as the fraction 0.1.
  EXPECT_EQ(row["Item_0"], "");
  EXPECT_EQ(row["Item_1"], "2");
  EXPECT_EQ(row["Item_3"], "2026-11-01");
  EXPECT_EQ(row["Item_9"], "0.1");
  const Record& main = *saved.content.tables[0].main;
  // The main record stores Taxpayer_2 blank, and its layout has no Taxpayer_3 field at all.
  EXPECT_EQ(main["Taxpayer_2"], "");
  EXPECT_EQ(main.layout().fields.end(),
            std::find(main.layout().fields.begin(), main.layout().fields.end(), "Taxpayer_3"));
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(saved.grids[0]->cell(0, c), g.cell(0, c)) << c;

  struct Case {
    const char* stored;
    const char* shown;
  };
  // Stored dates with slashes, dots or unpadded parts are shown in ISO form. Month 13 and a
  // day-first date are shown exactly as stored.
  for (const Case& c : {Case{"2026/11/1", "2026-11-01"}, Case{"2026-1-5", "2026-01-05"},
                        Case{"2026.12.31", "2026-12-31"}, Case{"2026-11-30", "2026-11-30"},
                        Case{"2026/13/1", "2026/13/1"}, Case{"1/11/2026", "1/11/2026"}}) {
    row["Item_3"] = c.stored;
    GridData back(withholdingSummaryGrid());
    restoreGrid(back, {row});
    EXPECT_EQ(back.cell(0, kPeriodStart), c.shown) << c.stored;
  }
}

TEST(WithholdingSummary, AgentSignsOnTheFirstLineOnly) {
  const ReturnDefinition& def = withholdingSummaryDefinition();
  // The agent signs only in the first row's second cell, while cells 3 and 5 of the second row
  // stay editable.
  EXPECT_TRUE(def.declarationEditable(0, 1));
  EXPECT_FALSE(def.declarationEditable(1, 1));
  EXPECT_TRUE(def.declarationEditable(1, 3));
  EXPECT_TRUE(def.declarationEditable(1, 5));
  EXPECT_EQ(def.declarationCells.front().text, "扣缴义务人签章：");
}

TEST(WithholdingSummary, TwelveStoredRowsReopenNumbered) {
  World w;
  GridData g(withholdingSummaryGrid());
  for (int r = 0; r < 12; ++r) {
    // Rows are appended only once r reaches the current count, so numbering runs on from the rows
    // the grid starts with.
    if (r >= g.rowCount()) g.appendRow();
    fillRow(g, r, w.ctx);
  }
  EXPECT_EQ(g.cell(11, kNumber), "12");
  auto saved = testing::saveAndReopen(withholdingSummaryDefinition(), {&g}, w.session, w.today);
  const GridData& back = *saved.grids[0];
  ASSERT_EQ(back.rowCount(), 12);
  for (int r = 0; r < 12; ++r) EXPECT_EQ(back.cell(r, kNumber), std::to_string(r + 1));
  // Twelve rows of 580 give 6960.00, which is also the final tax.
  EXPECT_EQ(back.footer()[kTax], "6960.00");
  EXPECT_EQ(saved.entry.TaxFinal, "6960.00");
}

}  // namespace
}  // namespace quill
