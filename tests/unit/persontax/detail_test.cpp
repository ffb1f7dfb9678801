// The withholding detail return: rates and taxes of a row, the summary
// totals, validation, the stored material and the month's list.
#include "persontax/detail.h"

#include <gtest/gtest.h>

#include "store/guid.h"
#include "support/program_folder.h"
#include "support/sample_session.h"

namespace quill::persontax {
namespace {

// Item records link to formula rows by their third field: 070601 is proportional at 0.20, while
// 070101 and 070201 use bands with a rate and a deduction, 070201 above a levy point of 5000.
Dictionaries rates() {
  Dictionaries d;
  d.ArticleItemList.records = {{"070601", "特许权使用费所得", "0706", "0.20", "1", ""},
                               {"070101", "工资、薪金所得", "0701", "0", "3", ""},
                               {"070201", "工资、薪金所得（起征点）", "0702", "0", "3", ""}};
  d.TaxCalculateFormulaList.records = {
      {"1", "0701", "1", "0", "0", "1500", "0.10", "25", ""},
      {"2", "0701", "2", "0", "1500", "4500", "0.15", "125", ""},
      {"3", "0701", "3", "0", "4500", "9000", "0.20", "375", ""},
      // Wages taxed above a levy point of 5000.
      {"4", "0702", "1", "5000", "0", "3000", "0.03", "0", ""},
      {"5", "0702", "2", "5000", "3000", "12000", "0.10", "210", ""}};
  return d;
}

// Types cells of row 0 as an operator would, each edit recomputing the row.
void type(GridData& g, const Dictionaries& d, std::initializer_list<std::pair<int, const char*>> cells,
          int row = 0) {
  // One context for all edits, so each edit recomputes the row from these dictionaries.
  const RecalcContext ctx = detailContext(d);
  for (auto [column, text] : cells) g.edit(row, column, text, ctx);
}

TEST(PersonTaxDetail, RateTaxPayableAndTaxWithheld) {
  const Dictionaries d = rates();
  struct Case {
    const char* item;
    const char* taxable;
    const char* reduce;
    const char* rate;
    const char* due;
    const char* final;
  } cases[] = {
      {"070601", "1000", "", "20", "200.00", "200.00"},       // proportional
      {"070101", "3000", "", "15", "450.00", "325.00"},       // band rate on the whole, minus 125
      {"070101", "3000", "25.5", "15", "450.00", "299.50"},   // relief lowers the tax withheld
      {"070101", "100000", "", "", "", ""},                   // no band: no stale taxes
      {"070201", "4999.99", "", "0", "0.00", "0.00"},         // under the levy point: no tax
      {"070201", "0", "", "0", "0.00", "0.00"},
      {"070201", "5000", "", "3", "150.00", "150.00"},        // at the point: the first band
      {"070201", "9000", "", "10", "900.00", "690.00"},       // 4000 above it, minus 210
      {"", "1000", "", "", "", ""},                           // no item: nothing computed
      {"070601", "-1", "", "", "", ""},                       // negative: nothing computed
      {"070601", "abc", "", "", "", ""},
  };
  // Bands are found by the amount above the levy point, but the rate applies to the whole taxable
  // amount: 9000 is 4000 above 5000, in the 3000–12000 band, so 9000 × 0.10 = 900.00, minus 210
  // gives 690.00; for 070101, 3000 × 0.15 = 450.00, minus 125 gives 325.00.
  for (const Case& c : cases) {
    GridData g(detailGrid());
    type(g, d, {{kIncome, "5000"}, {kTaxItem, c.item}, {kTaxable, c.taxable}});
    if (*c.reduce) type(g, d, {{kReduce, c.reduce}});
    SCOPED_TRACE(std::string(c.item) + " " + c.taxable);
    EXPECT_EQ(g.cell(0, kRate), c.rate);
    EXPECT_EQ(g.cell(0, kTaxDue), c.due);
    EXPECT_EQ(g.cell(0, kFinal), c.final);
    // A computed tax sets the foreign credit to 0.00 when it is empty.
    if (*c.due) {
      EXPECT_EQ(g.cell(0, kExternal), "0.00");
    }
  }
}

TEST(PersonTaxDetail, AStaleTaxIsClearedWhenTheBandIsLost) {
  const Dictionaries d = rates();
  GridData g(detailGrid());
  type(g, d, {{kTaxItem, "070101"}, {kTaxable, "3000"}});
  ASSERT_EQ(g.cell(0, kFinal), "325.00");
  // 100000 matches no band, so the earlier 325.00 must not survive, neither in the cell nor in the
  // footer.
  type(g, d, {{kTaxable, "100000"}});
  EXPECT_EQ(g.cell(0, kTaxDue), "");
  EXPECT_EQ(g.cell(0, kFinal), "");
  EXPECT_EQ(g.footer()[kFinal], "0.00");
}

// A summary whose entered cells hold numbers, and two persons.
struct Filled {
  Dictionaries d = rates();
  GridData summary{summaryGrid()};
  GridData detail{detailGrid()};
  Filled() {
    // The summary's entered cells hold 0, so only the computed totals differ.
    for (const char* f : {"IncomeAmount", "TaxLack"}) {
      const SummaryCell& c = summaryCell(f);
      summary.setCell(c.row, c.column, "0");
    }
    type(detail, d, {{kCertifNo, "110101199001011234"}, {kName, "张 三"}, {kTaxItem, "070601"},
                     {kIncome, "1200"}, {kTaxable, "1000"}, {kExternal, "10"}});
    type(detail, d, {{kCertifNo, "110101199001015678"}, {kName, "李四"}, {kTaxItem, "070101"},
                     {kIncome, "3800"}, {kTaxable, "3000"}, {kReduce, "5"}}, 1);
    // refreshSummary copies the detail totals into the summary cells.
    refreshSummary(summary, detail);
  }
  std::string sum(const char* field) const {
    const SummaryCell& c = summaryCell(field);
    return summary.cell(c.row, c.column);
  }
};

TEST(PersonTaxDetail, SummaryFollowsTheTotals) {
  Filled f;
  EXPECT_EQ(f.sum("RatePayIncomeAmount"), "5000.00");
  EXPECT_EQ(f.sum("RatePayMoney"), "4000.00");
  // TaxDue is 200 + 450; TaxReduce takes row 0's foreign 10 and row 1's relief 5; TaxFinal is 200
  // - 10 plus 450 - 125 - 5.
  EXPECT_EQ(f.sum("TaxDue"), "650.00");
  EXPECT_EQ(f.sum("TaxReduce"), "15.00");
  EXPECT_EQ(f.sum("TaxFinal"), "510.00");  // 190.00 + 320.00
  EXPECT_EQ(f.detail.footer()[kRow], "合计");
  EXPECT_EQ(f.detail.footer()[kRate], "——");
}

TEST(PersonTaxDetail, ValidationStopsAtTheFirstFault) {
  struct Case {
    std::function<void(Filled&)> change;
    std::optional<std::string> message;
  } cases[] = {
      {[](Filled&) {}, std::nullopt},
      {[](Filled& f) { f.summary.setCell(0, 3, ""); }, "全部人员收入总额应为有效小数"},
      {[](Filled& f) { f.summary.setCell(2, 5, "x"); }, "本期欠缴税额应为有效小数"},
      {[](Filled& f) { f.detail.setCell(1, kCertifNo, " "); }, "第2行证件号码不能为空！"},
      {[](Filled& f) { f.detail.setCell(0, kIncome, "-5"); }, "第1行纳税人收入额必须大于等于零！"},
      {[](Filled& f) { f.detail.setCell(0, kIncome, "1,0"); }, "第1行纳税人收入额必须为有效数字！"},
      {[](Filled& f) { f.detail.setCell(1, kTaxable, "-1"); },
       "第2行纳税人应纳税所得额必须大于等于零！"},
      {[](Filled& f) { f.detail.setCell(1, kReduce, "a"); }, "第2行减免税额必须为有效数字！"},
      {[](Filled& f) { f.detail.setCell(0, kExternal, "-2"); }, "第1行抵免境外税额必须大于等于零！"},
      {[](Filled& f) { f.detail.setCell(1, kFinal, ""); }, "第2行本次实缴税额不能为空！"},
      {[](Filled& f) { f.detail.setCell(1, kFinal, "-0.01"); },
       "第2行本次实缴税额必须大于等于零！"},
      // Wages under the levy point are complete with their tax of 0.00.
      {[](Filled& f) {
         f.detail.appendRow();
         type(f.detail, f.d, {{kCertifNo, "110101199001019999"}, {kTaxItem, "070201"},
                              {kIncome, "3200"}, {kTaxable, "3200"}}, 2);
         EXPECT_EQ(f.detail.cell(2, kFinal), "0.00");
       },
       std::nullopt},
      // A row without an ID number is not dropped silently with its amounts.
      {[](Filled& f) { f.detail.appendRow(); f.detail.setCell(2, kIncome, "100"); },
       "第3行证件号码不能为空！"},
  };
  // Each case works on a fresh Filled, so only its one change is checked.
  for (size_t i = 0; i < std::size(cases); ++i) {
    Filled f;
    cases[i].change(f);
    EXPECT_EQ(validateDetail(f.summary, f.detail), cases[i].message) << i;
  }
  GridData empty(detailGrid());
  Filled f;
  // A detail grid without entries passes as long as the summary does.
  EXPECT_EQ(validateDetail(f.summary, empty), std::nullopt);  // no rows passes
}

TEST(PersonTaxDetail, DuplicateIdInTheLastRow) {
  Filled f;
  f.detail.appendRow();
  f.detail.setCell(2, kCertifNo, "110101199001011234");
  // The new row holds only an ID matching row 0, so onlyKey is true.
  auto dup = f.detail.duplicateOf(2);
  EXPECT_TRUE(dup.onlyKey);
  EXPECT_EQ(dup.otherRow, 0);
  // A row with more than the ID number must not be removed.
  f.detail.setCell(2, kCertifNo, "110101199001015678");
  f.detail.setCell(2, kIncome, "10");
  dup = f.detail.duplicateOf(2);
  // With an income the row holds more than its ID; the match is row 1, and an unknown ID gives -1.
  EXPECT_FALSE(dup.onlyKey);
  EXPECT_EQ(dup.otherRow, 1);
  f.detail.setCell(2, kCertifNo, "new");
  EXPECT_EQ(f.detail.duplicateOf(2).otherRow, -1);
  EXPECT_EQ(findPerson(f.detail, "110101199001015678"), 1);
  EXPECT_EQ(findPerson(f.detail, "nobody"), -1);
}

TEST(PersonTaxDetail, SavesAndReopensFieldForField) {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  Filled f;
  const Date today{2026, 12, 10};
  DetailHeader header = newHeader(session.dictionaries, today);
  // The header's period is the month before today.
  EXPECT_EQ(header.period, (Period{{2026, 11, 1}, {2026, 11, 30}}));
  EXPECT_FALSE(header.corpName.empty());
  header.accountant = "王会计";
  const MaterialContent content = collectMaterial(header, f.summary, f.detail, today);
  const Rows& lines = content.tables[0].details[0];
  ASSERT_EQ(lines.size(), 2u);
  // Twelve fields per person; amounts carry two decimals and the rate is shown as 20.
  EXPECT_EQ(lines[0].values(),
            (std::vector<std::string>{"110101199001011234", "张 三", "", "", "070601", "1200.00",
                                      "1000.00", "20", "200.00", "0.00", "10.00", "190.00"}));
  EXPECT_EQ((*content.tables[0].main)["TaxFinal"], "510.00");
  // The summary's entered 0 is stored as 0.00.
  EXPECT_EQ((*content.tables[0].main)["IncomeAmount"], "0.00");

  const std::string id = newMaterialId();
  // indexEntry builds the index record; saveDetail writes the material and returns the file name
  // the entry keeps.
  RSimpleInfo entry = indexEntry(id, header, f.summary, kStatusEnteredNotUploaded, session, today);
  entry.FileName = saveDetail(content, entry, session);
  EXPECT_EQ(entry.MaterialTypeName, kTypeName);

  const auto current = currentDetail(today, session.UserID);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->TaxFinal, "510.00");
  EXPECT_TRUE(opensForEditing(*current));
  EXPECT_EQ(detailMonthText(*current), "2026年11月");
  // With this month's return saved, a new one is refused.
  EXPECT_EQ(newDetailRefusal(current), "本月明细表已经建立，不能新建！");

  DetailHeader back;
  GridData summary(summaryGrid()), detail(detailGrid());
  fillFromMaterial(readDetail(*current, session.UserID), back, summary, detail);
  EXPECT_EQ(back.corpName, header.corpName);
  EXPECT_EQ(back.accountant, "王会计");
  EXPECT_EQ(back.period, header.period);
  EXPECT_EQ(detail.rowCount(), 2);
  EXPECT_EQ(detailRecords(detail), lines);
  // Summary cell row 1, column 5 holds TaxFinal after reopening.
  EXPECT_EQ(summary.cell(1, 5), "510.00");

  // In January the previous month is last December; "新建" finds that return.
  EXPECT_FALSE(currentDetail({2027, 1, 5}, session.UserID));
  const auto last = lastMonthDetail({2027, 1, 5}, session.UserID);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->MaterialId, id);
  EXPECT_EQ(newHeader(session.dictionaries, {2027, 1, 5}).period,
            (Period{{2026, 12, 1}, {2026, 12, 31}}));
}

TEST(PersonTaxDetail, ResetEmptiesRowsSummaryAndSignatures) {
  Filled f;
  DetailHeader h;
  h.corpName = "单位";
  h.accountant = h.corp = "x";
  // Reset keeps the company name, clears the signatures and sets the period to the month before
  // the given date.
  resetDetail(h, f.summary, f.detail, {2026, 3, 4});
  EXPECT_EQ(h.corpName, "单位");
  EXPECT_EQ(h.accountant, "");
  EXPECT_EQ(h.period, (Period{{2026, 2, 1}, {2026, 2, 28}}));
  EXPECT_EQ(f.detail.rowCount(), kInitialRows);
  for (int r = 0; r < kInitialRows; ++r) EXPECT_TRUE(f.detail.rowIsEmpty(r));
  // The rows are numbered again, so row index 7 shows 8.
  EXPECT_EQ(f.detail.cell(7, kRow), "8");
  EXPECT_EQ(f.detail.footer()[kFinal], "0.00");
  for (const SummaryCell& c : summaryCells()) EXPECT_EQ(f.summary.cell(c.row, c.column), "");
  // The label cells of the summary remain; only the entered and computed cells are emptied.
  EXPECT_EQ(f.summary.cell(0, 0), "本期本单位总人数");
  // An empty import leaves one empty data row.
  replaceRows(f.detail, {});
  EXPECT_EQ(f.detail.rowCount(), 1);
  EXPECT_TRUE(f.detail.rowIsEmpty(0));
}

}  // namespace
}  // namespace quill::persontax
