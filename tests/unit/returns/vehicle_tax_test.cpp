// The vehicle and vessel returns: the licence tax's unit tax by number, its
// rules, and the typed use tax with its single rule.
#include "returns/vehicle_tax.h"

#include <gtest/gtest.h>

#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace vehicle_tax;

// Tests two vehicle returns with one World holding a program folder, the sample session and a
// filing date. check takes the definition, so the same helper runs the rules of either return. In
// the licence grid (SB027), picking a vehicle type fills the name and unit tax and derives the
// yearly tax and defaults. The use grid (SB010) has no pick list and takes every figure as typed.
struct World {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  Date today{2026, 8, 3};
  std::optional<std::string> check(const ReturnDefinition& def, const GridData& g) {
    const ReturnInput input{"id", defaultPeriod(def.header, today), {}, {}, {&g}};
    return checkReturn(def, input, today);
  }
};

TEST(VehicleTax, LicenceRowFromThePickedType) {
  World w;
  const RecalcContext ctx{w.session.dictionaries, "SB027"};
  GridData g(vehicleLicenceGrid());
  g.edit(0, kCode, "280101", ctx);  // 大型客车, CalculateType 2, 240
  EXPECT_EQ(g.cell(0, kName), "大型客车");
  g.edit(0, kStandard, "3", ctx);
  // 240 x 3 = 720.00 yearly tax. Exempt standard and credit default to 0 and 0.00, and the payable
  // follows the typed period tax of 360.
  EXPECT_EQ(g.cell(0, kUnitTax), "240");
  EXPECT_EQ(g.cell(0, kYearTax), "720.00");
  EXPECT_EQ(g.cell(0, kExemptStandard), "0");
  EXPECT_EQ(g.cell(0, kCredit), "0.00");
  g.edit(0, kPeriodTax, "360", ctx);
  EXPECT_EQ(g.cell(0, kPayable), "360.00");
  g.edit(0, kCode, "", ctx);
  EXPECT_EQ(g.cell(0, kName), "大型客车") << "clearing the code leaves the name";

  struct Case {
    int column;
    const char* text;
    std::optional<std::string> message;
  };
  // Each case starts from a passing row. Column -1 makes no edit, so the first case shows that the
  // base row passes.
  const std::vector<Case> cases = {
      {-1, "", std::nullopt},
      {kStandard, "x", "第1行计税标准必须为数字！"},
      {kExemptStandard, "1", "第1行免税税额不为零，减免税依据不能为空！"},
      {kCredit, "-2", "第1行抵扣额必须大于等于零！"},
      {kPeriodTax, "", "第1行本期应纳税额必须为金额！"},
  };
  for (const Case& c : cases) {
    GridData h(vehicleLicenceGrid());
    h.edit(0, kCode, "280101", ctx);
    h.edit(0, kStandard, "3", ctx);
    h.edit(0, kPeriodTax, "360", ctx);
    if (c.column >= 0) h.edit(0, c.column, c.text, ctx);
    EXPECT_EQ(w.check(vehicleLicenceDefinition(), h), c.message) << c.column;
  }
  // g is saved with its code cleared and its name kept. Its payable of 360.00 becomes the final
  // tax, and every cell reopens unchanged.
  auto saved = testing::saveAndReopen(vehicleLicenceDefinition(), {&g}, w.session, w.today);
  EXPECT_EQ(saved.entry.TaxFinal, "360.00");
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(saved.grids[0]->cell(0, c), g.cell(0, c)) << c;
}

TEST(VehicleTax, UseTaxIsTypedAndNeedsOnlyThePayable) {
  World w;
  const RecalcContext ctx{w.session.dictionaries, "SB010"};
  GridData g(vehicleUseGrid());
  EXPECT_TRUE(g.editable(0, kName));
  EXPECT_TRUE(g.editable(0, kUnitTax));
  // With no pick source, the code column takes free text such as a vehicle name.
  EXPECT_EQ(g.pickSource(0, kCode), nullptr);
  g.edit(0, kCode, "小型客车", ctx);
  // With only a code typed, the first rule to fail is the empty payable.
  EXPECT_EQ(w.check(vehicleUseDefinition(), g), "第1行本期应缴税额不能为空！");
  g.edit(0, kStandard, "2", ctx);
  g.edit(0, kUnitTax, "200", ctx);
  // Yearly tax is still standard x unit tax, 2 x 200 = 400.00. The credit gets no default, so it
  // and the exempt standard are typed before the row passes.
  EXPECT_EQ(g.cell(0, kYearTax), "400.00");
  EXPECT_EQ(g.cell(0, kCredit), "") << "no defaults in the use tax";
  g.edit(0, kPeriodTax, "200", ctx);
  g.edit(0, kExemptStandard, "0", ctx);
  g.edit(0, kCredit, "0", ctx);
  EXPECT_EQ(g.cell(0, kPayable), "200.00");
  EXPECT_EQ(w.check(vehicleUseDefinition(), g), std::nullopt);
  auto saved = testing::saveAndReopen(vehicleUseDefinition(), {&g}, w.session, w.today);
  EXPECT_EQ(saved.entry.TaxFinal, "200.00");
  for (int c = 0; c < kColumns; ++c) EXPECT_EQ(saved.grids[0]->cell(0, c), g.cell(0, c)) << c;
}

}  // namespace
}  // namespace quill
