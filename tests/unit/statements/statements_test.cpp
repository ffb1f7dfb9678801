// The financial statements: their line tables, computed lines, checks, the
// status a save gives, and the save, reopen and delete of a statement.
#include "statements/statements.h"

#include <gtest/gtest.h>

#include "engine/sheet.h"
#include "statements/finance_lists.h"
#include "store/earlier_materials.h"
#include "store/guid.h"
#include "support/program_folder.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace statement;

const StatementDefinition& def(const char* code) { return *statementDefinition(code); }

// Types amounts as the operator would, each edit recomputing the sheet.
void type(GridData& g, const StatementDefinition& d, int column,
          std::initializer_list<std::pair<int, const char*>> lines) {
  const Dictionaries none;
  const RecalcContext ctx{none, d.typeCode};
  for (auto [line, text] : lines) g.edit(d.grid.lineRow(line), column, text, ctx);
}

TEST(Statements, LineTablesNumberEveryLineInOrder) {
  const struct {
    const char* code;
    int last;
    int columns;
  } cases[] = {{"CW001", 87, 4}, {"CW002", 64, 4}, {"CW003", 76, 3}};
  for (const auto& c : cases) {
    const StatementDefinition& d = def(c.code);
    SCOPED_TRACE(c.code);
    ASSERT_EQ(d.lastLine(), c.last);
    EXPECT_EQ(static_cast<int>(d.grid.columns.size()), c.columns);
    GridData g(d.grid);
    for (int n = 1; n <= c.last; ++n) {
      ASSERT_EQ(d.grid.lineRow(n), n - 1);
      EXPECT_EQ(g.cell(n - 1, kLine), std::to_string(n));
      const bool editable = !d.isHeading(n) && !d.isComputed(n);
      EXPECT_EQ(g.editable(n - 1, kFirst), editable) << "line " << n;
      EXPECT_FALSE(g.editable(n - 1, kLabel));
    }
  }
  // Indents are spaces before the label.
  GridData g(def("CW001").grid);
  EXPECT_EQ(g.cell(12, kLabel), "    其中：原材料");
  EXPECT_EQ(g.cell(13, kLabel), "              产成品（库存商品）");
  EXPECT_EQ(g.cell(86, kLabel), "          负债和所有者权益合计");
  GridData cf(def("CW003").grid);
  EXPECT_EQ(cf.cell(46, kFirst), "金额");
  EXPECT_TRUE(cf.centred(46, kLabel));
  EXPECT_TRUE(cf.editable(54, kFirst)) << "line 55 takes an amount despite its heading";
}

TEST(Statements, ComputedLines) {
  const struct {
    const char* code;
    int column;
    std::vector<std::pair<int, const char*>> typed;
    std::vector<std::pair<int, const char*>> expected;
  } cases[] = {
      // Only the year-begin amount of line 68: lines 87 and 44 follow it.
      {"CW001", kFirst, {{68, "1200.5"}}, {{87, "1200.50"}, {44, "1200.50"}}},
      {"CW001", kSecond, {{68, "100"}, {69, "0.105"}, {86, "-50"}}, {{87, "50.11"}, {44, "50.11"}}},
      // A text that is no number counts as 0; exact decimals, no binary rounding.
      {"CW001", kFirst, {{68, "0.1"}, {69, "0.2"}, {86, "abc"}}, {{87, "0.30"}, {44, "0.30"}}},
      {"CW002", kFirst, {{1, "10"}}, {{5, "10.00"}}},
      // An amount is stored as shown (2.35), and the lines follow the figure shown.
      {"CW002", kSecond, {{1, "10"}, {4, "2.345"}}, {{5, "7.65"}}},
      {"CW002", kFirst, {{39, "100"}, {40, "25"}}, {{43, "75.00"}}},
      {"CW002", kSecond, {{39, "100"}, {40, "25"}, {41, "5"}, {42, "1"}}, {{43, "71.00"}}},
      {"CW003", kFirst, {{18, "1"}, {32, "2"}}, {{51, "3.00"}}},
      {"CW003", kFirst, {{18, "1"}, {32, "2"}, {49, "3"}, {50, "4"}}, {{51, "10.00"}}},
      // Thousands separators and locale commas are no numbers.
      {"CW003", kFirst, {{18, "1,000"}, {32, "2"}}, {{51, "2.00"}}},
      // No input holds a number: the line keeps its text.
      {"CW003", kFirst, {{18, "x"}, {2, "5"}}, {{51, ""}}},
      {"CW002", kFirst, {{1, "nan"}, {4, "inf"}}, {{5, ""}}},
  };
  for (const auto& c : cases) {
    const StatementDefinition& d = def(c.code);
    GridData g(d.grid);
    type(g, d, c.column, {});
    for (auto [line, text] : c.typed) type(g, d, c.column, {{line, text}});
    SheetRef s(g);
    for (auto [line, text] : c.expected)
      EXPECT_EQ(s.text(line, c.column), text) << c.code << " line " << line;
    // The other amount column is untouched.
    if (d.amountNames.size() == 2) {
      for (auto [line, text] : c.expected)
        EXPECT_EQ(s.text(line, c.column == kFirst ? kSecond : kFirst), "");
    }
  }
}

TEST(Statements, ChecksBeforeSaving) {
  const struct {
    const char* code;
    std::vector<std::tuple<int, int, const char*>> typed;  // line, column, text
    const char* message;
  } cases[] = {
      {"CW001", {}, "至少有一条数据！"},
      {"CW003", {}, "至少有一条数据！"},
      // Line 44 gets line 68's value and is checked first.
      {"CW001", {{68, kFirst, "5"}}, "第44行期末数不能为空！"},
      {"CW001", {{3, kSecond, "5"}}, "第3行年初数不能为空！"},
      {"CW001", {{3, kFirst, "1e"}, {3, kSecond, "5"}}, "第3行年初数必须为小数！"},
      {"CW002", {{7, kFirst, "12a"}, {7, kSecond, "1"}}, "第7行本月数必须为小数！"},
      {"CW002", {{7, kFirst, "12"}, {7, kSecond, "12a"}}, "第7行本年累计数必须为小数！"},
      {"CW002", {{7, kFirst, "12"}}, "第7行本年累计数不能为空！"},
      {"CW003", {{2, kFirst, "12a"}}, "第2行金额必须为小数！"},
      {"CW003", {{2, kFirst, "1"}, {55, kFirst, "3"}}, nullptr},
      {"CW001", {{3, kFirst, "1"}, {3, kSecond, "-2.5"}}, nullptr},
  };
  for (const auto& c : cases) {
    const StatementDefinition& d = def(c.code);
    GridData g(d.grid);
    for (auto [line, column, text] : c.typed) type(g, d, column, {{line, text}});
    const auto fault = checkStatement(d, g);
    if (c.message)
      EXPECT_EQ(fault.value_or("(none)"), c.message) << c.code;
    else
      EXPECT_FALSE(fault) << c.code << ": " << *fault;
  }
}

TEST(Statements, StatusAfterSave) {
  const struct {
    const char* opened;
    const char* code;
    const char* name;
  } cases[] = {{"0", "1", "已录入未上传"}, {"1", "1", "已录入未上传"}, {"2", "3", "上传过已修改"},
               {"3", "3", "上传过已修改"}, {"4", "3", "上传过已修改"}, {"8", "3", "上传过已修改"},
               {"", "1", "已录入未上传"},  {"x", "1", "已录入未上传"}};
  for (const auto& c : cases) {
    const TaxStatus s = statusAfterSave(c.opened);
    EXPECT_STREQ(s.code, c.code) << c.opened;
    EXPECT_STREQ(s.name, c.name) << c.opened;
  }
}

TEST(Statements, SaveReopenAndDelete) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  const Date january{2025, 1, 15};
  struct Case {
    const char* code;
    std::vector<std::tuple<int, int, const char*>> typed;
    const char* begin;
    const char* end;
    const char* period;
    std::vector<std::vector<std::string>> records;
  };
  const Case cases[] = {
      {"CW001",
       {{1, kFirst, "10"}, {1, kSecond, "12.345"}, {68, kFirst, "1"}, {68, kSecond, "2"}},
       "2024-12-01", "2024-12-31", "2024年12月",
       // Empty lines are not stored; the computed 44 and 87 are.
       {{"1", "10.00", "12.35"}, {"44", "1.00", "2.00"}, {"68", "1.00", "2.00"}, {"87", "1.00", "2.00"}}},
      {"CW003", {{2, kFirst, "3"}, {55, kFirst, "-4.5"}}, "2024-01-01", "2024-12-31", "2024年",
       {{"2", "3.00"}, {"55", "-4.50"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const StatementDefinition& d = def(c.code);
    GridData g(d.grid);
    for (auto [line, column, text] : c.typed) type(g, d, column, {{line, text}});
    ASSERT_FALSE(checkStatement(d, g));
    StatementFields fields = newStatementFields(d, session, january);
    EXPECT_EQ(fields.periodText, c.period);
    fields.signatories[0] = "张三";
    const std::string id = newMaterialId();
    const std::string file = saveStatement(d, g, fields, id, "0", session, january);

    const auto entries = financeInfoListGet(january, session.UserID);
    const size_t slot = d.typeCode == "CW001" ? 0 : 2;
    ASSERT_TRUE(entries[slot]);
    EXPECT_EQ(entries[slot]->MaterialId, id);
    EXPECT_EQ(entries[slot]->TaxStutasCode, "1");
    EXPECT_EQ(entries[slot]->TaxStutasName, "已录入未上传");
    EXPECT_EQ(entries[slot]->TaxTermBegin, c.begin);
    EXPECT_EQ(entries[slot]->TaxTermEnd, c.end);
    // The index names a statement by its type's index name.
    EXPECT_EQ(entries[slot]->MaterialTypeName, d.typeName + "类");

    const MaterialContent content = *readMaterial(file, session.UserID, "02", c.code);
    const Record& main = *content.tables[0].main;
    EXPECT_EQ(main["TaxTermBegin"], c.begin);
    EXPECT_EQ(main["DeclareDate"], "2025-01-15");
    std::vector<std::vector<std::string>> stored;
    for (const Record& r : content.tables[0].details[0]) stored.push_back(r.values());
    EXPECT_EQ(stored, c.records);

    GridData reopened(d.grid);
    StatementFields back;
    restoreStatement(d, content, back, reopened);
    EXPECT_EQ(back.header, fields.header);
    EXPECT_EQ(back.signatories[0], "张三");
    EXPECT_EQ(back.periodText, c.period);
    EXPECT_EQ(back.fillInDate, january);
    for (const auto& r : c.records)
      EXPECT_EQ(SheetRef(reopened).text(std::stoi(r[0]), kFirst), r[1]);

    // Re-saved after an upload it becomes "3"; cleared, it leaves the index and its file.
    saveStatement(d, reopened, back, id, "2", session, january);
    EXPECT_EQ(financeInfoListGet(january, session.UserID)[slot]->TaxStutasCode, "3");
    deleteStatement(d, id, file, session.UserID);
    EXPECT_FALSE(financeInfoListGet(january, session.UserID)[slot]);
    EXPECT_FALSE(std::filesystem::exists("xml/" + session.UserID + "/" + file));
    clearStatement(d, reopened);
    EXPECT_EQ(checkStatement(d, reopened).value_or(""), "至少有一条数据！");
  }
  // Deleting a statement that was never saved changes nothing and does not fail.
  EXPECT_NO_THROW(deleteStatement(def("CW002"), newMaterialId(), "", session.UserID));
}

// A statement keeps the period it was begun with when it is saved again in
// a later month (file and index agree); a new one may be begun for another.
TEST(Statements, KeepsItsPeriodWhenSavedAgainLater) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  const StatementDefinition& d = def("CW001");
  GridData g(d.grid);
  type(g, d, kFirst, {{1, "10"}});
  type(g, d, kSecond, {{1, "12"}});
  const Date saved{2025, 1, 31}, later{2025, 2, 3};
  const std::string id = newMaterialId();
  const std::string file =
      saveStatement(d, g, newStatementFields(d, session, saved), id, "0", session, saved);
  StatementFields back;
  GridData reopened(d.grid);
  restoreStatement(d, *readMaterial(file, session.UserID, "02", "CW001"), back, reopened);
  EXPECT_EQ(back.period, (Period{{2024, 12, 1}, {2024, 12, 31}}));
  const std::string again = saveStatement(d, reopened, back, id, "1", session, later);
  const MaterialContent content = *readMaterial(again, session.UserID, "02", "CW001");
  EXPECT_EQ((*content.tables[0].main)["TaxTermBegin"], "2024-12-01");
  EXPECT_EQ((*content.tables[0].main)["TaxTermEnd"], "2024-12-31");
  const InfoList entries = searchIndex(session.UserID, "02", "", "", "CW001", "");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].TaxTermBegin, "2024-12-01");
  EXPECT_EQ(entries[0].DeclareDate, "2025-02-03");

  const StatementFields other =
      newStatementFields(def("CW003"), session, later, Period{{2023, 1, 1}, {2023, 12, 31}});
  EXPECT_EQ(other.periodText, "2023年");
  EXPECT_EQ(other.period.begin, (Date{2023, 1, 1}));
}

TEST(FinanceLists, SlotsOfTheMonth) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  const Date today{2025, 3, 10};
  FinanceSlots slots = financeSlots(today, session.UserID);
  const char* begins[] = {"2025-02-01", "2025-02-01", "2024-01-01"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(slots[i].stored);
    EXPECT_EQ(slots[i].info.TaxStutasCode, "0");
    EXPECT_EQ(slots[i].info.TaxStutasName, "未录入");
    EXPECT_EQ(slots[i].info.TaxTermBegin, begins[i]);
    EXPECT_EQ(slots[i].info.DataClassCode, "02");
    EXPECT_FALSE(slots[i].info.MaterialId.empty());
  }
  EXPECT_EQ(financeLinkCell(slots[0].info),
            "<p align=\"center\"><a href=\"CW001\">资产负债表</a></p>");
  auto rows = financeUploadRows(slots);
  EXPECT_EQ(rows[0].period, "2025年02月");
  EXPECT_EQ(rows[2].period, "2024年") << "the cash-flow statement is of the previous year";
  EXPECT_FALSE(rows[0].choosable);

  // Two balance sheets in the month: the later one is listed; an uploaded one cannot be chosen.
  const StatementDefinition& d = def("CW001");
  GridData g(d.grid);
  type(g, d, kFirst, {{1, "1"}});
  type(g, d, kSecond, {{1, "2"}});
  const StatementFields f = newStatementFields(d, session, today);
  saveStatement(d, g, f, newMaterialId(), "0", session, today);
  const std::string second = newMaterialId();
  saveStatement(d, g, f, second, "0", session, today);
  slots = financeSlots(today, session.UserID);
  ASSERT_TRUE(slots[0].stored);
  EXPECT_EQ(slots[0].info.MaterialId, second);
  rows = financeUploadRows(slots);
  EXPECT_TRUE(rows[0].choosable);
  EXPECT_EQ(rows[0].state, "已录入未上传");
  EXPECT_EQ(financeUploadEntries(slots, {true, true, true}).size(), 1u) << "placeholders never go";
  for (const char* code : {"2", "4", "8"}) {
    slots[0].info.TaxStutasCode = code;
    EXPECT_FALSE(financeUploadRows(slots)[0].choosable) << code;
  }
  slots[0].info.TaxStutasCode = "3";
  EXPECT_TRUE(financeUploadRows(slots)[0].choosable);
}


// A statement of the month before `today`, stored as its form saves it.
std::string storeStatement(const StatementDefinition& d, const Session& session, const Date& today,
                           std::initializer_list<std::tuple<int, int, const char*>> typed) {
  GridData g(d.grid);
  for (auto [line, column, text] : typed) type(g, d, column, {{line, text}});
  return saveStatement(d, g, newStatementFields(d, session, today), newMaterialId(), "0", session, today);
}

Period month(int year, int m) { return currentMonth(Date{year, m, 1}); }

TEST(Statements, ANewBalanceSheetTakesTheYearBeginFromTheStoredOnes) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  const StatementDefinition& d = def("CW001");
  // December 2024: line 1 began the year at 10 and ended it at 12; line 68 feeds line 44.
  const std::string december = storeStatement(d, session, {2025, 1, 10},
      {{1, kFirst, "10"}, {1, kSecond, "12"}, {68, kFirst, "1"}, {68, kSecond, "2"}});
  // January, and March with no balance sheet of 2025 stored yet, begin where December ended.
  for (const Period& next : {month(2025, 1), month(2025, 3)}) {
    const StatementStart start = statementStart(d, session.UserID, next);
    ASSERT_TRUE(start.source);
    EXPECT_EQ(start.source->FileName, december);
    EXPECT_EQ(start.sourceColumn, kSecond);
    EXPECT_FALSE(start.yearToDate);
    EXPECT_EQ(start.note, "年初数取自2024年12月资产负债表 " + december + "的期末数");
    GridData g(d.grid);
    fillYearBegin(d, start, *readMaterial(december, session.UserID, "02", "CW001"), g);
    EXPECT_EQ(SheetRef(g).text(1, kFirst), "12.00");
    EXPECT_EQ(SheetRef(g).text(44, kFirst), "2.00") << "computed lines are recomputed";
    EXPECT_EQ(SheetRef(g).text(1, kSecond), "");
  }
  // Once January 2025 is stored, a later month takes its 年初数, not its 期末数.
  const std::string january = storeStatement(d, session, {2025, 2, 10}, {{1, kFirst, "12"}, {1, kSecond, "15"}});
  const StatementStart start = statementStart(d, session.UserID, month(2025, 3));
  ASSERT_TRUE(start.source);
  EXPECT_EQ(start.source->FileName, january);
  EXPECT_EQ(start.sourceColumn, kFirst);
  GridData g(d.grid);
  fillYearBegin(d, start, *readMaterial(january, session.UserID, "02", "CW001"), g);
  EXPECT_EQ(SheetRef(g).text(1, kFirst), "12.00");
  // With nothing stored before it, a balance sheet starts empty.
  EXPECT_FALSE(statementStart(d, session.UserID, month(2024, 12)).source);
}

TEST(Statements, ANewIncomeStatementRunsItsYearToDate) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  const StatementDefinition& d = def("CW002");
  struct Running {
    std::shared_ptr<YearToDate> ytd;
    std::unique_ptr<GridDefinition> sheet;
  };
  auto running = [&](std::optional<MaterialContent> source) {
    Running r{std::make_shared<YearToDate>(d, source ? &*source : nullptr), nullptr};
    r.sheet = std::make_unique<GridDefinition>(yearToDateSheet(d, r.ytd));
    return r;
  };

  // January: the year to date is the month.
  StatementStart start = statementStart(d, session.UserID, month(2025, 1));
  EXPECT_TRUE(start.yearToDate);
  EXPECT_FALSE(start.source);
  EXPECT_EQ(start.note, "一月份的本年累计数即本月数");
  Running sheet = running(std::nullopt);
  GridData jan(*sheet.sheet);
  sheet.ytd->start(jan);
  type(jan, d, kFirst, {{1, "100"}, {4, "30"}});
  EXPECT_EQ(SheetRef(jan).text(1, kSecond), "100.00");
  EXPECT_EQ(SheetRef(jan).text(5, kSecond), "70.00");
  const std::string janFile =
      saveStatement(d, jan, newStatementFields(d, session, {2025, 2, 10}), newMaterialId(), "0", session, {2025, 2, 10});

  // February: January's year to date plus February's month.
  start = statementStart(d, session.UserID, month(2025, 2));
  ASSERT_TRUE(start.source);
  EXPECT_EQ(start.source->FileName, janFile);
  EXPECT_EQ(start.note, "本年累计数按2025年01月利润及利润分配表 " + janFile + "的本年累计数加本月数计算");
  sheet = running(*readMaterial(janFile, session.UserID, "02", "CW002"));
  GridData feb(*sheet.sheet);
  // The year so far stands before February is typed: line 4 stays January's.
  sheet.ytd->start(feb);
  EXPECT_EQ(SheetRef(feb).text(4, kSecond), "30.00");
  type(feb, d, kFirst, {{1, "50"}, {2, "7"}});
  EXPECT_EQ(SheetRef(feb).text(1, kSecond), "150.00");
  EXPECT_EQ(SheetRef(feb).text(2, kSecond), "7.00") << "a line January left empty";
  EXPECT_EQ(SheetRef(feb).text(5, kSecond), "120.00");
  // The operator's own figure stands until the month changes again.
  type(feb, d, kSecond, {{1, "149"}});  // shown and kept as 149.00
  EXPECT_EQ(SheetRef(feb).text(1, kSecond), "149.00");
  type(feb, d, kFirst, {{1, "60"}});
  EXPECT_EQ(SheetRef(feb).text(1, kSecond), "160.00");
  // Cleared, the same month typed again follows again.
  clearStatement(d, feb);
  type(feb, d, kFirst, {{1, "60"}});
  EXPECT_EQ(SheetRef(feb).text(1, kSecond), "160.00");

  // April without March stored: the year's figure is the operator's to type.
  start = statementStart(d, session.UserID, month(2025, 4));
  EXPECT_FALSE(start.yearToDate);
  EXPECT_FALSE(start.source);
}

}  // namespace
}  // namespace quill
