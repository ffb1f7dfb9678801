// The land appreciation tax return: the nine steps of each project with the
// rules of lines 22, 38 to 40 and 73, the checks of header and lines, and
// line records keyed by grid row.
#include "returns/land_appreciation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/sheet.h"
#include "store/doc_index.h"
#include "store/guid.h"
#include "support/program_folder.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace land_appreciation;

const Date kToday{2026, 12, 11};
// The sheet's calculations need no dictionary data, so one empty set serves every context.
const Dictionaries kNoDictionaries;

// Every typed line of every project at "0", then the case's own lines of one
// project, each edit recomputing the sheet as the form does.
void zeroAll(GridData& g) {
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c : {kProject1, kProject2, kProject3})
      if (g.editable(r, c)) g.setCell(r, c, "0");
  // setCell does not recalculate, so a single recalculate after the loop brings every computed
  // line to 0.00.
  g.recalculate(0, {kNoDictionaries, "SB014"});
}
void typeLines(GridData& g, int column, const std::map<int, const char*>& lines) {
  const RecalcContext ctx{kNoDictionaries, "SB014"};
  // Lines are edited in ascending order because the map is sorted, and each edit recomputes the
  // sheet.
  for (auto [line, text] : lines) g.edit(landAppreciationSheet().lineRow(line), column, text, ctx);
}

TEST(LandAppreciation, NineStepsForEachProject) {
  struct Case {
    const char* what;
    std::map<int, const char*> typed;
    std::map<int, const char*> expected;
  } cases[] = {
      {"money income", {{3, "100"}, {4, "50"}},
       {{2, "150.00"}, {10, "0.00"}, {15, "0.00"}, {1, "150.00"}, {22, "0.00"}, {49, "150.00"}}},
      {"kind and other income", {{11, "10"}, {14, "5"}, {16, "1"}, {21, "2.5"}},
       {{10, "15.00"}, {15, "3.50"}, {1, "18.50"}}},
      {"deductions with B", {{24, "60"}, {27, "40"}, {29, "120"}, {31, "80"}, {43, "7"}, {46, "3"}},
       {{23, "100.00"}, {28, "200.00"}, {47, "60.00"}, {35, "0.00"}, {38, "30.00"}, {39, "30.00"},
        {40, "30.00"}, {42, "10.00"}, {22, "400.00"}, {49, "-400.00"}, {50, "-1.00"}}},
      {"deductions with A", {{24, "100"}, {29, "200"}, {36, "10"}, {37, "5"}, {41, "1"}, {48, "2"}},
       {{35, "15.00"}, {38, "30.00"}, {22, "378.00"}}},
      {"ratio, tax and the amount still due",
       {{3, "250"}, {41, "200"}, {51, "30"}, {52, "0"}, {54, "5"}, {65, "4"}},
       {{22, "200.00"}, {49, "50.00"}, {50, "0.25"}, {53, "15.00"}, {73, "6.00"}}},
      {"quick deduction", {{3, "1000"}, {41, "400"}, {51, "40"}, {52, "5"}},
       {{49, "600.00"}, {50, "1.50"}, {53, "220.00"}, {73, "220.00"}}},
      {"no deductions: no ratio, no failure", {{3, "100"}}, {{22, "0.00"}, {49, "100.00"}, {50, ""}}},
  };
  // Each case runs in project one and in project three on a fresh sheet, to show the columns are
  // calculated alike.
  for (const Case& c : cases)
    for (int column : {kProject1, kProject3}) {
      GridData g(landAppreciationSheet());
      zeroAll(g);
      typeLines(g, column, c.typed);
      SheetRef s(g);
      for (auto [line, text] : c.expected) EXPECT_EQ(s.text(line, column), text) << c.what << " line " << line;
      const int other = column == kProject1 ? kProject3 : kProject1;
      // Edits in one project column leave the other project's totals at 0.00.
      EXPECT_EQ(s.text(1, other), "0.00") << c.what << ": the other project stays";
    }
}

TEST(LandAppreciation, ALineWaitsForNumbersAndARatioOfZeroDeductionsStays) {
  GridData g(landAppreciationSheet());
  typeLines(g, kProject2, {{3, "100"}});
  // A computed line stays blank until every line it draws on holds a number.
  EXPECT_EQ(SheetRef(g).text(2, kProject2), "") << "lines 4 to 9 are still blank";
  zeroAll(g);
  typeLines(g, kProject2, {{3, "250"}, {41, "200"}});
  EXPECT_EQ(SheetRef(g).text(50, kProject2), "0.25");
  typeLines(g, kProject2, {{41, "0"}});
  EXPECT_EQ(SheetRef(g).text(22, kProject2), "0.00");
  EXPECT_EQ(SheetRef(g).text(50, kProject2), "0.25") << "the cell stays as it is";
}

TEST(LandAppreciation, SheetLayout) {
  const GridDefinition& def = landAppreciationSheet();
  GridData g(def);
  // The extra row after the 73 lines is the remark row.
  ASSERT_EQ(g.rowCount(), kLines + 1);
  EXPECT_EQ(def.lineRow(1), 0);
  EXPECT_EQ(def.lineRow(73), 72);
  EXPECT_EQ(g.cell(def.lineRow(3), kGroup), "其中");
  EXPECT_EQ(g.cell(def.lineRow(3), kItem), "现金");
  EXPECT_EQ(g.cell(def.lineRow(38), kItem), "B");
  EXPECT_EQ(g.cell(def.lineRow(58), kName2), "税    额");
  EXPECT_EQ(g.cell(kRemarkRow, kItem), "由纳税人填写本表未尽事宜");
  EXPECT_TRUE(g.editable(kRemarkRow, kItem));
  for (int line : {1, 2, 22, 35, 38, 39, 40, 47, 49, 50, 53, 73})
    EXPECT_FALSE(g.editable(def.lineRow(line), kProject2)) << line;
  for (int line : {3, 36, 41, 51, 55, 56, 64, 72})
    EXPECT_TRUE(g.editable(def.lineRow(line), kProject2)) << line;
  EXPECT_FALSE(g.editable(def.lineRow(56), kName));
}

// The fixture keeps the main sheet and the schedule, and builds a fresh input on each call. Its
// own header comes from the session, and the grids are in sheet, schedule order.
struct Saved {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  GridData sheet{landAppreciationSheet()};
  GridData schedule{landAppreciationSchedule()};
  ReturnInput input() const {
    const OwnHeader& h = landAppreciationHeader();
    ReturnInput in{newMaterialId(), ownDefaultPeriod(kToday), defaultHeaderValues(session), {},
                   {&sheet, &schedule}};
    in.ownHeader = ownBlockCells(h.header, h.values(session));
    in.ownDeclaration = ownBlockCells(h.declaration, {});
    return in;
  }
};

TEST(LandAppreciation, ChecksOfHeaderAndLines) {
  Saved w;
  const ReturnDefinition& def = landAppreciationDefinition();
  zeroAll(w.sheet);
  // Every project gets income 100 and deductions 50, so all lines hold numbers and each ratio is
  // defined.
  for (int c : {kProject1, kProject2, kProject3}) typeLines(w.sheet, c, {{3, "100"}, {41, "50"}});
  struct Case {
    const char* what;
    std::function<void(ReturnInput&, GridData&)> change;
    std::optional<std::string> message;
  } cases[] = {
      {"complete", [](ReturnInput&, GridData&) {}, std::nullopt},
      {"one day", [](ReturnInput& in, GridData&) { in.period.end = in.period.begin; },
       "税款所属期范围不对！"},
      {"no code", [](ReturnInput& in, GridData&) { in.ownHeader[0][1] = ""; }, "纳税人代码不能为空！"},
      {"no name", [](ReturnInput& in, GridData&) { in.ownHeader[0][3] = ""; }, "纳税人名称！"},
      {"no telephone", [](ReturnInput& in, GridData&) { in.ownHeader[1][1] = ""; }, "联系电话！"},
      {"no address", [](ReturnInput& in, GridData&) { in.ownHeader[1][3] = ""; }, "纳税人注册地址！"},
      {"project three empty",
       [](ReturnInput&, GridData& g) { SheetRef(g).set(9, kProject3, ""); },
       "第9行项目三金额必须为金额数量！"},
      {"project one text", [](ReturnInput&, GridData& g) { SheetRef(g).set(72, kProject1, "x"); },
       "第72行项目一金额必须为金额数量！"},
      {"project two line 39", [](ReturnInput&, GridData& g) { SheetRef(g).set(39, kProject2, ""); },
       "第39行项目二金额必须为金额数量！"},
      {"a project without deductions has no ratio",
       [](ReturnInput&, GridData& g) {
         typeLines(g, kProject2, {{41, "0"}});
         SheetRef(g).set(50, kProject2, "");
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case edits its own cell-by-cell copy of the prepared sheet, and grids[0] is pointed at
    // that copy.
    GridData sheet = GridData(landAppreciationSheet());
    for (int r = 0; r < sheet.rowCount(); ++r)
      for (int col = 0; col < kColumns; ++col) sheet.setCell(r, col, w.sheet.cell(r, col));
    ReturnInput in = w.input();
    in.grids[0] = &sheet;
    c.change(in, sheet);
    EXPECT_EQ(checkReturn(def, in, kToday), c.message) << c.what;
  }
}

TEST(LandAppreciation, RecordsKeyedByRowAndRestored) {
  Saved w;
  const ReturnDefinition& def = landAppreciationDefinition();
  zeroAll(w.sheet);
  typeLines(w.sheet, kProject1, {{3, "250"}, {41, "200"}, {51, "30"}, {65, "4"}});
  typeLines(w.sheet, kProject3, {{3, "1000"}, {41, "400"}, {51, "40"}, {52, "5"}});
  w.sheet.setCell(kRemarkRow, kItem, "两个项目");
  w.schedule.setCell(0, kScheduleProject1, "沪房2026-01");
  w.schedule.setCell(6, kScheduleProject3, "2026-11-30");
  ReturnInput in = w.input();
  in.ownDeclaration[2][3] = "021-5555";
  in.fillDate = Date{2026, 12, 10};
  ASSERT_EQ(checkReturn(def, in, kToday), std::nullopt);
  const std::string file = saveReturn(def, in, w.session, kToday);

  const InfoList entries = searchIndex(w.session.UserID, "01", "", "", "SB014", "");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].TaxFinal, "231.00") << "line 73 over the projects: 11 + 0 + 220";
  EXPECT_EQ(entries[0].MaterialTypeName, "土地增值税纳税申报表");
  EXPECT_EQ(entries[0].DeclareDate, "2026-12-11");
  const MaterialContent content = *readMaterial(file, w.session.UserID, "01", "SB014");
  const Record& main = *content.tables[0].main;
  // The main record takes the fill date, while the index entry keeps today as its declare date.
  EXPECT_EQ(main["DeclareDate"], "2026-12-10") << "the fill date";
  EXPECT_EQ(main["Remark"], "两个项目");
  EXPECT_EQ(main["Authorize_3"], "021-5555");
  EXPECT_EQ(main["Tel"], w.session.dictionaries.TaxpayerBasicInfoList.first()->RegSiteTel);
  EXPECT_EQ(main["BankAccount"], w.session.dictionaries.BankInfoList.first()->BankAccount);
  const Rows& lines = content.tables[0].details[0];
  ASSERT_EQ(lines.size(), 73u);
  EXPECT_EQ(lines.front()["Line"], "2");
  EXPECT_EQ(lines.back()["Line"], "74");
  EXPECT_EQ(lines[49].values(), (std::vector<std::string>{"51", "0.25", "", "1.50"}))
      << "line 50 in row 51; project two has no deductions, so no ratio";
  EXPECT_EQ(lines[37].values(), (std::vector<std::string>{"39", "0.00", "0.00", "0.00"}));
  // The schedule is the second detail table: seven rows, each filed as its Line value followed by
  // the three project cells.
  const Rows& schedule = content.tables[0].details[1];
  ASSERT_EQ(schedule.size(), 7u);
  EXPECT_EQ(schedule[0].values(), (std::vector<std::string>{"2", "沪房2026-01", "", ""}));
  EXPECT_EQ(schedule[6]["Line"], "8");

  GridData sheet(landAppreciationSheet()), sched(landAppreciationSchedule());
  std::vector<GridData*> grids{&sheet, &sched};
  Period period;
  HeaderValues header;
  HeaderCells declaration;
  OwnCells own;
  restoreReturn(def, content, period, header, declaration, grids, &own);
  EXPECT_EQ(period.end, (Date{2026, 12, 31}));
  EXPECT_EQ(own.header, in.ownHeader);
  EXPECT_EQ(own.declaration, in.ownDeclaration);
  // The typed sheet's amounts are normalised to two places before the comparison with the restored
  // sheet.
  w.sheet.normaliseMoney();  // the figures as the form showed them
  for (int r = 0; r < sheet.rowCount(); ++r)
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(sheet.cell(r, c), w.sheet.cell(r, c)) << r << "," << c;
  for (int r = 0; r < sched.rowCount(); ++r)
    for (int c = 0; c < kScheduleColumns; ++c) EXPECT_EQ(sched.cell(r, c), w.schedule.cell(r, c));
}

TEST(LandAppreciation, InstructionsIndentPointsAndContinuations) {
  const std::string& text = landAppreciationInstructions();
  // The text opens with its heading and a blank line, and each numbered point is indented by 12
  // spaces.
  EXPECT_EQ(text.rfind("填报说明：（包括主、附表）\n\n" + std::string(12, ' ') + "1、", 0), 0u);
  // A continuation paragraph is indented by 15 spaces, 3 more than a numbered point.
  EXPECT_NE(text.find("\n\n" + std::string(15, ' ') + "个人， 进行纳税申报时填报。"), std::string::npos);
  EXPECT_NE(text.find("\n\n" + std::string(12, ' ') + "11、本表一式三份"), std::string::npos);
}

}  // namespace
}  // namespace quill
