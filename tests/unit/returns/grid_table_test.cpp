/*
 * Builds a three-column grid definition and checks GridData against it. The first column is a
 * label whose footer reads a total, the other two are summed amounts, and the recalc hook doubles
 * column 1 into column 2. The tests cover recalculation after setCell, the footer sums, appending
 * and deleting rows, and the order in which the rules are validated. They also cover converting
 * rates between the shown percent and the stored fraction.
 */
#include "returns/grid_table.h"

#include <gtest/gtest.h>

#include "returns/row_math.h"

namespace quill {

namespace {

GridDefinition twoColumnDefinition() {
  GridDefinition g;
  g.name = "g";
  ColumnDefinition label;
  label.footer = FooterKind::Total;
  ColumnDefinition amount;
  amount.amount = true;
  amount.footer = FooterKind::Sum;
  g.columns = {label, amount, amount};
  g.initialRows = 3;
  // The third column doubles the second.
  g.recalc = [](RowRef& r, const RecalcContext&) {
    // Column 2 is written only when column 1 parses as a number; otherwise the cell is left as it
    // was.
    if (r.isNumber(1)) setAmount(r, 2, numberAt(r, 1) * 2);
  };
  g.finalColumn = 2;
  g.rules = {rules::notBlank(0, "行名称不能为空！"), rules::isNumber(1, "行金额必须为金额！")};
  return g;
}

}  // namespace

TEST(GridTable, RowsFooterAndRecalculation) {
  const GridDefinition def = twoColumnDefinition();
  Dictionaries d;
  const RecalcContext ctx{d, "SB001"};
  GridData grid(def);
  EXPECT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.footer(), (std::vector<std::string>{"合计", "0.00", "0.00"}));

  grid.setCell(0, 1, "1.005");
  grid.recalculate(0, ctx);
  // 1.005 × 2 = 2.01, set as an amount with two places.
  EXPECT_EQ(grid.cell(0, 2), "2.01");
  grid.setCell(1, 1, "abc");  // not a number: no result, no sum
  grid.recalculate(1, ctx);
  EXPECT_EQ(grid.cell(1, 2), "");
  grid.setCell(2, 1, "1e20");  // a number too large for an amount
  grid.recalculate(2, ctx);
  EXPECT_EQ(grid.cell(2, 2), "");
  // The footer adds only cells that are amounts, so neither "abc" nor the oversized 1e20 is
  // counted.
  EXPECT_EQ(grid.footer()[1], "1.01") << "sums only the amounts, exactly (1.005 shown as entered)";
  EXPECT_EQ(grid.footer()[2], "2.01");

  grid.appendRow();
  EXPECT_EQ(grid.rowCount(), 4);
  EXPECT_TRUE(grid.deleteRow(0));
  // Row 0 held the only computed result, so after it is deleted column 2 sums to 0.00.
  EXPECT_EQ(grid.footer()[2], "0.00") << "the footer follows a deleted row";
  while (grid.rowCount() > 1) grid.deleteRow(0);
  EXPECT_FALSE(grid.deleteRow(0)) << "the only data row stays";
  EXPECT_EQ(grid.rowCount(), 1);
}

TEST(GridTable, ValidationStopsAtTheFirstFailingRuleAndSkipsEmptyRows) {
  const GridDefinition def = twoColumnDefinition();
  GridData grid(def);
  EXPECT_EQ(validateGrids({&grid}), "至少有一条申报数据！");
  grid.setCell(1, 0, "名称");
  grid.setCell(1, 1, "  ");
  // Row messages count from 1. An amount made only of spaces fails the number rule.
  EXPECT_EQ(validateGrids({&grid}), "第2行金额必须为金额！");
  grid.setCell(1, 1, "12");
  EXPECT_EQ(validateGrids({&grid}), std::nullopt);
  grid.setCell(2, 1, "5");
  // Row 3 now has data, so its rules run. The name rule comes first in the list and stops the
  // check there.
  EXPECT_EQ(validateGrids({&grid}), "第3行名称不能为空！");
}

TEST(GridTable, RatesAreStoredAsFractions) {
  struct Case {
    const char* shown;
    const char* stored;
  } cases[] = {{"3", "0.03"}, {"5", "0.05"}, {"0.5", "0.005"}, {"12.5", "0.125"}, {"abc", ""}, {"", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(percentToFraction(c.shown), c.stored) << c.shown;
    // Only values that convert are checked in both directions; "abc" and "" are stored as empty.
    if (*c.stored) {
      EXPECT_EQ(fractionToPercent(c.stored), c.shown);
    }
  }
}

}  // namespace quill
