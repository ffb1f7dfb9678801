// The social insurance return: recalculation from the fee type and item, the
// row rules, and save and reopen through the material files and the index.
#include "insurance/social_insurance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/earlier_materials.h"
#include "store/materials.h"
#include "support/program_folder.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace social_insurance;

// The fixture holds a program folder, a sample taxpayer whose dictionaries supply picks and rates,
// a fixed clock and one social-insurance grid.
struct SocialReturn : ::testing::Test {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  FixedClock clock{{2027, 1, 15}};
  GridData grid{socialInsuranceGrid()};
  // Every recalculation gets the same dictionaries, return code and clock.
  RecalcContext context() const { return {session.dictionaries, kSocialInsuranceCode, &clock}; }
  // Types a row as the operator would: fee type, item, payers, base.
  void enter(int row, const char* fee, const char* item, const char* payers, const char* base) {
    const RecalcContext c = context();
    // The fee type goes first because the item list depends on it.
    grid.edit(row, kFeeType, fee, c);
    grid.edit(row, kItem, item, c);
    grid.edit(row, kPayers, payers, c);
    grid.edit(row, kBase, base, c);
  }
};

TEST_F(SocialReturn, RowTakesCodeAndRateAndComputesBothAmounts) {
  struct Case {
    const char* fee;
    const char* item;
    const char* base;
    const char* rate;
    const char* amount;
  };
  const Case cases[] = {
      {"51", "510101", "10000", "20", "2000.00"},  // an item rate of 0.2 is shown as 20
      {"52", "520101", "10000", "1.5", "150.00"},
      {"52", "520101", "0.33", "1.5", "0.00"},     // 0.00495 rounds to 0.00
      {"51", "510101", "", "20", ""},              // no base, no amount yet
  };
  // The social-insurance code follows the fee type through getSocCode; the rate is shown as a
  // percent (0.2 as 20), and due and paid both get base times rate: 10000 × 20% = 2000.00.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.base);
    GridData g(socialInsuranceGrid());
    const RecalcContext ctx = context();
    g.edit(0, kFeeType, c.fee, ctx);
    g.edit(0, kItem, c.item, ctx);
    g.edit(0, kBase, c.base, ctx);
    EXPECT_EQ(g.cell(0, kSocCode), getSocCode(session.dictionaries, c.fee).value_or("?"));
    EXPECT_FALSE(g.cell(0, kSocCode).empty());
    EXPECT_EQ(g.cell(0, kRate), c.rate);
    EXPECT_EQ(g.cell(0, kDue), c.amount);
    EXPECT_EQ(g.cell(0, kPaid), c.amount);
  }
}

TEST_F(SocialReturn, ItemListsFollowTheRowsFeeType) {
  const RecalcContext ctx = context();
  // No fee type means no items; afterwards every item code starts with the fee type's code.
  EXPECT_TRUE(grid.pickEntries(0, kItem, ctx).empty()) << "no fee type yet";
  const auto fees = grid.pickEntries(0, kFeeType, ctx);
  ASSERT_FALSE(fees.empty());
  EXPECT_EQ(fees.front().code, "51");
  EXPECT_EQ(fees.front().name, "基本养老保险费");
  grid.edit(0, kFeeType, "52", ctx);
  for (const PickEntry& e : grid.pickEntries(0, kItem, ctx)) EXPECT_EQ(e.code.substr(0, 2), "52");
}

// A rate the dictionary holds as no number leaves the rate and both amounts
// empty (an earlier item's amounts do not survive), and the save is refused.
TEST_F(SocialReturn, NonNumericRateInTheDictionaryLeavesTheRowRefusedNotFailed) {
  enter(0, "51", "510101", "3", "10000");
  ASSERT_EQ(grid.cell(0, kDue), "2000.00");
  // The row was computed first, so the later edit must clear the old 2000.00.
  for (RArticleItem& a : session.dictionaries.ArticleItemList.records)
    if (a.ArticleItemCode == "510102") a.TaxRate = "约0.2";
  EXPECT_EQ(getArticleItemRatePercent(session.dictionaries, "510102"), "");
  // A rate that is no number must not throw; the rate and both amounts become empty.
  EXPECT_NO_THROW(grid.edit(0, kItem, "510102", context()));
  EXPECT_EQ(grid.cell(0, kRate), "");
  EXPECT_EQ(grid.cell(0, kDue), "");
  EXPECT_EQ(grid.cell(0, kPaid), "");
  EXPECT_EQ(checkSocialReturn(grid), "第1行费率不能为空！");
}

TEST_F(SocialReturn, RulesStopAtTheFirstFaultNamingTheRowsPosition) {
  // An empty grid is refused before any row rule runs.
  EXPECT_EQ(checkSocialReturn(grid), "至少有一条申报数据！");
  struct Case {
    int column;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {kPayers, "3.5", "第2行缴费人数必须为整数！"},
      {kPayers, "", "第2行缴费人数必须为整数！"},
      {kBase, "abc", "第2行缴费基数必须为金额数量！"},
      {kBase, "-1", "第2行缴费基数必须大于等于零！"},
      {kFeeType, "", "第2行费种品目不能为空！"},
      {kItem, "", "第2行品目代码不能为空！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    GridData g(socialInsuranceGrid());
    const RecalcContext ctx = context();
    // Row 1 stays empty and is skipped; row 2 holds the fault.
    g.edit(1, kFeeType, "51", ctx);
    g.edit(1, kItem, "510101", ctx);
    g.edit(1, kPayers, "3", ctx);
    g.edit(1, kBase, "10000", ctx);
    ASSERT_EQ(checkSocialReturn(g), std::nullopt);
    // setCell stores the faulty text unchanged, with no edit rule applied.
    g.setCell(1, c.column, c.text);
    EXPECT_EQ(checkSocialReturn(g), c.message);
  }
}

TEST_F(SocialReturn, SavedReturnReopensAsEnteredAndResavesInPlace) {
  enter(0, "51", "510101", "3", "10000");
  enter(1, "52", "520101", "3", "10000");
  SocialInput input;
  input.materialId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  input.period = socialPeriod({2027, 1, 15});
  input.header = newSocialHeader(session);
  input.header.levyType = "1";
  // Seven signature fields, blanks included, must come back unchanged.
  input.signatures = {"张三", "李四", "", "", "021-1234", "", "王五"};
  input.grid = &grid;
  const Date today{2027, 1, 15};
  // saveSocialReturn returns the name of the file it wrote, which the index then lists.
  const std::string name = saveSocialReturn(input, session, today);

  const InfoList listed = insuranceListGet(today, session.UserID).entered;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].FileName, name);
  EXPECT_EQ(listed[0].DataClassCode, "04");
  // The record names the return as the index record of the insurance return
  // does; the index lists it under the name of its type element.
  EXPECT_EQ(socialIndexEntry(input, session, today).MaterialTypeName, "岚泽省社会保险费缴费申请表");
  EXPECT_EQ(listed[0].MaterialTypeName, "社会保险费缴费申报表");
  // TaxFinal is the sum of both rows: 2000.00 + 150.00.
  EXPECT_EQ(listed[0].TaxFinal, "2150.00");
  EXPECT_EQ(listed[0].TaxTermBegin, "2026-12-01") << "January declares December";
  EXPECT_EQ(listed[0].TaxTermEnd, "2026-12-31");

  auto content = readMaterial(name, session.UserID, "04", "SHB01");
  ASSERT_TRUE(content);
  // The handing method is stored as its code and shown by name after restore.
  EXPECT_EQ((*content->tables[0].main)["HandMethod"], "01");
  GridData back(socialInsuranceGrid());
  const SocialRestored r = restoreSocialReturn(*content, back);
  EXPECT_EQ(r.header.handMethod, "实时扣款") << "the filed method is shown by its name";
  EXPECT_EQ(r.header.levyType, "1");
  EXPECT_EQ(r.signatures, input.signatures);
  EXPECT_EQ(r.period, input.period);
  for (int row = 0; row < 2; ++row)
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(back.cell(row, c), grid.cell(row, c));
  EXPECT_EQ(back.rowCount(), 2) << "one row per stored line";

  // With the file name set, the save rewrites the same file and the index still lists one return.
  input.fileName = name;
  EXPECT_EQ(saveSocialReturn(input, session, today), name);
  EXPECT_EQ(insuranceListGet(today, session.UserID).entered.size(), 1u);
}

TEST_F(SocialReturn, FailedSaveThrowsAndWritesNothing) {
  enter(0, "51", "510101", "3", "10000");
  SocialInput input;
  input.materialId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  input.period = socialPeriod({2027, 3, 2});
  input.grid = &grid;
  // Without the index file the save throws, and no material file of this type may be left in the
  // user's folder.
  std::filesystem::remove(indexPath(session.UserID));
  EXPECT_THROW(saveSocialReturn(input, session, {2027, 3, 2}), std::exception);
  for (const auto& e : std::filesystem::directory_iterator("xml/" + session.UserID))
    EXPECT_NE(e.path().filename().string().substr(0, 5), "SHB01");
}


TEST_F(SocialReturn, ANewReturnStartsFromTheLastOnesFeeTypesItemsAndPayers) {
  enter(0, "51", "510101", "3", "10000");
  enter(1, "52", "520101", "4", "8000");
  SocialInput input;
  input.materialId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  input.period = socialPeriod({2027, 1, 15});
  input.header = newSocialHeader(session);
  input.header.levyType = "02";
  input.grid = &grid;
  const std::string name = saveSocialReturn(input, session, {2027, 1, 15});

  // Next month's return: the codes, names, rates and payers, no base and no amounts.
  const Period next = socialPeriod({2027, 2, 15});
  // earlierMaterials finds the saved return as the latest before the next period begins.
  const InfoList earlier = earlierMaterials(session.UserID, "04", kSocialInsuranceCode, next.begin);
  ASSERT_EQ(earlier.size(), 1u);
  EXPECT_EQ(earlier[0].FileName, name);
  GridData fresh(socialInsuranceGrid());
  // carrySocialReturn returns the stored levy type and fills the grid without bases or amounts.
  EXPECT_EQ(carrySocialReturn(readEarlierMaterial(earlier[0]), next, context(), fresh), "02");
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    for (int c : {kFeeType, kItem, kSocCode, kPayers, kRate}) EXPECT_EQ(fresh.cell(row, c), grid.cell(row, c)) << c;
    for (int c : {kBase, kDue}) EXPECT_EQ(fresh.cell(row, c), "") << c;
  }
  // Carried rows lack a base, so the first refusal is row 1's base.
  EXPECT_EQ(checkSocialReturn(fresh), "第1行缴费基数必须为金额数量！");

  // An item the dictionaries no longer hold stays, marked, and is refused.
  Dictionaries withdrawn = session.dictionaries;
  // A copy of the dictionaries without item 520101, leaving the session's untouched.
  std::erase_if(withdrawn.ArticleItemList.records,
                [](const RArticleItem& a) { return a.ArticleItemCode == "520101"; });
  GridData later(socialInsuranceGrid());
  carrySocialReturn(readEarlierMaterial(earlier[0]), next, {withdrawn, kSocialInsuranceCode, &clock}, later);
  EXPECT_EQ(later.cell(1, kItem), "520101");
  // The withdrawn item keeps its code, is marked stale, and the rule quotes the code.
  EXPECT_TRUE(later.stale(1, kItem));
  EXPECT_EQ(checkSocialReturn(later), "第2行的代码“520101”已不在代码字典中，请重新选择！");
}

}  // namespace
}  // namespace quill
