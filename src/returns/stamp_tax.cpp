/*
 * Builds the stamp tax grid and return definition once each, as function-local statics that later
 * calls share. In each row, the operator picks an item and then a contract category keyed by that
 * item. Each pick is also copied into the exempt item and exempt category columns, which are
 * calculated rather than typed. rateStep takes the rate from the category and computes the tax
 * due. It then takes off the credit and the exempt tax to fill the hidden payable column. The
 * validation rules check each row, and the return's total is the sum in the footer of the payable
 * column.
 */
#include "returns/stamp_tax.h"

#include "engine/rate_step.h"
#include "engine/row_math.h"
#include "engine/rules.h"

namespace quill {

using namespace stamp_tax;

namespace {

using K = CellKind;
using F = FooterKind;

}  // namespace

const GridDefinition& stampTaxGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "stampGrid";
    // Every column in this table has an id from the stamp_tax enum, and kColumns gives their
    // count.
    g.columns = columnTable(g.name, kColumns, {
        {.id = kItem, .heading = "一、应税项目\n(按照税目栏内容填写)", .width = 180, .kind = K::Pick,
         .footer = F::Total, .footerCentred = true, .pick = picks::taxItems, .copyTo = kExemptItem},
        {.id = kCategory, .heading = "合同类别编码\n(按照征税范围代码填写)", .width = 180,
         .kind = K::Pick, .footerCentred = true, .pick = picks::scopes, .pickKey = kItem,
         .copyTo = kExemptCategory},
        {.id = kAmount, .heading = "件数或合同金额", .width = 100, .amount = true, .footer = F::Sum},
        {.id = kRate, .heading = "税率\n%", .width = 55, .kind = K::Calc, .rate = true,
         .footerCentred = true},
        {.id = kCredit, .heading = "抵扣额", .width = 100, .amount = true, .footer = F::Sum},
        {.id = kTaxDue, .heading = "应纳税额", .width = 100, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kExemptItem, .heading = "二、免税项目\n(按照税目栏内容填写)", .width = 184,
         .kind = K::Calc, .footerCentred = true},
        {.id = kExemptCategory, .heading = "合同类别编码\n(按照征税范围代码填写)", .width = 186,
         .kind = K::Calc, .footerCentred = true},
        {.id = kExemptTax, .heading = "免税税额", .width = 100, .amount = true, .footer = F::Sum},
        {.id = kRelief, .heading = "减免税依据", .width = 114, .kind = K::Pick, .footerCentred = true,
         .pick = picks::reliefItems},
        {.id = kPayable, .heading = "", .width = 64, .kind = K::Calc, .amount = true, .hidden = true,
         .footer = F::Sum},
    });
    g.initialRows = 9;
    g.visibleRows = 11;
    g.enterAppendColumn = kExemptTax;
    g.pickAppendColumn = kRelief;
    // The detail rows are stored as RSB004Detail_1 records. The main record comes from the monthly
    // header.
    g.record = &recordLayout("RSB004Detail_1");
    // Items, contract categories and relief bases carry; the contract amounts
    // are the period's own. The exempt item and category follow their picks.
    g.carry = {.columns = {kItem, kCategory, kRelief}, .flatRates = {{kCategory, kRate}}};
    // Both the credit and the exempt tax are deductions, and the payable result goes to the hidden
    // column. zeroWithRate is set here, but the surcharge grid does not set it.
    g.recalc = rateStep({.item = kCategory, .base = kAmount, .rate = kRate, .tax = kTaxDue,
                          .deductions = {kCredit, kExemptTax}, .payable = kPayable,
                          .zeroWithRate = true});
    using namespace rules;
    // For each number column, the isNumber rule comes before its nonNegative rule. The relief
    // basis is required only when the exempt tax is non-zero.
    g.rules = {
        notBlank(kItem, "行应税项目不能为空！"),
        notBlank(kCategory, "行合同类别编码不能为空！"),
        startsWithColumn(kCategory, kItem, "行应税项目与合同类别编码不符！"),
        isNumber(kAmount, "行件数或合同金额必须为金额数量！"),
        nonNegative(kAmount, "行件数或合同金额必须大于等于零！"),
        isNumber(kCredit, "行抵扣额必须为金额数量！"),
        nonNegative(kCredit, "行抵扣额必须大于等于零！"),
        isNumber(kExemptTax, "行免税税额必须为金额数量！"),
        nonNegative(kExemptTax, "行免税税额必须大于等于零！"),
        notBlank(kTaxDue, "行应纳税额不能为空！"),
        nonNegativeWhenNumber(kTaxDue, "行应纳税额必须大于等于零！"),
        nonNegativeWhenNumber(kPayable, "行实纳税额必须大于等于零！"),
        requiredWhenNonZero(kExemptTax, kRelief, "行免税税额不为零，减免税依据不能为空！"),
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& stampTaxDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB004";
    s.header = HeaderKind::Monthly;
    // With a single grid, index 0 in taxFinal is always this grid.
    s.grids = {&stampTaxGrid()};
    // The total payable is the sum of the hidden payable column.
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      return grids.at(0)->footer().at(kPayable);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
