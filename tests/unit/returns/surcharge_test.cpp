// The city maintenance tax and education surcharge return: lists that follow
// the row's kind, the rate of the basis, its rules and the empty return.
#include "returns/surcharge.h"

#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace surcharge;

// Tests the surcharge grid, whose basis and relief basis lists depend on the row's tax kind. A
// World holds a program folder, the sample session and an SB003 context. codes reduces pick
// entries to their codes so whole lists can be compared. The tests pick a kind, then a basis, then
// an amount, with each edit recomputing rate, tax due and payable. They then run the return's
// rules and a save and reopen, including a return with no rows.
std::vector<std::string> codes(const std::vector<PickEntry>& entries) {
  std::vector<std::string> out;
  for (const PickEntry& e : entries) out.push_back(e.code);
  return out;
}

struct World {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  RecalcContext ctx{session.dictionaries, "SB003"};
};

TEST(Surcharge, ListsFollowTheRowsKindAndNeedItFirst) {
  World w;
  GridData g(surchargeGrid());
  // The kind list holds exactly 10 and 70. Until a kind is picked, both basis columns report kKind
  // as their missing dependency, while the amount depends on nothing and gives -1.
  EXPECT_EQ(codes(g.pickEntries(0, kKind, w.ctx)), (std::vector<std::string>{"10", "70"}));
  EXPECT_EQ(g.missingDependency(0, kBasis), kKind);
  EXPECT_EQ(g.missingDependency(0, kReliefBasis), kKind);
  EXPECT_EQ(g.missingDependency(0, kAmount), -1);
  // The basis column carries the text shown when its kind is missing.
  EXPECT_EQ(surchargeGrid().columns[kBasis].dependsText, "请先选择税种！");

  g.edit(0, kKind, "10", w.ctx);
  EXPECT_EQ(g.missingDependency(0, kBasis), -1);
  const auto city = codes(g.pickEntries(0, kBasis, w.ctx));
  ASSERT_FALSE(city.empty());
  // With kind 10 every basis code starts with 10, while row 1 with kind 70 gets codes starting
  // with 70, so each row's list follows its own kind.
  for (const std::string& c : city) EXPECT_EQ(c.substr(0, 2), "10") << c;
  g.edit(1, kKind, "70", w.ctx);
  const auto education = codes(g.pickEntries(1, kBasis, w.ctx));
  ASSERT_FALSE(education.empty());
  for (const std::string& c : education) EXPECT_EQ(c.substr(0, 2), "70") << c;
}

TEST(Surcharge, SevenPercentOfAThousand) {
  World w;
  GridData g(surchargeGrid());
  g.edit(0, kKind, "10", w.ctx);
  g.edit(0, kBasis, "100101", w.ctx);  // 市区, 0.07
  g.edit(0, kAmount, "1000", w.ctx);
  // 0.07 shows as 7, and 1000 x 0.07 = 70.00. Relief and credit default to 0.00, so the payable is
  // 70.00.
  EXPECT_EQ(g.cell(0, kRate), "7");
  EXPECT_EQ(g.cell(0, kTaxDue), "70.00");
  EXPECT_EQ(g.cell(0, kRelief), "0.00");
  EXPECT_EQ(g.cell(0, kCredit), "0.00");
  EXPECT_EQ(g.cell(0, kPayable), "70.00");
  // The footer labels the kind column, totals the payable and shows a dash in the relief column.
  EXPECT_EQ(g.footer()[kKind], "合      计");
  EXPECT_EQ(g.footer()[kPayable], "70.00");
  EXPECT_EQ(g.footer()[kRelief], "——");
}

TEST(Surcharge, RulesAndTheReturnWithoutRows) {
  World w;
  const ReturnDefinition& def = surchargeDefinition();
  const Date today{2026, 12, 11};
  const auto check = [&](const GridData& g) {
    const ReturnInput input{"id", defaultPeriod(def.header, today), {}, {}, {&g}};
    return checkReturn(def, input, today);
  };
  GridData g(surchargeGrid());
  EXPECT_EQ(check(g), std::nullopt) << "no at-least-one rule";
  g.edit(0, kKind, "10", w.ctx);
  // Basis 700101 starts with 70, so under kind 10 the row is refused as a mismatch.
  g.edit(0, kBasis, "700101", w.ctx);
  g.edit(0, kAmount, "1000", w.ctx);
  EXPECT_EQ(check(g), "第1行税种与计税依据不符！");
  g.edit(0, kBasis, "100101", w.ctx);
  g.edit(0, kRelief, "5", w.ctx);
  EXPECT_EQ(check(g), "第1行减免税额不为零，减免税依据不能为空！");
  // Text in the relief column is reported as not an amount.
  g.edit(0, kRelief, "x", w.ctx);
  EXPECT_EQ(check(g), "第1行减免税额为金额！");

  GridData empty(surchargeGrid());
  // An empty grid saves with a final tax of 0.00, no detail rows and the Taxpayer_4 field blank.
  auto saved = testing::saveAndReopen(def, {&empty}, w.session, today);
  EXPECT_EQ(saved.entry.TaxFinal, "0.00");
  EXPECT_TRUE(saved.content.tables[0].details[0].empty());
  EXPECT_EQ(saved.content.tables[0].main->at(saved.content.tables[0].main->layout().indexOf("Taxpayer_4")), "");
}

TEST(Surcharge, SavesAndReopens) {
  World w;
  GridData g(surchargeGrid());
  g.edit(0, kKind, "70", w.ctx);
  g.edit(0, kBasis, "700101", w.ctx);  // 教育费附加, 0.03
  g.edit(0, kAmount, "2000", w.ctx);
  auto saved = testing::saveAndReopen(surchargeDefinition(), {&g}, w.session, Date{2026, 12, 11});
  EXPECT_EQ(saved.entry.TaxFinal, "60.00");
  // 2000 x 0.03 = 60.00, and the rate is stored as the 0.03 fraction.
  EXPECT_EQ(saved.content.tables[0].details[0].at(0)["Item_3"], "0.03");
  const GridData& back = *saved.grids[0];
  ASSERT_EQ(back.rowCount(), 1);
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(back.cell(0, c), g.cell(0, c)) << c;
}

}  // namespace
}  // namespace quill
