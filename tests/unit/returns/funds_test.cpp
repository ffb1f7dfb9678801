// The funds and fees return: lists that follow the row's kind, the levy rate,
// the rules, and the relief basis that only the summary keeps.
#include "returns/funds.h"

#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace funds;

// World holds the sample session and a recalculation context on its dictionaries. check() wraps
// one grid in a ReturnInput with the default period for today and returns checkReturn's first
// message, or nullopt when every rule passes.
struct World {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  RecalcContext ctx{session.dictionaries, "SB008"};
  Date today{2026, 12, 11};
  std::optional<std::string> check(const GridData& g) {
    const ReturnDefinition& def = fundsDefinition();
    const ReturnInput input{"id", defaultPeriod(def.header, today), {}, {}, {&g}};
    return checkReturn(def, input, today);
  }
};

TEST(Funds, ItemsFollowTheKindAndTheRateIsAPercent) {
  World w;
  GridData g(fundsGrid());
  EXPECT_EQ(g.pickEntries(0, kKind, w.ctx).size(), 3u);
  // The item column names the kind column as its missing dependency, so no items are offered until
  // a kind is chosen on that row.
  EXPECT_EQ(g.missingDependency(0, kItem), kKind);
  EXPECT_EQ(fundsGrid().columns[kItem].dependsText, "请先选择税种！");
  for (const char* kind : {"96", "95", "82"}) {
    g.edit(0, kKind, kind, w.ctx);
    const auto items = g.pickEntries(0, kItem, w.ctx);
    ASSERT_FALSE(items.empty()) << kind;
    // Each offered item's code starts with the two characters of the chosen kind.
    for (const PickEntry& e : items) EXPECT_EQ(e.code.substr(0, 2), kind);
  }
  g.edit(0, kKind, "82", w.ctx);
  g.edit(0, kItem, "820101", w.ctx);  // 广告服务, CalculateType 1, 0.03
  g.edit(0, kIncome, "10000", w.ctx);
  // The item's fraction 0.03 is shown as the percent "3". 10000 × 3% gives 300.00 declared, and
  // with no credit or relief typed the payable is the same 300.00.
  EXPECT_EQ(g.cell(0, kRate), "3");
  EXPECT_EQ(g.cell(0, kDeclared), "300.00");
  EXPECT_EQ(g.cell(0, kPayable), "300.00");
  EXPECT_EQ(w.check(g), std::nullopt);

  struct Case {
    const char* kind;
    int column;
    const char* text;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"96", -1, "", "第1行税种与项目不符！"},
      {"82", kCredit, "400", "第1行实缴税额必须为金额！"},
      {"82", kPolicyRelief, "10", "第1行政策性减免金额不为零，减免税依据不能为空！"},
      {"82", kPolicyRelief, "x", "第1行政策性减免金额必须为金额数量！"},
  };
  // Every case first sets item 950101, so kind 96 keeps an item of another kind. For kind 82 the
  // item is replaced by 820101 before the income and the case's own cell are typed.
  for (const Case& c : cases) {
    GridData h(fundsGrid());
    h.edit(0, kKind, c.kind, w.ctx);
    h.edit(0, kItem, "950101", w.ctx);
    if (std::string(c.kind) == "82") h.edit(0, kItem, "820101", w.ctx);
    h.edit(0, kIncome, "10000", w.ctx);
    if (c.column >= 0) h.edit(0, c.column, c.text, w.ctx);
    EXPECT_EQ(w.check(h), c.message) << c.kind << " " << c.text;
  }
  EXPECT_EQ(w.check(GridData(fundsGrid())), std::nullopt) << "no at-least-one rule";
}

TEST(Funds, ReliefBasisComesBackFromTheSummary) {
  World w;
  GridData g(fundsGrid());
  g.edit(0, kKind, "96", w.ctx);
  g.edit(0, kItem, "960101", w.ctx);
  g.edit(0, kIncome, "100000", w.ctx);
  g.edit(0, kPolicyRelief, "20", w.ctx);
  g.edit(0, kReliefBasis, "9600101", w.ctx);
  g.edit(1, kKind, "95", w.ctx);
  g.edit(1, kItem, "950101", w.ctx);
  g.edit(1, kIncome, "50000", w.ctx);
  // Row 0 at the stored rate 0.001: 100000 × 0.001 = 100 declared, less the 20 relief, gives
  // 80.00.
  EXPECT_EQ(g.cell(0, kPayable), "80.00");
  auto saved = testing::saveAndReopen(fundsDefinition(), {&g}, w.session, w.today);
  // TaxFinal sums the payable of both rows, so row 1 adds 50.00 to row 0's 80.00.
  EXPECT_EQ(saved.entry.TaxFinal, "130.00");
  const Record& row = saved.content.tables[0].details[0].at(0);
  // In the saved row, Item_0 is empty, Item_1 holds the kind and Item_4 holds the rate as a
  // fraction, not as the shown percent.
  EXPECT_EQ(row["Item_0"], "");
  EXPECT_EQ(row["Item_1"], "96");
  EXPECT_EQ(row["Item_4"], "0.001");
  EXPECT_EQ(row["DerateTaxItemCode"], "9600101");
  const GridData& back = *saved.grids[0];
  ASSERT_EQ(back.rowCount(), 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(back.cell(r, c), g.cell(r, c)) << r << " " << c;
  // A reopened return passes its rules again without the basis picked anew.
  EXPECT_EQ(w.check(back), std::nullopt);
}

}  // namespace
}  // namespace quill
