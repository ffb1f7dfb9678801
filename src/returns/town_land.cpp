/*
 * Defines the town land use tax grid and the SB011 return, each built once by a lambda into a
 * function-local static. recalcLand derives the unit tax, the annual tax, the exempt tax and the
 * amount payable from the cells the operator fills. The rules check each row, and the return's
 * final tax is the footer sum of the payable column.
 */
#include "returns/town_land.h"

#include "engine/row_math.h"
#include "engine/rules.h"

namespace quill {

using namespace town_land;

namespace {

// Tax is area x unit tax; the unit tax is looked up with the area as the divisor.
void recalcLand(RowRef& r, const RecalcContext& ctx) {
  // The unit tax is looked up only when a code and a numeric area are present. The three columns
  // listed are handed to setRate as the ones that depend on the unit tax.
  if (!r.blank(kCode) && r.isNumber(kArea))
    setRate(r, kUnitTax, rateFor(ctx, r.text(kCode), "0", r.text(kArea)),
            {kYearTax, kExemptTax, kPayable});
  // For example, an area of 200 at a unit tax of 3 gives an annual tax of 600. A blank exempt area
  // or credit becomes 0 here, so the later steps can run.
  if (r.isNumber(kArea) && r.isNumber(kUnitTax)) {
    setAmount(r, kYearTax, numberAt(r, kArea) * numberAt(r, kUnitTax));
    zeroIfBlank(r, {kExemptArea, kCredit});
  }
  // With an exempt area of 50 and a unit tax of 3, the exempt tax is 150.
  if (r.isNumber(kExemptArea) && r.isNumber(kUnitTax))
    setAmount(r, kExemptTax, numberAt(r, kExemptArea) * numberAt(r, kUnitTax));
  // The payable amount starts from the period tax the operator typed, not from the annual tax. A
  // period tax of 300, an exempt tax of 150 and a credit of 0 give 150.
  if (r.isNumber(kPeriodTax) && r.isNumber(kExemptTax) && r.isNumber(kCredit))
    setAmount(r, kPayable, numberAt(r, kPeriodTax) - numberAt(r, kExemptTax) - numberAt(r, kCredit));
}

using K = CellKind;
using F = FooterKind;

}  // namespace

const GridDefinition& townLandGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "landGrid";
    g.columns = columnTable(g.name, kColumns, {
        {.id = kCode, .heading = "代码", .kind = K::Pick, .footer = F::Total,
         .footerCentred = true, .pick = picks::articleItems, .nameTo = kName},
        {.id = kName, .heading = "名称", .width = 150, .kind = K::Calc, .footerCentred = true},
        {.id = kArea, .heading = "土地面积", .width = 100, .amount = true, .measure = true,
         .footer = F::Sum},
        {.id = kUnitTax, .heading = "单位税额", .width = 100, .kind = K::Calc, .amount = true,
         .footerCentred = true},
        {.id = kYearTax, .heading = "全年应纳税额", .width = 100, .kind = K::Calc,
         .amount = true, .footer = F::Sum},
        {.id = kPeriodTax, .heading = "本期应纳税额", .width = 100, .amount = true,
         .footer = F::Sum},
        {.id = kExemptArea, .heading = "免税面积", .width = 100, .amount = true, .measure = true,
         .footer = F::Sum},
        {.id = kExemptTax, .heading = "免税税额", .width = 100, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kCredit, .heading = "抵扣额", .width = 100, .amount = true, .footer = F::Sum},
        {.id = kPayable, .heading = "本期应缴税额", .width = 101, .kind = K::Calc,
         .amount = true, .footer = F::Sum},
        {.id = kRelief, .heading = "减免税依据", .kind = K::Pick, .footerCentred = true,
         .pick = picks::reliefItems},
    });
    // Two heading rows, with the group heading spanning the code and name columns.
    g.headingRows = 2;
    g.headingHeight = 42;
    g.headingGroups = {{kCode, 2, "征税对象(按征税范围代码填写)"}};
    g.initialRows = 8;
    g.visibleRows = 11;
    // Rows are stored with this record layout.
    g.record = &recordLayout("RSB011Detail_1");
    g.recalc = recalcLand;
    // The land held carries: its code, area, exempt area and relief basis.
    g.carry = {.columns = {kCode, kArea, kExemptArea, kRelief}};
    using namespace rules;
    // Each rule names one column and the message shown for a failing row. The last rule requires a
    // relief basis whenever the exempt tax is non-zero.
    g.rules = {
        notBlank(kCode, "行征税对象代码不能为空！"),
        notBlank(kName, "行征税对象名称不能为空！"),
        isNumber(kArea, "行土地面积必须为数量！"),
        nonNegative(kArea, "行土地面积必须大于等于零！"),
        isNumber(kUnitTax, "行单位税额必须为金额！"),
        nonNegative(kUnitTax, "行单位税额必须大于等于零！"),
        isNumber(kPeriodTax, "行本期应纳税额必须为金额！"),
        nonNegative(kPeriodTax, "行本期应纳税额必须大于等于零！"),
        isNumber(kExemptArea, "行免税面积必须为数量！"),
        isNumber(kCredit, "行抵扣额必须为金额！"),
        notBlank(kPayable, "行本期应缴税额不能为空！"),
        nonNegativeWhenNumber(kPayable, "行本期应缴税额必须大于等于零！"),
        requiredWhenNonZero(kExemptTax, kRelief, "行免税税额不为零，减免税依据不能为空！"),
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& townLandDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB011";
    s.header = HeaderKind::HalfYearly;
    s.grids = {&townLandGrid()};
    // The final tax is the footer of the payable column, which sums every row.
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      return grids.at(0)->footer().at(kPayable);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
