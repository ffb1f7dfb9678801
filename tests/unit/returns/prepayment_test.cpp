// The enterprise income tax prepayment return: the sheet's computed lines for
// both columns, the rate of the income item, its checks, line records.
#include "returns/prepayment.h"

#include <gtest/gtest.h>

#include "engine/sheet.h"
#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace prepayment;

Dictionaries rates() {
  Dictionaries d;
  d.TaxItemList.records = {{"0401", "企业所得税", "04"}};
  d.ArticleItemList.records = {{"040101", "一般企业", "0401", "0.33", "1", ""},
                               {"040109", "小型企业", "0401", "0.165", "1", ""},
                               {"040199", "无税率", "0401", "", "9", ""}};
  return d;
}

// Types the lines of one column as an operator would, each edit recomputing the sheet.
void typeLines(GridData& g, int column, const Dictionaries& d,
               std::initializer_list<std::pair<int, const char*>> lines) {
  // Each pair is a printed line number, which lineRow maps to its sheet row, not a grid row. Pairs
  // are applied in the order given, so a later pair for the same line wins.
  const RecalcContext ctx{d, "SB005"};
  for (auto [line, text] : lines) g.edit(prepaymentSheet().lineRow(line), column, text, ctx);
}

TEST(Prepayment, ComputedLinesForThePeriodAndTheYear) {
  const Dictionaries d = rates();
  GridData g(prepaymentSheet());
  typeLines(g, kCurrent, d, {{1, "040101"}});
  for (int column : {kCurrent, kCumulative}) {
    typeLines(g, column, d, {{2, "1000"}, {3, "400"}, {5, "0"}, {6, "0"}, {10, "0"}, {11, "100"}});
    SheetRef s(g);
    EXPECT_EQ(s.text(4, column), "600.00");
    EXPECT_EQ(s.text(7, column), "600.00");
    EXPECT_EQ(s.text(8, column), "33");
    EXPECT_EQ(s.text(9, column), "198.00");
    EXPECT_EQ(s.text(12, column), "98.00");
  }
  EXPECT_EQ(prepaymentDefinition().taxFinal({&g}), "98.00");
  // A rate that is no whole number still gives the tax.
  typeLines(g, kCurrent, d, {{1, "040109"}});
  EXPECT_EQ(SheetRef(g).text(8, kCurrent), "16.5");
  EXPECT_EQ(SheetRef(g).text(9, kCurrent), "99.00");
  EXPECT_EQ(SheetRef(g).text(12, kCurrent), "-1.00") << "a refund";
  // An item without a rate leaves no tax of the earlier one.
  typeLines(g, kCurrent, d, {{1, "040199"}});
  EXPECT_EQ(SheetRef(g).text(8, kCurrent), "");
  EXPECT_EQ(SheetRef(g).text(9, kCurrent), "");
  EXPECT_EQ(SheetRef(g).text(12, kCurrent), "");
}

TEST(Prepayment, SheetCellsAndChecks) {
  const Dictionaries d = rates();
  GridData g(prepaymentSheet());
  // Rows are looked up from line numbers rather than written in as row indexes, so these checks
  // follow the sheet's layout.
  const int line4 = prepaymentSheet().lineRow(4), line2 = prepaymentSheet().lineRow(2);
  EXPECT_TRUE(g.editable(line2, kCurrent));
  EXPECT_FALSE(g.editable(line4, kCurrent));
  // The label column of a line is fixed, while the note row's second label column takes text.
  EXPECT_FALSE(g.editable(line2, kLabel));
  EXPECT_TRUE(g.editable(kNoteRow, kLabel2));
  EXPECT_TRUE(g.pickSource(0, kCurrent) != nullptr);
  EXPECT_FALSE(g.amountCell(prepaymentSheet().lineRow(8), kCurrent));
  EXPECT_EQ(g.cell(line4, kLabel), "三、利润总额");
  EXPECT_EQ(g.cell(line4, kLine), "4");
  EXPECT_FALSE(g.deleteRow(0)) << "a sheet keeps its lines";

  const ReturnDefinition& def = prepaymentDefinition();
  const Date today{2026, 12, 11};
  const auto check = [&] {
    const ReturnInput input{"id", defaultPeriod(def.header, today), {}, {}, {&g}};
    return checkReturn(def, input, today);
  };
  // Messages come one at a time in rule order. With nothing typed, the missing income item is
  // reported before any amount.
  EXPECT_EQ(check(), "所得项目不能为空！");
  typeLines(g, kCurrent, d, {{1, "040101"}});
  EXPECT_EQ(check(), "第2行本期数必须为金额！");
  for (int column : {kCurrent, kCumulative})
    typeLines(g, column, d, {{2, "1000"}, {3, "400"}, {5, "0"}, {6, "0"}, {10, "0"}, {11, "0"}});
  // With every input line typed in both columns, the return passes.
  EXPECT_EQ(check(), std::nullopt);
  typeLines(g, kCurrent, d, {{3, "-400"}});
  EXPECT_EQ(check(), "第3行本期数必须大于等于零！");
  typeLines(g, kCurrent, d, {{3, "400"}, {3, "2000"}});
  EXPECT_EQ(check(), "第4行本期数必须大于等于零！") << "a loss is refused as it stands";
  typeLines(g, kCurrent, d, {{3, "400"}});
  typeLines(g, kCumulative, d, {{10, "x"}});
  EXPECT_EQ(check(), "第10行累计数必须为金额！");
}

TEST(Prepayment, SavesLinesAndReopensWithTheRateInPercent) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  GridData g(prepaymentSheet());
  const RArticleItem* item = nullptr;
  // The item is found by its 0.25 rate among the sample session's SB005 items, so no item code is
  // written into the test.
  for (const RArticleItem* a : listArticleItems(session.dictionaries, "SB005", ""))
    if (a->TaxRate == "0.25") item = a;
  ASSERT_TRUE(item);
  typeLines(g, kCurrent, session.dictionaries, {{1, item->ArticleItemCode.c_str()}});
  for (int column : {kCurrent, kCumulative})
    typeLines(g, column, session.dictionaries,
              {{2, "1000"}, {3, "400"}, {5, "0"}, {6, "0"}, {10, "0"}, {11, "100"}});
  g.edit(kNoteRow, kLabel2, "按季预缴", {session.dictionaries, "SB005"});

  auto saved = testing::saveAndReopen(prepaymentDefinition(), {&g}, session, Date{2026, 12, 11});
  EXPECT_EQ(saved.entry.TaxFinal, "50.00");  // 600 x 25% - 100
  const Record& main = *saved.content.tables[0].main;
  EXPECT_EQ(main["Remark"], "按季预缴");
  EXPECT_EQ(main["ArticleItem"], item->ArticleItemCode);
  const Rows& lines = saved.content.tables[0].details[0];
  ASSERT_EQ(lines.size(), 11u) << "lines 2 to 12";
  EXPECT_EQ(lines[0]["Line"], "2");
  EXPECT_EQ(lines[6]["Line"], "8");
  EXPECT_EQ(lines[6]["Item_0"], "0.25") << "the rate is stored as a fraction";
  const GridData& back = *saved.grids[0];
  // Every cell of the reopened grid must equal the typed grid, including the rate shown in percent
  // and the note.
  for (int r = 0; r < back.rowCount(); ++r)
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(back.cell(r, c), g.cell(r, c)) << r << "," << c;
}

}  // namespace
}  // namespace quill
