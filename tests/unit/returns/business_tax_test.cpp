/*
 * Tests the business tax return's main grid and withholding grid against small in-code
 * dictionaries, and one sample set copied from fixtures. A grid is filled with setCell and then
 * recalculate for one row, with the dictionaries and the type code SB001. recalculate derives the
 * rate, the amounts and the footer totals. validateGrids returns the first message for the grids
 * it is given, or nullopt when they pass. The last test saves a return, finds it again through the
 * index and restores it into fresh grids. That round trip shows the rate is stored as a fraction
 * and shown as a percentage.
 */
#include "returns/business_tax.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/guid.h"
#include "support/program_folder.h"

namespace quill {

namespace fs = std::filesystem;
using namespace business_tax;

namespace {

// Two tax items and three scopes. 030101 is proportional at 0.05 and 030201 at 0.03, both of
// calculate type "1". 030102 is of type "5" and has one formula band, which this return cannot
// use.
Dictionaries rates() {
  Dictionaries d;
  d.TaxItemList.records = {{"0301", "交通运输业", "03"}, {"0302", "建筑业", "03"}};
  d.ArticleItemList.records = {{"030101", "陆路运输", "0301", "0.05", "1", ""},
                               {"030201", "建筑", "0302", "0.03", "1", ""},
                               {"030102", "按月分段", "0301", "", "5", ""}};
  d.TaxCalculateFormulaList.records = {{"1", "030102", "1", "0", "0", "100000", "0.05", "0", ""}};
  return d;
}

// A tax grid row: tax item, scope and taxable income, recomputed as an edit would.
void typeRow(GridData& grid, int row, const char* item, const char* scope, const char* income,
             const Dictionaries& d) {
  // Only the row's own cells are set. Deductions or exempt figures a caller sets before this call
  // are kept and used by the recalculation.
  grid.setCell(row, kTaxItem, item);
  grid.setCell(row, kScope, scope);
  grid.setCell(row, kIncome, income);
  grid.recalculate(row, {d, "SB001"});
}

// Reads every column of one row, so a test can compare a whole row as one vector.
std::vector<std::string> rowOf(const GridData& g, int row) {
  std::vector<std::string> out;
  for (size_t c = 0; c < g.definition().columns.size(); ++c) out.push_back(g.cell(row, static_cast<int>(c)));
  return out;
}

}  // namespace

TEST(BusinessTax, TypingTheIncomeComputesTheRowAndTheFooter) {
  const Dictionaries d = rates();
  GridData tax(businessTaxGrid());
  typeRow(tax, 0, "0301", "030101", "10000", d);
  // The expected cells are 10000 income and a rate shown as "5", from the dictionary's 0.05. The
  // tax is 10000 x 5% = 500.00. Money columns the user left blank come back as 0.00.
  EXPECT_EQ(rowOf(tax, 0),
            (std::vector<std::string>{"0301", "030101", "10000", "0.00", "10000.00", "0.00", "0.00",
                                      "0.00", "5", "500.00", "0.00", "0.00", "500.00", ""}));
  EXPECT_EQ(tax.footer()[kTaxDue], "500.00");
  EXPECT_EQ(tax.footer()[kPayable], "500.00");
  // The footer puts a label under the tax item column and a dash under income. Only money columns
  // such as tax due and payable get sums.
  EXPECT_EQ(tax.footer()[kTaxItem], "合计");
  EXPECT_EQ(tax.footer()[kIncome], "——");
}

// Each case's trailing comment gives the unrounded product. A half cent goes away from zero, so
// 0.125 becomes 0.13 and -0.125 becomes -0.13.
TEST(BusinessTax, AmountsRoundExactlyHalfAwayFromZero) {
  const Dictionaries d = rates();
  struct Case {
    const char* income;
    const char* deduction;
    const char* taxDue;
  } cases[] = {{"2.5", "0", "0.13"},       // 2.5 x 5% = 0.125
               {"0", "2.5", "-0.13"},      // -0.125
               {"200.1", "0", "10.01"}};   // 10.005
  for (const Case& c : cases) {
    GridData tax(businessTaxGrid());
    // The deduction is set before typeRow, so the one recalculation sees it. With zero income, 2.5
    // deducted gives a negative tax.
    tax.setCell(0, kIncomeDeduction, c.deduction);
    typeRow(tax, 0, "0301", "030101", c.income, d);
    EXPECT_EQ(tax.cell(0, kTaxDue), c.taxDue) << c.income;
  }
  // A scope whose bands divide by the divisor this return does not give: no rate, no crash.
  GridData tax(businessTaxGrid());
  // Scope 030102 cannot use its only band here. The rate and the tax stay empty instead of
  // failing.
  typeRow(tax, 0, "0301", "030102", "100", d);
  EXPECT_EQ(tax.cell(0, kRate), "");
  EXPECT_EQ(tax.cell(0, kTaxDue), "");
  // Changing to a scope without a rate clears the tax of the earlier rate,
  // so the return cannot be saved with an empty rate and an old tax.
  typeRow(tax, 1, "0301", "030101", "100", d);
  ASSERT_EQ(tax.cell(1, kPayable), "5.00");
  // Row 1 first gets 100 x 5% = 5.00 payable. Re-typing it with the rateless scope must blank both
  // tax cells.
  typeRow(tax, 1, "0301", "030102", "100", d);
  EXPECT_EQ(tax.cell(1, kTaxDue), "");
  EXPECT_EQ(tax.cell(1, kPayable), "");
  // Neither row has a tax now, so the payable sum is 0.00. Validation reports the first row,
  // counted from 1, for its empty tax.
  EXPECT_EQ(tax.footer()[kPayable], "0.00");
  EXPECT_EQ(validateGrids({&tax}), "第1行应缴税额不能为空！");
}

TEST(BusinessTax, WithholdingRow) {
  const Dictionaries d = rates();
  GridData w(businessWithholdingGrid());
  w.setCell(0, kWScope, "030201");
  w.setCell(0, kWTurnover, "1000");
  w.recalculate(0, {d, "SB001"});
  // 0.03 is shown as 3. The tax is 1000 x 3% = 30.00, and the remit column and its footer follow
  // it.
  EXPECT_EQ(w.cell(0, kWRate), "3");
  EXPECT_EQ(w.cell(0, kWTax), "30.00");
  EXPECT_EQ(w.cell(0, kWRemit), "30.00");
  EXPECT_EQ(w.footer()[kWRemit], "30.00");
}

// Every case starts from two fresh grids. The expected value is the message validateGrids returns
// for that filling, or nullopt when the grids pass.
TEST(BusinessTax, ValidationMessages) {
  const Dictionaries d = rates();
  struct Case {
    std::function<void(GridData&, GridData&)> fill;
    std::optional<std::string> message;
  } cases[] = {
      {[](GridData&, GridData&) {}, "至少有一条申报数据！"},
      {[&](GridData& t, GridData&) { typeRow(t, 0, "0301", "030201", "100", d); },
       "第1行适用税目和征税范围不符！"},
      {[&](GridData& t, GridData&) { typeRow(t, 0, "", "030101", "100", d); }, "第1行适用税目不能为空！"},
      {[&](GridData& t, GridData&) { typeRow(t, 1, "0301", "030101", "1e20", d); },
       "第2行应税收入必须为金额！"},
      {[&](GridData& t, GridData&) { typeRow(t, 0, "0301", "030101", "-5", d); },
       "第1行应税收入必须大于等于零！"},
      {[&](GridData& t, GridData&) {
         // Exempt income must be set before the recalculation so that the row's amounts take it
         // in. With no relief basis, the row is refused.
         t.setCell(0, kExemptIncome, "100");
         typeRow(t, 0, "0301", "030101", "1000", d);
       },
       "第1行免税收入不为零，减免税依据不能为空！"},
      {[&](GridData& t, GridData&) {
         t.setCell(0, kExemptIncome, "100");
         t.setCell(0, kRelief, "D1");
         typeRow(t, 0, "0301", "030101", "1000", d);
       },
       std::nullopt},
      {[&](GridData&, GridData& w) {
         // The first pair fixes the type of the list, and each later brace pair converts to it.
         // This fills the withholding row's code, name, item, scope and turnover.
         for (auto [c, v] : {std::pair{kWithheldCode, "31010400000000A"}, {kWithheldName, "某公司"},
                             {kWTaxItem, "0302"}, {kWScope, "030201"}, {kWTurnover, "1000"}})
           w.setCell(0, c, v);
         w.recalculate(0, {d, "SB001"});
       },
       std::nullopt},  // only the withholding grid filled
      {[&](GridData&, GridData& w) {
         // A 13-character code is refused. The next case is 15 characters, but it is refused for
         // its hyphen.
         w.setCell(0, kWithheldCode, "3101040000000");
       },
       "代扣代缴情况第1行被代口代缴纳税人代码必须为15位数字或字母！"},
      {[&](GridData&, GridData& w) { w.setCell(0, kWithheldCode, "310104-00000001"); },
       "代扣代缴情况第1行被代口代缴纳税人代码必须为15位数字或字母！"},
  };
  for (const Case& c : cases) {
    GridData tax(businessTaxGrid()), withholding(businessWithholdingGrid());
    c.fill(tax, withholding);
    EXPECT_EQ(validateGrids({&tax, &withholding}), c.message);
  }
  // The relief rule of the withholding grid has its own prefix.
  GridData tax(businessTaxGrid()), w(businessWithholdingGrid());
  // Exempt tax is set in the withholding grid without a relief basis, so validation fails with the
  // message below.
  for (auto [c, v] : {std::pair{kWithheldCode, "31010400000000A"}, {kWithheldName, "某公司"},
                      {kWTaxItem, "0302"}, {kWScope, "030201"}, {kWTurnover, "1000"},
                      {kWExemptTax, "5"}})
    w.setCell(0, c, v);
  w.recalculate(0, {d, "SB001"});
  EXPECT_EQ(validateGrids({&tax, &w}), "第1行免税税额不为零，减免税依据不能为空！");
}

TEST(BusinessTax, SavesAndRestoresWithRatesAsFractions) {
  // Fixture dictionaries are copied into xml/ZD_Pub and into xml/<user>, relative to the working
  // directory. loadDictionaries must report no errors before any grid is filled.
  testing::ProgramFolder folder;
  const std::string user = "310104000000001";
  const fs::path fixtures = fs::path(QUILL_FIXTURES) / "dictionaries";
  fs::create_directories("xml/" + user);
  for (auto& e : fs::directory_iterator(fixtures / "ZD_Pub"))
    fs::copy_file(e.path(), "xml/ZD_Pub" / e.path().filename());
  for (auto& e : fs::directory_iterator(fixtures / "user"))
    fs::copy_file(e.path(), fs::path("xml/" + user) / e.path().filename());
  createUserIndex(user);
  Session session;
  session.UserID = session.TaxRegCode = user;
  std::vector<std::string> errors;
  session.dictionaries = loadDictionaries(user, errors);
  ASSERT_TRUE(errors.empty());

  const ReturnDefinition& def = businessTaxDefinition();
  const Date today{2026, 12, 11};
  GridData tax(businessTaxGrid()), w(businessWithholdingGrid());
  // A scope of the sample at 3 percent, typed as a user would.
  const RArticleItem* scope = nullptr;
  // This keeps the last record that matches, not the first. A scope at 0.03 of calculate type "1"
  // gives a rate shown as 3.
  for (const RArticleItem& a : session.dictionaries.ArticleItemList.records)
    if (a.ArticleItemCode.starts_with("03") && a.TaxRate == "0.03" && a.CalculateType == "1")
      scope = &a;
  ASSERT_TRUE(scope);
  tax.setCell(0, kTaxItem, scope->TaxItemCode);
  tax.setCell(0, kScope, scope->ArticleItemCode);
  tax.setCell(0, kIncome, "10000");
  tax.recalculate(0, {session.dictionaries, "SB001"});
  ASSERT_EQ(tax.cell(0, kRate), "3");

  // For the 11th of December, the expected file name joins SB001, the default monthly period's
  // first and last days in November, and a 001 suffix.
  ReturnInput input{newMaterialId(), defaultPeriod(HeaderKind::Monthly, today),
                    defaultHeaderValues(session), declarationCells(), {&tax, &w}};
  ASSERT_EQ(checkReturn(def, input, today), std::nullopt);
  const std::string file = saveReturn(def, input, session, today);
  EXPECT_EQ(file, "SB0012026110120261130001.xml");

  auto entries = searchIndex(user, "01", "", "", "SB001", "");
  ASSERT_EQ(entries.size(), 1u);
  // The index keeps the final tax, 10000 x 3% = 300.00, together with the entry's status, the
  // declare date and a bank account.
  EXPECT_EQ(entries[0].TaxFinal, "300.00");
  EXPECT_EQ(entries[0].TaxStutasName, "已录入");
  EXPECT_EQ(entries[0].DeclareDate, "2026-12-11");
  EXPECT_FALSE(entries[0].BankAccount.empty());

  auto content = readMaterial(file, user, "01", "SB001");
  ASSERT_TRUE(content);
  // The first table's first row stores the rate column as the fraction 0.03, not the 3 the grid
  // shows.
  EXPECT_EQ(content->tables[0].details[0].at(0)["Item_8"], "0.03") << "stored as a fraction";
  // The withholding grid had no filled rows, so its table holds no details.
  ASSERT_EQ(content->tables[0].details[1].size(), 0u) << "empty rows are not stored";

  GridData tax2(businessTaxGrid()), w2(businessWithholdingGrid());
  std::vector<GridData*> grids = {&tax2, &w2};
  Period period;
  HeaderValues header;
  HeaderCells declaration;
  restoreReturn(def, *content, period, header, declaration, grids);
  EXPECT_EQ(period, input.period);
  EXPECT_EQ(header.TaxpayerName, input.header.TaxpayerName);
  EXPECT_EQ(tax2.rowCount(), 1);
  // Normalising the money of the original grid puts both grids in the same form. Only then can
  // whole rows be compared with the restored one.
  tax.normaliseMoney();  // the figures as the form showed them
  EXPECT_EQ(rowOf(tax2, 0), rowOf(tax, 0)) << "the rate is shown as 3 again";
  EXPECT_EQ(tax2.footer()[kPayable], "300.00");
  // Rows are created only for stored details, so the withholding grid keeps the row count it was
  // built with.
  EXPECT_EQ(w2.rowCount(), 3) << "an empty grid stays as created";
}

}  // namespace quill
