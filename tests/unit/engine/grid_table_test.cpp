/*
 * Exercises GridData, the editable table a GridDefinition describes: rows and footer, the
 * definition's recalc hook, exact footer sums, row rules, column tables, pick columns, record
 * mapping through gridRecords and restoreGrid, line formulas, how edits store money against other
 * numbers, and watches. Each test builds a definition, fills a GridData through setCell or edit,
 * then reads cells, the footer or a validation message back. After setCell the tests call
 * recalculate or refreshFooter themselves before reading derived values; edit applies the column's
 * storage rule.
 */
#include "engine/grid_table.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "engine/row_math.h"
#include "engine/rules.h"
#include "engine/sheet.h"

namespace quill {

namespace {

// Three columns: a label whose footer shows the total caption, then two amount columns summed in
// the footer; three rows at start, a recalc from column 1 to column 2, and one rule each on
// columns 0 and 1.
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
    // Without a number in column 1 the hook writes nothing, so column 2 keeps whatever text it
    // had.
    if (r.isNumber(1)) setAmount(r, 2, numberAt(r, 1) * 2);
  };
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
  // A fresh grid sums to zero, shown with two decimals.
  EXPECT_EQ(grid.footer(), (std::vector<std::string>{"合计", "0.00", "0.00"}));

  grid.setCell(0, 1, "1.005");
  grid.recalculate(0, ctx);
  // 1.005 doubled is 2.010, shown as 2.01.
  EXPECT_EQ(grid.cell(0, 2), "2.01");
  grid.setCell(1, 1, "abc");  // not a number: no result, no sum
  grid.recalculate(1, ctx);
  EXPECT_EQ(grid.cell(1, 2), "");
  // Twenty digits are beyond the amount range, so isNumber fails and column 2 stays empty.
  grid.setCell(2, 1, "100000000000000000000");  // a number too large for an amount
  grid.recalculate(2, ctx);
  EXPECT_EQ(grid.cell(2, 2), "");
  // Only row 0 counts: 1.005 rounds half away from zero to 1.01, and column 2 holds just row 0's
  // 2.01.
  EXPECT_EQ(grid.footer()[1], "1.01") << "sums only the amounts, exactly (1.005 shown as entered)";
  EXPECT_EQ(grid.footer()[2], "2.01");

  grid.appendRow();
  EXPECT_EQ(grid.rowCount(), 4);
  EXPECT_TRUE(grid.deleteRow(0));
  // Deleting row 0 removes the only row with a result, so column 2's footer falls to 0.00.
  EXPECT_EQ(grid.footer()[2], "0.00") << "the footer follows a deleted row";
  while (grid.rowCount() > 1) grid.deleteRow(0);
  // deleteRow reports false and the last remaining row stays.
  EXPECT_FALSE(grid.deleteRow(0)) << "the only data row stays";
  EXPECT_EQ(grid.rowCount(), 1);
}

TEST(GridTable, FooterSumsStayExactAcrossScalesAndEdits) {
  const GridDefinition def = twoColumnDefinition();
  GridData grid(def);
  // Each step sets one cell of the first amount column; the footer after it.
  struct Step {
    int row;
    const char* text;
    // Sums are exact decimals, rounded only for display: three times 0.005 is 0.015, shown 0.02;
    // replacing 0.005 in row 1 by 999999999999999.99 gives 1000000000000000.000000000001, shown
    // 1000000000000000.00; " -150 " counts despite its blanks, while 1000000000000000 and "abc"
    // count as nothing.
    const char* footer;
  } steps[] = {
      {0, "0.005", "0.01"},
      {1, "0.005", "0.01"},
      {2, "0.005", "0.02"},                          // 0.015, half away from zero
      {0, "0.000000000001", "0.01"},                 // beyond nanounits: 0.010000000001
      {1, "-0.0050000000001", "0.00"},               // 0.0000000000009 in all
      {1, "999999999999999.99", "1000000000000000.00"},
      {2, "999999999999999.99", "1999999999999999.98"},
      {0, "1000000000000000", "1999999999999999.98"},  // too large: not an amount
      {0, "-1000000000000000", "1999999999999999.98"},
      {0, " -150 ", "1999999999999849.98"},
      {2, "abc", "999999999999849.99"},
      {1, "", "-150.00"},
      {0, "", "0.00"},
  };
  for (const Step& s : steps) {
    grid.setCell(s.row, 1, s.text);
    // setCell leaves the footer alone; refreshFooter recomputes it from all rows.
    grid.refreshFooter();
    EXPECT_EQ(grid.footer()[1], s.footer) << "row " << s.row << " set to " << s.text;
  }
}

TEST(GridTable, ValidationStopsAtTheFirstFailingRuleAndSkipsEmptyRows) {
  const GridDefinition def = twoColumnDefinition();
  GridData grid(def);
  // With every row empty the grid is refused as a whole.
  EXPECT_EQ(validateGrids({&grid}), "至少有一条申报数据！");
  grid.setCell(1, 0, "名称");
  grid.setCell(1, 1, "  ");
  // Blanks are no number; the message is prefixed with the 1-based row, so row index 1 reads 第2行.
  EXPECT_EQ(validateGrids({&grid}), "第2行金额必须为金额！");
  grid.setCell(1, 1, "12");
  // Rows 0 and 2 are still empty and are skipped.
  EXPECT_EQ(validateGrids({&grid}), std::nullopt);
  grid.setCell(2, 1, "5");
  // Row index 2 now has an amount but no name, so notBlank on column 0 fails first.
  EXPECT_EQ(validateGrids({&grid}), "第3行名称不能为空！");
}

TEST(GridTable, RatesAreStoredAsFractions) {
  struct Case {
    const char* shown;
    const char* stored;
  } cases[] = {{"3", "0.03"}, {"5", "0.05"}, {"0.5", "0.005"}, {"12.5", "0.125"}, {"abc", ""}, {"", ""}};
  // percentToFraction divides by 100 (12.5 stores as 0.125); fractionToPercent gives back the text
  // shown, and text that is no number stores as empty.
  for (const Case& c : cases) {
    EXPECT_EQ(percentToFraction(c.shown), c.stored) << c.shown;
    if (*c.stored) {
      EXPECT_EQ(fractionToPercent(c.stored), c.shown);
    }
  }
}

}  // namespace quill

namespace quill {
namespace {

// Column indices; kNumberedColumns is the count columnTable checks the entries against.
enum NumberedColumn { kNo, kCode, kName, kAmount, kNumberedColumns };

// Pick source for the code column: two fixed entries, each a code and a name.
std::vector<PickEntry> persons(const PickRequest&) { return {{"P1", "张三"}, {"P2", "李四"}}; }

GridDefinition numberedDefinition() {
  GridDefinition g;
  g.name = "numbered";
  // kNo is computed and never stored; picking a code copies the entry's name into kName through
  // nameTo.
  g.columns = columnTable(g.name, kNumberedColumns, {
      {.id = kNo, .heading = "序号", .kind = CellKind::Number, .field = kNotStored},
      {.id = kCode, .heading = "代码", .kind = CellKind::Pick, .pick = persons, .nameTo = kName},
      {.id = kName, .heading = "名称", .kind = CellKind::Calc},
      {.id = kAmount, .heading = "金额", .amount = true, .footer = FooterKind::Sum},
  });
  // Records lead with a field of their own; the columns follow from field 1.
  static const RecordLayout layout{"RNumbered", {"Lead", "Code", "Name", "Amount"}, {}};
  g.record = &layout;
  g.recordOffset = 0;
  // Field indices are set after columnTable, shifting the stored columns past Lead.
  g.columns[kCode].field = 1;
  g.columns[kName].field = 2;
  g.columns[kAmount].field = 3;
  // Lead is "L" plus the code, so P2 stores LP2; restoring strips the first character and ignores
  // a Lead of one character or less.
  g.fillRecord = [](const RowRef& r, Record& rec) { rec["Lead"] = "L" + r.text(kCode); };
  g.restoreRecord = [](RowRef& r, const Record& rec) {
    if (rec["Lead"].size() > 1) r.set(kCode, rec["Lead"].substr(1));
  };
  return g;
}

TEST(GridTable, ColumnTablesMustBeCompleteAndInOrder) {
  // Too few entries for the count, or entries out of id order, throw Error.
  EXPECT_THROW(columnTable("g", 2, {{.id = 0}}), Error);
  EXPECT_THROW(columnTable("g", 2, {{.id = 1}, {.id = 0}}), Error);
  EXPECT_EQ(columnTable("g", 2, {{.id = 0}, {.id = 1}}).size(), 2u);
}

TEST(GridTable, NumberColumnPickNamesAndRecordMapping) {
  const GridDefinition def = numberedDefinition();
  Dictionaries d;
  const RecalcContext ctx{d, "SB007"};
  GridData g(def);
  // Row numbers are 1-based and present from the start, so row index 2 shows 3.
  EXPECT_EQ(g.cell(2, kNo), "3");
  EXPECT_TRUE(g.rowIsEmpty(0)) << "the row number alone is no entry";
  // The number column is computed and cannot be edited.
  EXPECT_FALSE(g.editable(0, kNo));
  g.edit(1, kCode, "P2", ctx);
  // Picking P2 fills the name column with the entry's name.
  EXPECT_EQ(g.cell(1, kName), "李四");
  g.edit(1, kAmount, "12.5", ctx);
  // The edited row was index 1; after the delete it is index 0 and numbering restarts at 1.
  ASSERT_TRUE(g.deleteRow(0));
  EXPECT_EQ(g.cell(0, kNo), "1");
  EXPECT_EQ(g.cell(1, kNo), "2") << "renumbered after a delete";
  g.appendRow();
  EXPECT_EQ(g.cell(2, kNo), "3");

  // Of the three rows only the edited one holds an entry, so one record results.
  const Rows records = gridRecords(g);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].values(), (std::vector<std::string>{"LP2", "P2", "李四", "12.50"}))
      << "the amount as it was shown";
  GridData back(def);
  // restoreGrid replaces the initial rows with one row per record, renumbers, and recomputes the
  // footer.
  restoreGrid(back, records);
  ASSERT_EQ(back.rowCount(), 1);
  EXPECT_EQ(back.cell(0, kNo), "1");
  EXPECT_EQ(back.cell(0, kCode), "P2");
  EXPECT_EQ(back.cell(0, kName), "李四");
  EXPECT_EQ(back.footer()[kAmount], "12.50");
}

// A formula over lines: by default only when every input is a number; with
// anyInput when one is, the others counting as 0; otherwise the line keeps its text.
TEST(GridTable, LineFormulaOnAllOrAnyInputs) {
  GridDefinition g;
  g.name = "sheet";
  ColumnDefinition amount;
  amount.amount = true;
  g.columns = {ColumnDefinition{}, ColumnDefinition{}, amount};
  // Three lines whose column 2 is an amount.
  for (int n = 1; n <= 3; ++n) g.lines.push_back(sheetLine(n, "line", 1, 1, {2}));
  const struct {
    const char* a;
    const char* b;
    bool any;
    const char* result;
  } cases[] = {{"1.5", "0.25", false, "1.25"}, {"1.5", "", false, "kept"},
               {"1.5", "", true, "1.50"},      {"x", "0.25", true, "-0.25"},
               {"", "", true, "kept"},         {"", "", false, "kept"}};
  for (const auto& c : cases) {
    GridData data(g);
    SheetRef s(data);
    // SheetRef addresses cells by line number from 1.
    s.set(1, 2, c.a);
    s.set(2, 2, c.b);
    s.set(3, 2, "kept");
    applyFormula(s, 2, {3, {{1, 1}, {-1, 2}}, c.any});
    EXPECT_EQ(s.text(3, 2), c.result) << c.a << " " << c.b << " " << c.any;
  }
}

// What an edit stores, by the kind of cell: money as it is shown ("0.00",
// halves away from zero), other numbers as typed without outer blanks, and
// anything that is not a plain decimal as typed, for the row's rule to refuse.
enum EntryColumn { kMoney, kArea, kCount, kCode2, kCalcMoney, kEntryColumns };

// Codes that look like numbers show that a pick column keeps its text.
std::vector<PickEntry> codes2(const PickRequest&) { return {{"0301", ""}, {"12.5", ""}}; }

GridDefinition entryDefinition() {
  GridDefinition g;
  g.name = "entries";
  // kMoney and kArea are summed amounts, but kArea is a measure and keeps its text; kCount is
  // plain; kCalcMoney is a computed amount.
  g.columns = columnTable(g.name, kEntryColumns, {
      {.id = kMoney, .heading = "金额", .amount = true, .footer = FooterKind::Sum},
      {.id = kArea, .heading = "面积", .amount = true, .measure = true, .footer = FooterKind::Sum},
      {.id = kCount, .heading = "数量"},
      {.id = kCode2, .heading = "代码", .kind = CellKind::Pick, .pick = codes2},
      {.id = kCalcMoney, .heading = "税额", .kind = CellKind::Calc, .amount = true},
  });
  static const RecordLayout layout{"REntries", {"Money", "Area", "Count", "Code", "Calc"}, {}};
  g.record = &layout;
  // Only the money column has a rule, so only it refuses text that is no amount.
  g.rules = {rules::isNumber(kMoney, "行金额必须为金额！")};
  return g;
}

TEST(GridTable, AnEditStoresMoneyAsShownAndOtherNumbersAsTyped) {
  const struct {
    int column;
    const char* typed;
    const char* stored;
  } cases[] = {
      {kMoney, "1234.555", "1234.56"},
      {kMoney, "1234.554", "1234.55"},
      {kMoney, "-0.005", "-0.01"},
      {kMoney, "0.004", "0.00"},
      {kMoney, "10", "10.00"},
      {kMoney, " 12.5 ", "12.50"},
      {kMoney, ".5", "0.50"},
      {kMoney, "123456789012345.675", "123456789012345.68"},
      {kMoney, "99999999999999.995", "100000000000000.00"},
      // Not an amount: as typed, and refused by the row's rule.
      {kMoney, "1e3", "1e3"},
      {kMoney, "1,000.00", "1,000.00"},
      {kMoney, "１２３", "１２３"},
      {kMoney, "1 000", "1 000"},
      {kMoney, "+5", "+5"},
      {kMoney, "1000000000000000", "1000000000000000"},
      {kMoney, "", ""},
      {kMoney, "abc", "abc"},
      // Areas, counts and codes keep their text; a number loses its outer blanks.
      {kArea, "1234.555", "1234.555"},
      {kArea, " 7 ", "7"},
      {kArea, "1e3", "1e3"},
      {kCount, "007", "007"},
      {kCount, "2.50", "2.50"},
      {kCount, "１２", "１２"},
      {kCode2, "12.5", "12.5"},
  };
  const GridDefinition def = entryDefinition();
  Dictionaries d;
  const RecalcContext ctx{d, "SB001"};
  for (const auto& c : cases) {
    // A fresh grid per case keeps one edit from affecting the next. Money rounds half away from
    // zero: 1234.555 stores 1234.56, -0.005 stores -0.01, 99999999999999.995 stores
    // 100000000000000.00.
    GridData g(def);
    g.edit(0, c.column, c.typed, ctx);
    EXPECT_EQ(g.cell(0, c.column), c.stored) << "column " << c.column << ", typed “" << c.typed << "”";
  }
}

TEST(GridTable, TheFooterTheRecordsAndTheRulesCarryTheFigureShown) {
  const GridDefinition def = entryDefinition();
  Dictionaries d;
  const RecalcContext ctx{d, "SB001"};
  GridData g(def);
  g.edit(0, kMoney, "1234.555", ctx);
  g.edit(1, kMoney, "0.005", ctx);
  // The footer adds the stored 1234.56 and 0.01, not the typed texts.
  EXPECT_EQ(g.footer()[kMoney], "1234.57") << "the sum of the figures shown, 1234.56 + 0.01";
  // The record carries the rounded text as well.
  EXPECT_EQ(gridRecords(g).at(0)["Money"], "1234.56");
  EXPECT_EQ(validateGrids({&g}), std::nullopt);
  for (const char* bad : {"1e3", "1,000.00", "１０００", "1 000"}) {
    // Each bad text is stored as typed, fails the rule on the second row and is left out of the
    // footer, leaving row 1's 1234.56.
    g.edit(1, kMoney, bad, ctx);
    EXPECT_EQ(validateGrids({&g}), "第2行金额必须为金额！") << bad;
    EXPECT_EQ(g.footer()[kMoney], "1234.56") << bad << " is no amount and is not summed";
  }
}

// A material stored with more decimals (an older version, an import) is
// shown, summed and saved again as one figure; a measure keeps its text.
TEST(GridTable, RestoredMoneyIsRewrittenAsShown) {
  const GridDefinition def = entryDefinition();
  Record rec(*def.record);
  rec["Money"] = "1234.555";
  rec["Area"] = "1234.555";
  rec["Count"] = "3";
  rec["Calc"] = "9.999";
  GridData g(def);
  restoreGrid(g, {rec});
  // Money is rounded on restore; the measure column keeps 1234.555.
  EXPECT_EQ(g.cell(0, kMoney), "1234.56");
  EXPECT_EQ(g.cell(0, kArea), "1234.555");
  EXPECT_EQ(g.cell(0, kCalcMoney), "9.999") << "a computed cell is the recalculation's";
  EXPECT_EQ(g.footer()[kMoney], "1234.56");
}

TEST(GridTable, SheetLinesStoreMoneyAsShownAndMeasuresAsTyped) {
  GridDefinition g;
  g.name = "sheet";
  ColumnDefinition amount;
  amount.amount = true;
  g.columns = {ColumnDefinition{}, ColumnDefinition{}, amount};
  g.lines.push_back(sheetLine(1, "金额", 1, 1, {2}));
  LineDefinition rate = sheetLine(2, "税率", 1, 1, {2});
  // measures and plain make column 2 of a line keep its text as typed, here for a rate and for a
  // note.
  rate.measures = {2};
  g.lines.push_back(rate);
  LineDefinition note = sheetLine(3, "备注", 1, 1, {2});
  note.plain = {2};
  g.lines.push_back(note);
  Dictionaries d;
  const RecalcContext ctx{d, "SB012"};
  GridData data(g);
  data.edit(0, 2, "1234.555", ctx);
  data.edit(1, 2, "33.333", ctx);
  data.edit(2, 2, "12.345", ctx);
  EXPECT_EQ(data.cell(0, 2), "1234.56");
  EXPECT_EQ(data.cell(1, 2), "33.333");
  EXPECT_EQ(data.cell(2, 2), "12.345");
  // Not a plain decimal: stored as typed, and isNumber reports false for it.
  data.edit(0, 2, "1e3", ctx);
  EXPECT_EQ(data.cell(0, 2), "1e3");
  EXPECT_FALSE(RowRef(data, 0).isNumber(2));
}

// A window showing the cells hears of their end before they are freed; a
// move takes no watch along, and an ended watch is never called.
TEST(GridTable, WatchesFireOnceWhenTheCellsAreFreed) {
  const GridDefinition def = twoColumnDefinition();
  int fired = 0, stopped = 0, moved = 0;
  {
    GridData g(def);
    g.watch([&] { ++fired; });
    // watch returns an id; unwatch with it removes that callback, so stopped must stay 0.
    const int id = g.watch([&] { ++stopped; });
    g.unwatch(id);
    GridData other(def);
    other.watch([&] { ++moved; });
    // Move assignment fires neither watch; each fires once when its own object is destroyed at the
    // end of the scope.
    g = std::move(other);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(fired, 0);
  }
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(moved, 1) << "the watch stayed with the object it was set on";
}

}  // namespace
}  // namespace quill
