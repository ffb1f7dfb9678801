/*
 * Defines two returns that share one grid design built by vehicleGrid(typed). SB027 has code picks
 * and a looked-up unit tax, while SB010 has every cell typed. Both recalc functions use
 * computeTaxes and computeExemptAndPayable. Only recalcLicence looks up the unit tax and fills
 * blank exempt standards and credits with zero. Each grid and each return is built once into a
 * function-local static, and each return's final tax is the footer sum of the payable column.
 */
#include "returns/vehicle_tax.h"

#include "engine/row_math.h"
#include "engine/rules.h"

namespace quill {

using namespace vehicle_tax;

namespace {

// The taxes from the standard and the unit tax, shared by both returns.
void computeTaxes(RowRef& r) {
  // For example, a standard of 3 at a unit tax of 480 gives an annual tax of 1440.
  if (r.isNumber(kStandard) && r.isNumber(kUnitTax))
    setAmount(r, kYearTax, numberAt(r, kStandard) * numberAt(r, kUnitTax));
}
void computeExemptAndPayable(RowRef& r) {
  // Exempt tax is the exempt standard times the unit tax. Payable is the typed period tax less the
  // exempt tax and the credit, and it waits until all three are numbers.
  if (r.isNumber(kExemptStandard) && r.isNumber(kUnitTax))
    setAmount(r, kExemptTax, numberAt(r, kExemptStandard) * numberAt(r, kUnitTax));
  if (r.isNumber(kPeriodTax) && r.isNumber(kExemptTax) && r.isNumber(kCredit))
    setAmount(r, kPayable, numberAt(r, kPeriodTax) - numberAt(r, kExemptTax) - numberAt(r, kCredit));
}

// Looks up the unit tax with the standard as the divisor, marking the three columns that depend on
// it.
void recalcLicence(RowRef& r, const RecalcContext& ctx) {
  if (!r.blank(kCode) && r.isNumber(kStandard))
    setRate(r, kUnitTax, rateFor(ctx, r.text(kCode), "0", r.text(kStandard)),
            {kYearTax, kExemptTax, kPayable});
  computeTaxes(r);
  // Once an annual tax can be computed, a blank exempt standard and a blank credit become 0, so
  // the payable amount follows without further typing.
  if (r.isNumber(kStandard) && r.isNumber(kUnitTax)) {
    if (r.blank(kExemptStandard)) r.set(kExemptStandard, "0");
    zeroIfBlank(r, {kCredit});
  }
  computeExemptAndPayable(r);
}

// There is no lookup and no zero-filling here, so a payable amount appears only after the unit
// tax, exempt standard, period tax and credit have all been typed.
void recalcUse(RowRef& r, const RecalcContext&) {
  computeTaxes(r);
  computeExemptAndPayable(r);
}

using K = CellKind;
using F = FooterKind;

// The columns of both grids; `typed` makes the looked-up cells entries.
std::vector<ColumnDefinition> vehicleColumns(bool typed) {
  // When typed, the pick cells and the looked-up cells all become plain entries.
  const K pick = typed ? K::Entry : K::Pick;
  const K lookedUp = typed ? K::Entry : K::Calc;
  // In the typed layout the first two headings swap, the code column gets no pick list, and nameTo
  // is -1.
  return columnTable("vehicleGrid", kColumns, {
      {.id = kCode, .heading = typed ? "名称" : "代码", .width = 100, .kind = pick,
       .footer = F::Total, .footerCentred = true,
       .pick = typed ? nullptr : picks::articleItems, .nameTo = typed ? -1 : kName},
      {.id = kName, .heading = typed ? "代码" : "名称", .width = 100, .kind = lookedUp,
       .footerCentred = true},
      {.id = kStandard, .heading = "计税标准\n(辆/吨)", .width = 100, .footer = F::Sum},
      {.id = kUnitTax, .heading = "年单位税额", .width = 100, .kind = lookedUp, .amount = true,
       .footerCentred = true},
      {.id = kYearTax, .heading = "全年应纳税额", .width = 100, .kind = K::Calc, .amount = true,
       .footer = F::Sum},
      {.id = kPeriodTax, .heading = "本期应纳税额", .width = 100, .amount = true,
       .footer = F::Sum},
      {.id = kExemptStandard, .heading = "免税计税标准\n(辆/吨)", .width = 100,
       .footer = F::Sum},
      {.id = kExemptTax, .heading = "免税税额", .width = 100, .kind = K::Calc, .amount = true,
       .footer = F::Sum},
      {.id = kCredit, .heading = "抵扣额", .width = 100, .amount = true, .footer = F::Sum},
      {.id = kPayable, .heading = "本期应缴税额", .width = 100, .kind = K::Calc, .amount = true,
       .footer = F::Sum},
      {.id = kRelief, .heading = "减免税依据", .width = 91, .kind = pick, .footerCentred = true,
       .pick = typed ? nullptr : picks::reliefItems},
  });
}

// Returns the shared design by value, so each static can add its own record layout, recalc
// function and rules.
GridDefinition vehicleGrid(bool typed) {
  GridDefinition g;
  g.name = "vehicleGrid";
  g.columns = vehicleColumns(typed);
  g.headingRows = 2;
  g.headingHeight = 42;
  g.headingGroups = {{kCode, 2, "车船类型"}};
  g.initialRows = 7;
  g.visibleRows = 10;
  g.enterAppendColumn = kRelief;
  g.pickAppendColumn = kRelief;
  // The vehicles held carry: their type, numbers or tonnage, exempt ones and
  // relief basis; the period's tax and credits are its own. Typed returns
  // also keep the name and the unit tax the operator typed.
  g.carry.columns = {kCode, kStandard, kExemptStandard, kRelief};
  // The typed design also carries the name and the unit tax, which recalcUse never fills.
  if (typed) g.carry.columns = {kCode, kName, kStandard, kUnitTax, kExemptStandard, kRelief};
  return g;
}

// The return keeps a pointer to grid, so grid must outlive it. Both callers pass function-local
// statics.
ReturnDefinition vehicleReturn(const std::string& typeCode, const GridDefinition& grid) {
  ReturnDefinition s;
  s.typeCode = typeCode;
  s.header = HeaderKind::HalfYearly;
  s.grids = {&grid};
  s.taxFinal = [](const std::vector<const GridData*>& grids) {
    return grids.at(0)->footer().at(kPayable);
  };
  return s;
}

}  // namespace

const GridDefinition& vehicleLicenceGrid() {
  static const GridDefinition def = [] {
    GridDefinition g = vehicleGrid(false);
    g.record = &recordLayout("RSB027Detail_1");
    g.recalc = recalcLicence;
    using namespace rules;
    g.rules = {
        notBlank(kCode, "行车船类型代码不能为空！"),
        isNumber(kStandard, "行计税标准必须为数字！"),
        nonNegative(kStandard, "行计税标准必须大于等于零！"),
        isNumber(kUnitTax, "行年单位税额必须为金额！"),
        nonNegative(kUnitTax, "行年单位税额必须大于等于零！"),
        isNumber(kPeriodTax, "行本期应纳税额必须为金额！"),
        nonNegative(kPeriodTax, "行本期应纳税额必须大于等于零！"),
        isNumber(kExemptStandard, "行免税计税标准必须为数字！"),
        nonNegative(kExemptStandard, "行免税计税标准必须大于等于零！"),
        isNumber(kCredit, "行抵扣额必须为金额！"),
        nonNegative(kCredit, "行抵扣额必须大于等于零！"),
        notBlank(kPayable, "行本期应缴税额不能为空！"),
        nonNegativeWhenNumber(kPayable, "行本期应缴税额必须大于等于零！"),
        requiredWhenNonZero(kExemptTax, kRelief, "行免税税额不为零，减免税依据不能为空！"),
    };
    return g;
  }();
  return def;
}

const GridDefinition& vehicleUseGrid() {
  static const GridDefinition def = [] {
    GridDefinition g = vehicleGrid(true);
    g.record = &recordLayout("RSB010Detail_1");
    g.recalc = recalcUse;
    // SB010 checks only that the payable cell is not blank.
    g.rules = {rules::notBlank(kPayable, "行本期应缴税额不能为空！")};
    return g;
  }();
  return def;
}

const ReturnDefinition& vehicleLicenceDefinition() {
  // Calling vehicleLicenceGrid() here builds the grid's static before the return that points to
  // it.
  static const ReturnDefinition def = vehicleReturn("SB027", vehicleLicenceGrid());
  return def;
}

const ReturnDefinition& vehicleUseDefinition() {
  static const ReturnDefinition def = vehicleReturn("SB010", vehicleUseGrid());
  return def;
}

}  // namespace quill
