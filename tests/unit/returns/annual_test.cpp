// The enterprise income tax annual return: the computed lines of the main
// return and the schedules, the checks before a save, and the eleven tables
// saved and read back.
#include "returns/annual.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/sheet.h"
#include "store/doc_index.h"
#include "store/earlier_materials.h"
#include "store/guid.h"
#include "support/program_folder.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace annual;
using mainsheet::kAmount;
using mainsheet::kLabel2;

// The grids of one return, made as the window makes them.
struct Grids {
  // One GridData per Grid value in enum order, so operator[] indexes by the enum. view and edit
  // hand the same order to the check, save, restore and carry calls.
  std::vector<std::unique_ptr<GridData>> data;
  Grids() {
    for (int g = 0; g < kGridCount; ++g)
      data.push_back(std::make_unique<GridData>(gridDefinition(static_cast<Grid>(g))));
  }
  GridData& operator[](Grid g) { return *data[static_cast<size_t>(g)]; }
  std::vector<const GridData*> view() const {
    std::vector<const GridData*> out;
    for (const auto& g : data) out.push_back(g.get());
    return out;
  }
  std::vector<GridData*> edit() {
    std::vector<GridData*> out;
    for (const auto& g : data) out.push_back(g.get());
    return out;
  }
};

const Dictionaries& noDictionaries() {
  // An empty function-local static, so edits recompute without any lookup data and the reference
  // stays valid for the whole run.
  static const Dictionaries d;
  return d;
}

// An operator's edit of a line's cell, recomputing as the window does.
void typeLine(GridData& g, int line, int column, const std::string& text) {
  // lineRow maps a printed line number to a grid row and gives a negative row when there is no
  // such line. A failed ASSERT returns only from this helper, so the test goes on.
  const int row = g.definition().lineRow(line);
  ASSERT_GE(row, 0) << line;
  // Each edit passes the dictionaries and the material type SB016, and the dependent lines are
  // recomputed as part of it.
  g.edit(row, column, text, {noDictionaries(), "SB016"});
}
void typeCell(GridData& g, int row, int column, const std::string& text) {
  g.edit(row, column, text, {noDictionaries(), "SB016"});
}

std::vector<int> linesOf(int first, int last) {
  std::vector<int> out;
  for (int n = first; n <= last; ++n) out.push_back(n);
  return out;
}

// Every entered line of a sheet's column set to a text, in line order.
void fillEntered(GridData& g, int column, const std::string& text) {
  const GridDefinition& def = g.definition();
  // Only rows with a positive line number that list the column among their entered columns are
  // typed, so computed lines and rows without a positive line number keep their own cells.
  for (size_t r = 0; r < def.lines.size(); ++r) {
    const auto& e = def.lines[r].entered;
    if (def.lines[r].number > 0 && std::find(e.begin(), e.end(), column) != e.end())
      typeCell(g, static_cast<int>(r), column, text);
  }
}

// Typed pairs are applied in order, with a recompute after each, and expected cells are read only
// after the last one.
struct LineCase {
  const char* name;
  Grid grid;
  int column;
  bool zeroFirst;                          // every entered line typed 0 first
  std::vector<std::pair<int, std::string>> typed;    // in typing order
  std::vector<std::pair<int, std::string>> expected;
};

TEST(Annual, ComputedLinesOfEachTable) {
  auto each = [](std::vector<int> lines, const char* text) {
    std::vector<std::pair<int, std::string>> out;
    for (int n : lines) out.push_back({n, text});
    return out;
  };
  // Concatenates in order, so the joined lines are typed in that order.
  auto join = [](std::vector<std::pair<int, std::string>> a, std::vector<std::pair<int, std::string>> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<LineCase> cases = {
      {"main: net revenue", kMain, kAmount, false, {{1, "1000"}, {2, "100"}, {3, "50"}}, {{4, "850.00"}}},
      {"main: one pass from line 1 down to line 83", kMain, kAmount, true,
       {{1, "1000"}, {75, "33"}},
       {{4, "1000.00"}, {14, "1000.00"}, {17, "0.00"}, {43, "1000.00"}, {44, "0.00"}, {61, "0.00"},
        {64, "1000.00"}, {66, "0.00"}, {74, "1000.00"}, {76, "330.00"}, {83, "330.00"}}},
      {"main: every step with its own figure", kMain, kAmount, true,
       {{1, "1000"}, {6, "10"}, {13, "5"}, {15, "300"}, {16, "20"}, {18, "100"}, {42, "15"},
        {45, "7"}, {60, "3"}, {62, "4"}, {63, "1"}, {65, "50"}, {67, "6"}, {73, "4"},
        {75, "15"}, {77, "2"}, {82, "3"}},
       {{4, "1000.00"}, {14, "1015.00"}, {17, "115.00"}, {43, "580.00"}, {44, "10.00"}, {61, "5.00"},
        {64, "585.00"}, {66, "10.00"}, {74, "525.00"}, {76, "78.75"}, {83, "73.75"}}},
      {"main: an empty line among 6 to 13 blocks line 14 and what follows", kMain, kAmount, false,
       join(each(linesOf(1, 3), "1"), join(each(linesOf(6, 12), "0"), each(linesOf(15, 42), "0"))),
       {{4, "-1.00"}, {14, ""}, {17, "0.00"}, {43, ""}}},
      {"table 2: both subtotals and the total", kRevenue, revenue::kAmount, false,
       join(each(linesOf(2, 10), "100"), each(linesOf(12, 18), "10")),
       {{1, "900.00"}, {11, "70.00"}, {19, "970.00"}}},
      {"table 2: an empty line keeps its subtotal and the total", kRevenue, revenue::kAmount, false,
       join(each(linesOf(2, 10), "100"), each({12, 14, 15, 16, 17, 18}, "10")),
       {{1, "900.00"}, {11, ""}, {19, ""}}},
      {"table 3: the total wages", kWages, wages::kPayable, false,
       {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7.5"}}, {{8, "28.50"}}},
      {"table 3: one line missing", kWages, wages::kPayable, false,
       {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}}, {{8, ""}}},
      {"table 5: materials after the same edit", kCost, cost::kAmount, false,
       join(each(linesOf(21, 25), "0"),
            {{12, "0"}, {13, "0"}, {15, "10"}, {16, "20"}, {17, "5"}, {18, "0"}, {19, "0"}}),
       {{14, "25.00"}, {20, "0.00"}, {11, "25.00"}}},
      {"table 5: every section up to line 80", kCost, cost::kAmount, true,
       {{2, "100"}, {3, "20"}, {7, "8"}, {16, "6"}, {22, "2"}, {27, "50"}, {31, "5"}, {34, "10"},
        {39, "1"}, {40, "2"}, {44, "7"}, {50, "3"}, {52, "999"}, {57, "1"}, {58, "2"}, {61, "3"},
        {64, "4"}, {69, "1"}, {73, "2"}},
       {{14, "6.00"}, {20, "2.00"}, {11, "8.00"}, {6, "16.00"}, {1, "96.00"}, {26, "45.00"},
        {33, "9.00"}, {32, "11.00"}, {43, "7.00"}, {42, "9.00"}, {41, "11.00"}, {60, "3.00"},
        {59, "7.00"}, {80, "173.00"}, {52, "999.00"}}},
      {"table 10: the total of this year's make-up", kLosses, losses::kThisYear, false,
       {{1, "100"}, {3, "50.5"}}, {{6, "150.50"}}},
      {"table 11: the total adds subtotals and their items alike", kTaxes, taxes::kDue, false,
       {{1, "100"}, {2, "60"}, {3, "40"}, {22, "5"}}, {{24, "205.00"}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    GridData g(gridDefinition(c.grid));
    if (c.zeroFirst) fillEntered(g, c.column, "0");
    for (const auto& [line, text] : c.typed) {
      // The main rate line is picked from a list rather than typed freely, so the case asserts
      // that its cell has a pick source before typing it.
      if (line == kRateLine && c.grid == kMain) {
        const int row = g.definition().lineRow(line);
        ASSERT_TRUE(g.pickSource(row, kAmount) != nullptr) << "the rate is chosen from a list";
      }
      typeLine(g, line, c.column, text);
    }
    for (const auto& [line, text] : c.expected)
      EXPECT_EQ(g.cell(g.definition().lineRow(line), c.column), text) << "line " << line;
  }
}

TEST(Annual, WhatTheOperatorMayEdit) {
  const GridData main(gridDefinition(kMain));
  const GridDefinition& def = main.definition();
  // Computed lines refuse edits, while entered ones such as 1, 5, 42 and 82 accept them.
  for (int line : {4, 14, 17, 43, 44, 61, 64, 66, 74, 76, 83})
    EXPECT_FALSE(main.editable(def.lineRow(line), kAmount)) << line;
  for (int line : {1, 5, 42, 82}) EXPECT_TRUE(main.editable(def.lineRow(line), kAmount)) << line;
  EXPECT_FALSE(main.amountCell(def.lineRow(kRateLine), kAmount));
  // Signature rows are addressed by signatureRow, and some of their cells are date cells.
  EXPECT_TRUE(main.dateCell(signatureRow(87), kLabel2)) << "Taxpayer_3";
  EXPECT_TRUE(main.dateCell(signatureRow(85), kAmount)) << "Agent_2";
  EXPECT_FALSE(main.editable(signatureRow(90), kLabel2)) << "the tax office fills its cells";
  EXPECT_TRUE(main.editable(signatureRow(93), kAmount));
  // 93 rows: the 83 numbered lines and ten signature rows.
  EXPECT_EQ(def.lines.size(), 93u) << "83 lines and the signature area";

  const GridData cost(gridDefinition(kCost));
  EXPECT_TRUE(cost.editable(cost.definition().lineRow(52), cost::kAmount)) << "line 52 is entered";
  EXPECT_FALSE(cost.editable(cost.definition().lineRow(80), cost::kAmount));

  const GridData wagesGrid(gridDefinition(kWages));
  EXPECT_TRUE(wagesGrid.editable(3, wages::kEducation)) << "line 4";
  EXPECT_FALSE(wagesGrid.editable(0, wages::kEducation));
  EXPECT_EQ(wagesGrid.cell(0, wages::kEducation), "——");
  EXPECT_EQ(wagesGrid.cell(7, wages::kWelfare), "——");
}

// A main return that passes every check.
void validMain(GridData& g) {
  fillEntered(g, kAmount, "0");
  typeLine(g, 1, kAmount, "1000");
  typeLine(g, kRateLine, kAmount, "33");
  typeCell(g, signatureRow(84), kLabel2, "张三");
  typeCell(g, signatureRow(87), kLabel2, "2026-01-20");
  typeCell(g, signatureRow(85), kAmount, "2026-01-20");
  typeCell(g, signatureRow(86), kAmount, "李四");
  typeCell(g, signatureRow(87), kAmount, "ZH-001");
  typeCell(g, signatureRow(88), kAmount, "021-12345678");
}

TEST(Annual, ChecksBeforeASave) {
  // The same length in characters; eleven is refused and ten fits, so the limit counts characters
  // and not bytes.
  const std::string eleven = "十一个汉字十一个汉字十", ten = "十个汉字十个汉字十个";
  struct Case {
    const char* name;
    std::function<void(Grids&)> change;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"valid", [](Grids&) {}, std::nullopt},
      {"ten characters fit", [&](Grids& g) { typeCell(g[kMain], signatureRow(84), kLabel2, ten); }, std::nullopt},
      {"taxpayer signature", [&](Grids& g) { typeCell(g[kMain], signatureRow(84), kLabel2, eleven); },
       "纳税人代表签章字符过长！"},
      {"taxpayer seal", [&](Grids& g) { typeCell(g[kMain], signatureRow(86), kLabel2, eleven); },
       "纳税人单位公章字符过长！"},
      {"taxpayer date", [](Grids& g) { typeCell(g[kMain], signatureRow(87), kLabel2, ""); }, "日期不能为空！"},
      {"agent seal", [&](Grids& g) { typeCell(g[kMain], signatureRow(84), kAmount, eleven); },
       "代理申报中介机构签章字符过长！"},
      {"agent date", [](Grids& g) { typeCell(g[kMain], signatureRow(85), kAmount, " "); }, "日期不能为空！"},
      {"agent", [](Grids& g) { typeCell(g[kMain], signatureRow(86), kAmount, ""); }, "经办人不能为空！"},
      {"agent too long", [](Grids& g) { typeCell(g[kMain], signatureRow(86), kAmount, "abcdefghijklmnopqrstu"); },
       "经办人字符过长！"},
      {"agent licence", [](Grids& g) { typeCell(g[kMain], signatureRow(87), kAmount, ""); },
       "经办人执业证件号码不能为空！"},
      {"agent telephone", [](Grids& g) { typeCell(g[kMain], signatureRow(88), kAmount, ""); },
       "经办人联系电话不能为空！"},
      {"not a number", [](Grids& g) { typeLine(g[kMain], 7, kAmount, "七"); }, "第7行金额必须为金额数量！"},
      {"a loss year is refused as it stands", [](Grids& g) { typeLine(g[kMain], 15, kAmount, "5000"); },
       "第43行金额必须大于等于零！"},
      {"the rate line is not checked", [](Grids& g) { typeLine(g[kMain], kRateLine, kAmount, ""); },
       std::nullopt},
      {"an asset row without a class",
       [](Grids& g) { typeCell(g[kDepreciation], 0, depreciation::kLastValue, "100"); },
       "资产折旧、摊销明细表第1行请选择资产类别！"},
      {"an asset row left at the prompt",
       [](Grids& g) {
         // Row 2 carries a value but only the prompt text as its class, which counts as no class.
         typeCell(g[kDepreciation], 0, depreciation::kClass, "一、固定资产");
         g[kDepreciation].appendRow();
         typeCell(g[kDepreciation], 1, depreciation::kClass, "----请选择----");
         typeCell(g[kDepreciation], 1, depreciation::kDeductible, "5");
       },
       "资产折旧、摊销明细表第2行请选择资产类别！"},
      {"a prompt row with nothing else is no row",
       [](Grids& g) { typeCell(g[kDepreciation], 0, depreciation::kClass, "----请选择----"); }, std::nullopt},
      {"an advertising row without a class",
       [](Grids& g) {
         // The second advertising row has a publisher but no class, so it is refused.
         typeCell(g[kAdvertising], 0, advertising::kClass, "四、其他");
         g[kAdvertising].appendRow();
         typeCell(g[kAdvertising], 1, advertising::kPublisher, "某报社");
       },
       "广告支出明细表第2行请选择项目！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh grids per case, so no change leaks into the next one.
    Grids g;
    validMain(g[kMain]);
    c.change(g);
    // Material id, period, tax code, an empty taxpayer and the grids in enum order.
    const AnnualInput in{"id", {{2025, 1, 1}, {2025, 12, 31}}, "T1", {}, g.view()};
    EXPECT_EQ(checkAnnual(in), c.message);
  }
}

TEST(Annual, SavesElevenTablesAndReadsThemBack) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  // Saved as the declare date of the material.
  const Date today{2026, 3, 10};
  Grids g;
  validMain(g[kMain]);
  typeCell(g[kMain], signatureRow(93), kAmount, "某税务所");
  typeLine(g[kRevenue], 2, revenue::kAmount, "500");
  typeCell(g[kRevenue], 19, revenue::kLabel, "附注文字");
  typeLine(g[kWages], 4, wages::kEducation, "12");
  typeCell(g[kWages], 11, wages::kWelfare, "35");
  typeCell(g[kShortInvestment], 0, investment::kKind, "股票");
  typeCell(g[kShortInvestment], 0, investment::kPlace, "上海");
  typeCell(g[kShortInvestment], 0, investment::kGain, "80");
  typeCell(g[kDebtInvestment], 0, investment::kIncome, "9");
  typeLine(g[kCost], 52, cost::kAmount, "44");
  typeCell(g[kCost], 80, cost::kLabel, "成本附注");
  // Entered as intangible first, then fixed: stored by class, read back fixed first.
  typeCell(g[kDepreciation], 0, depreciation::kClass, "二、无形资产");
  typeCell(g[kDepreciation], 0, depreciation::kYearDepreciation, "30");
  g[kDepreciation].appendRow();
  typeCell(g[kDepreciation], 1, depreciation::kClass, "一、固定资产");
  typeCell(g[kDepreciation], 1, depreciation::kLastValue, "1000");
  typeCell(g[kBadDebtValues], 4, baddebt::kValue2, "6");
  typeCell(g[kBadDebtIncurred], 0, baddebt::kDue, "2025-06-30");
  typeCell(g[kBadDebtCollected], 0, baddebt::kAmount, "15");
  typeCell(g[kAdvertising], 0, advertising::kClass, "三、广告礼品");
  typeCell(g[kAdvertising], 0, advertising::kSpent, "70");
  typeCell(g[kAdvertisingNotes], 2, notes::kValue, "同意");
  typeCell(g[kDonations], 0, donation::kAmount, "100");
  g[kDonations].appendRow();
  typeCell(g[kDonations], 1, donation::kUse, "救灾");
  typeCell(g[kDonations], 1, donation::kAmount, "20.5");
  typeCell(g[kDonationNotes], 4, notes::kValue, "已审");
  typeLine(g[kLosses], 1, losses::kYear, "2021");
  typeLine(g[kLosses], 1, losses::kThisYear, "40");
  typeCell(g[kLossNote], 0, losses::kNoteValue, "无");
  typeLine(g[kTaxes], 22, taxes::kLabel, "其他税费");
  typeLine(g[kTaxes], 22, taxes::kPaid, "3");

  AnnualInput in{newMaterialId(), {{2025, 1, 1}, {2025, 12, 31}}, session.TaxRegCode,
                 defaultTaxpayer(session), g.view()};
  ASSERT_EQ(checkAnnual(in), std::nullopt);
  // saveAnnual returns the file name that the index entry and readMaterial use.
  const std::string file = saveAnnual(in, session, today);

  RSimpleInfo entry;
  // The entry is picked out by material id among the SB016 entries of the class 01 index.
  for (const RSimpleInfo& e : searchIndex(session.UserID, "01", "", "", "SB016", ""))
    if (e.MaterialId == in.materialId) entry = e;
  EXPECT_EQ(entry.TaxFinal, "330.00");
  EXPECT_EQ(entry.TaxStutasCode, "1");
  EXPECT_EQ(entry.TaxTermBegin, "2025-01-01");

  const MaterialContent content = *readMaterial(file, session.UserID, "01", "SB016");
  ASSERT_EQ(content.tables.size(), 11u);
  const Record& main = *content.tables[0].main;
  EXPECT_EQ(main["DeclareDate"], "2026-03-10");
  EXPECT_EQ(main["Taxpayer_1"], "张三");
  EXPECT_EQ(main["TaxOrg_5"], "某税务所");
  EXPECT_EQ(main["TaxpayerName"], in.taxpayer.name);
  const Rows& lines = content.tables[0].details[0];
  ASSERT_EQ(lines.size(), 83u);
  EXPECT_EQ(lines[74]["Line"], "75");
  // Typed as 33, stored as 0.33.
  EXPECT_EQ(lines[74]["Money"], "0.33") << "the rate is stored as a fraction";
  EXPECT_EQ(content.tables[3].details[0].at(0)["Item_12"], "股票") << "the asset kind";
  EXPECT_TRUE(content.tables[3].details[1].empty());
  // The depreciation table has three detail lists. The fixed asset row sits alone in the first and
  // the intangible row, with 30 in Item_7, in the second.
  ASSERT_EQ(content.tables[5].details.size(), 3u);
  EXPECT_EQ(content.tables[5].details[0].size(), 1u);
  EXPECT_EQ(content.tables[5].details[1].at(0)["Item_7"], "30.00");
  EXPECT_EQ(content.tables[7].details[2].at(0)["Item_0"], "2");
  EXPECT_EQ(content.tables[8].details[0].size(), 2u);
  EXPECT_EQ(content.tables[9].details[0].size(), 5u);
  EXPECT_EQ(content.tables[10].details[0].size(), 24u);
  EXPECT_EQ(content.tables[10].details[0].at(21)["Item_0"], "其他税费");
  EXPECT_EQ(content.tables[10].details[0].at(0)["Item_0"], "") << "fixed labels are not stored";

  Grids back;
  Period period;
  std::string code;
  Taxpayer taxpayer;
  auto grids = back.edit();
  // Period, code and taxpayer are filled through the reference parameters, and the grids through
  // their pointers.
  restoreAnnual(content, period, code, taxpayer, grids);
  EXPECT_EQ(period, in.period);
  EXPECT_EQ(code, session.TaxRegCode);
  EXPECT_EQ(taxpayer.account, in.taxpayer.account);
  for (int k = 0; k < kGridCount; ++k) {
    const Grid grid = static_cast<Grid>(k);
    // Depreciation rows come back in class order, so they are checked apart from the other grids.
    if (grid == kDepreciation) continue;  // regrouped by class, below
    ASSERT_EQ(back[grid].rowCount(), g[grid].rowCount()) << gridDefinition(grid).name;
    for (int r = 0; r < g[grid].rowCount(); ++r)
      for (size_t c = 0; c < gridDefinition(grid).columns.size(); ++c)
        EXPECT_EQ(back[grid].cell(r, static_cast<int>(c)), g[grid].cell(r, static_cast<int>(c)))
            << gridDefinition(grid).name << " " << r << "," << c;
  }
  // The footer sums the two donations: 100 + 20.5 = 120.50.
  EXPECT_EQ(back[kDonations].footer()[donation::kAmount], "120.50");
  GridData& assets = back[kDepreciation];
  ASSERT_EQ(assets.rowCount(), 2);
  EXPECT_EQ(assets.cell(0, depreciation::kClass), "一、固定资产");
  EXPECT_EQ(assets.cell(0, depreciation::kLastValue), "1000.00");
  // Fixed assets come back first whatever the typing order. The line and class numbers count
  // within the read-back rows, so the intangible row is number 1 of its class.
  EXPECT_EQ(assets.cell(0, depreciation::kLine), "1");
  EXPECT_EQ(assets.cell(1, depreciation::kClass), "二、无形资产");
  EXPECT_EQ(assets.cell(1, depreciation::kClassNumber), "1");
}

TEST(Annual, OlderFilesReadAsTheLayoutGivesThem) {
  // A row filed under no class number reads into the first class; a missing
  // table leaves its grids as they are; an asset row without a kind stays so.
  const MaterialLayout& layout = *materialLayout("01", "SB016");
  MaterialContent content = emptyContent(layout);
  Record asset(recordLayout("RSB016_Table6_Detail_1"));
  // This record carries no class; its field 1 comes back as the last value 7.00, in the first
  // class.
  asset.at(0) = "0.5";
  asset.at(1) = "7";
  content.tables[5].details[0].push_back(asset);
  Record invest(recordLayout("RSB016_Table4_Detail_1"));
  invest.at(0) = "北京";
  content.tables[3].details[0].push_back(invest);
  // Drops tables 6 to 10 from the content, so their grids keep what a new grid holds, such as the
  // first fixed tax label.
  content.tables.resize(6);
  Grids g;
  // Preset period, which stays as it is because the content holds none.
  Period period{{2025, 1, 1}, {2025, 12, 31}};
  std::string code;
  Taxpayer taxpayer;
  auto grids = g.edit();
  restoreAnnual(content, period, code, taxpayer, grids);
  EXPECT_EQ(period, (Period{{2025, 1, 1}, {2025, 12, 31}})) << "no period in the file";
  EXPECT_EQ(g[kDepreciation].cell(0, depreciation::kClass), "一、固定资产");
  EXPECT_EQ(g[kDepreciation].cell(0, depreciation::kLastValue), "7.00");
  EXPECT_EQ(g[kShortInvestment].cell(0, investment::kPlace), "北京");
  EXPECT_EQ(g[kShortInvestment].cell(0, investment::kKind), "");
  EXPECT_EQ(g[kTaxes].cell(0, taxes::kLabel), "一、销售税金及附加小计");
}


TEST(Annual, ANewReturnOpensWithLastYearsClosingFigures) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  auto store = [&](int year, const char* unpaid) {
    Grids g;
    validMain(g[kMain]);
    typeLine(g[kTaxes], 1, taxes::kDue, "100");
    typeLine(g[kTaxes], 1, taxes::kUnpaid, unpaid);
    typeLine(g[kTaxes], 22, taxes::kLabel, "其他税费");
    typeLine(g[kTaxes], 22, taxes::kUnpaid, "-2");
    typeLine(g[kTaxes], 3, taxes::kPaid, "7");  // paid in full: nothing left open
    const AnnualInput in{newMaterialId(), {{year, 1, 1}, {year, 12, 31}}, session.TaxRegCode,
                         defaultTaxpayer(session), g.view()};
    return saveAnnual(in, session, {year + 1, 3, 10});
  };
  store(2023, "9");
  // Two years are stored, and the 2025 return must take the 2024 one.
  const std::string file = store(2024, "5");

  const Period next{{2025, 1, 1}, {2025, 12, 31}};
  const auto from = lastYearsAnnual(earlierMaterials(session.UserID, "01", "SB016", next.begin), next);
  ASSERT_TRUE(from);
  EXPECT_EQ(from->FileName, file);
  EXPECT_EQ(priorYearNote(*from), "上年数取自上年（2024年）的申报表 " + file);
  Grids g;
  auto grids = g.edit();
  // Carrying fills only the last-year column of the new grids and returns 3 for this file.
  EXPECT_EQ(carryAnnual(*readMaterial(file, session.UserID, "01", "SB016"), next, noDictionaries(), grids), 3);
  const SheetRef t(g[kTaxes]);
  // Last year's unpaid amounts become this year's opening figures; the negative one is kept. The
  // total line follows: 5 − 2 = 3.00.
  EXPECT_EQ(t.text(1, taxes::kLastYear), "5.00");
  EXPECT_EQ(t.text(22, taxes::kLastYear), "-2.00");
  EXPECT_EQ(t.text(22, taxes::kLabel), "其他税费");
  EXPECT_EQ(t.text(3, taxes::kLastYear), "");
  EXPECT_EQ(t.text(24, taxes::kLastYear), "3.00") << "the total follows";
  // This year's own figures start empty.
  EXPECT_EQ(t.text(1, taxes::kDue), "");
  EXPECT_EQ(t.text(1, taxes::kUnpaid), "");
  EXPECT_EQ(SheetRef(g[kMain]).text(1, kAmount), "");
  // Without last year's return nothing is taken.
  EXPECT_FALSE(lastYearsAnnual(earlierMaterials(session.UserID, "01", "SB016", Date{2027, 1, 1}),
                               {{2027, 1, 1}, {2027, 12, 31}}));
}

}  // namespace
}  // namespace quill
