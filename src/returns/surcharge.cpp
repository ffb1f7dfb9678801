/*
 * Builds the surcharge grid and return definition once each, as function-local statics. The kind
 * column offers two fixed codes. The basis and relief-basis picks look up their items in the
 * section that the row's kind names, and the grid is set to refuse them until a kind is chosen.
 * rateStep takes the rate from the basis and computes the tax due. It then subtracts the relief
 * and the credit to give the payable amount. The return's total is the sum in the footer of the
 * payable column. A return whose rows are all empty may still be saved.
 */
#include "returns/surcharge.h"

#include "engine/rate_step.h"
#include "engine/row_math.h"
#include "engine/rules.h"

namespace quill {

using namespace surcharge;

namespace {

// The two kinds of the form, with the names the status bar shows.
std::vector<PickEntry> kinds(const PickRequest&) {
  // The codes "10" and "70" are the only kinds that sectionOf maps to a section.
  return {{"10", "城市维护建设税"}, {"70", "教育费附加"}};
}

// The section of the return that the row's kind names: SB0031 or SB0032.
std::string sectionOf(const RowRef& row) {
  const std::string& kind = row.text(kKind);
  // "10" gives SB0031 and "70" gives SB0032. Any other text, including an empty kind, gives an
  // empty section name.
  return kind == "10" ? "SB0031" : kind == "70" ? "SB0032" : "";
}

std::vector<PickEntry> bases(const PickRequest& q) {
  return picks::articleItemsOf(q.dictionaries, sectionOf(q.row));
}

std::vector<PickEntry> reliefs(const PickRequest& q) {
  return picks::reliefItemsOf(q.dictionaries, sectionOf(q.row));
}

using K = CellKind;
using F = FooterKind;

}  // namespace

const GridDefinition& surchargeGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "surchargeGrid";
    g.columns = columnTable(g.name, kColumns, {
        {.id = kKind, .heading = "税种", .width = 90, .kind = K::Pick, .footer = F::Label,
         .footerCentred = true, .footerText = "合      计", .pick = kinds},
        {.id = kBasis, .heading = "计税依据", .width = 90, .kind = K::Pick, .footerCentred = true,
         .pick = bases, .dependsOn = kKind, .dependsText = "请先选择税种！"},
        {.id = kAmount, .heading = "计税金额", .width = 72, .amount = true, .footer = F::Sum},
        {.id = kRate, .heading = "税率(％)", .width = 72, .kind = K::Calc, .rate = true,
         .footerCentred = true},
        {.id = kTaxDue, .heading = "应纳税额", .width = 72, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kRelief, .heading = "减免税额", .width = 72, .amount = true, .footerCentred = true},
        {.id = kCredit, .heading = "抵扣额", .width = 72, .amount = true, .footerCentred = true},
        {.id = kPayable, .heading = "应缴税额", .width = 72, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kReliefBasis, .heading = "减免税依据", .width = 79, .kind = K::Pick,
         .footerCentred = true, .pick = reliefs, .dependsOn = kKind,
         .dependsText = "请先选择税种！"},
    });
    g.headingHeight = 21;
    g.initialRows = 10;
    g.visibleRows = 12;
    g.record = &recordLayout("RSB003Detail_1");
    // Kinds, bases and relief bases carry; the amounts taxed are the period's own.
    g.carry = {.columns = {kKind, kBasis, kReliefBasis}, .flatRates = {{kBasis, kRate}}};
    // Relief and credit are the deductions. Unlike the stamp grid, zeroWithRate is not set.
    g.recalc = rateStep({.item = kBasis, .base = kAmount, .rate = kRate, .tax = kTaxDue,
                          .deductions = {kRelief, kCredit}, .payable = kPayable});
    using namespace rules;
    // Tax due has no notBlank rule here, but the payable column does.
    g.rules = {
        notBlank(kKind, "行税种不能为空！"),
        notBlank(kBasis, "行计税依据不能为空！"),
        startsWithColumn(kBasis, kKind, "行税种与计税依据不符！", 2),
        isNumber(kAmount, "行计税金额必须为金额！"),
        nonNegative(kAmount, "行计税金额必须大于等于零！"),
        isNumber(kRelief, "行减免税额为金额！"),
        nonNegative(kRelief, "行减免税额必须大于等于零！"),
        isNumber(kCredit, "行抵扣额必须为金额！"),
        nonNegative(kCredit, "行抵扣额必须大于等于零！"),
        nonNegativeWhenNumber(kTaxDue, "行应纳税额必须大于等于零！"),
        notBlank(kPayable, "行应缴税额不能为空！"),
        nonNegativeWhenNumber(kPayable, "行应缴税额必须大于等于零！"),
        requiredWhenNonZero(kRelief, kReliefBasis, "行减免税额不为零，减免税依据不能为空！"),
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& surchargeDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB003";
    s.header = HeaderKind::Monthly;
    s.grids = {&surchargeGrid()};
    s.atLeastOneRow = false;  // a return of empty rows is saved with no rows
    // With a single grid, index 0 is this grid, and the total is the footer sum of its payable
    // column.
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      return grids.at(0)->footer().at(kPayable);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
