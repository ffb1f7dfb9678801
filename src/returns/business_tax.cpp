/*
 * Defines the business tax return SB001 as data for the grid-form engine: a tax grid and a
 * withholding grid, each with its column table, carried columns, detail record layout, row
 * recalculation and validation rules. Each definition is built once inside a function-local static
 * and returned by reference, so every caller shares one instance. The return definition lists both
 * grids in display order. It reads its total payable from the tax grid's footer, which the grid
 * keeps as a running two-decimal sum.
 */
#include "returns/business_tax.h"

#include "engine/rate_step.h"
#include "engine/row_math.h"
#include "engine/rules.h"

namespace quill {

using namespace business_tax;

namespace {

// Recomputes one tax row in dependency order: turnover, then the rate from scope and turnover,
// then exempt turnover, tax due, exempt tax and payable. Each step runs only when its inputs are
// amounts, so a half-filled row leaves the later cells as they were. Example: income 1000 with a
// blank deduction gives deduction 0.00 and turnover 1000.00; with credit 5 the payable is tax due
// minus exempt tax minus 5.
void recalcTax(RowRef& r, const RecalcContext& ctx) {
  // A blank deduction is read as zero, so typing only the income already yields a turnover.
  if (r.isNumber(kIncome) && r.blank(kIncomeDeduction)) r.set(kIncomeDeduction, "0.00");
  if (r.isNumber(kIncome) && r.isNumber(kIncomeDeduction)) {
    setAmount(r, kTurnover, numberAt(r, kIncome) - numberAt(r, kIncomeDeduction));
    // Blank exempt and credit cells are passed to zeroIfBlank only once turnover is known; the
    // payable step below needs all three as numbers.
    zeroIfBlank(r, {kExemptIncome, kExemptDeduction, kCredit});
  }
  // The rate depends on both scope and turnover, so it is set only after turnover is computed
  // above; a blank scope leaves the rate untouched.
  if (!r.blank(kScope) && r.isNumber(kTurnover))
    setRate(r, kRate, rateFor(ctx, r.text(kScope), r.text(kTurnover)), {kTaxDue, kExemptTax, kPayable});
  if (r.isNumber(kExemptIncome) && r.isNumber(kExemptDeduction))
    setAmount(r, kExemptTurnover, numberAt(r, kExemptIncome) - numberAt(r, kExemptDeduction));
  if (r.isNumber(kTurnover) && r.isNumber(kRate))
    setAmount(r, kTaxDue, taxAt(ctx, r.text(kScope), numberAt(r, kTurnover), numberAt(r, kRate)));
  if (r.isNumber(kExemptTurnover) && r.isNumber(kRate))
    setAmount(r, kExemptTax,
              taxAt(ctx, r.text(kScope), numberAt(r, kExemptTurnover), numberAt(r, kRate)));
  // Payable needs tax due, exempt tax and credit all as amounts; with any one of them missing it
  // keeps its previous text.
  if (r.isNumber(kTaxDue) && r.isNumber(kExemptTax) && r.isNumber(kCredit))
    setAmount(r, kPayable, numberAt(r, kTaxDue) - numberAt(r, kExemptTax) - numberAt(r, kCredit));
}

using K = CellKind;
using F = FooterKind;

}  // namespace

// The tax grid: item and scope are picked, the scope list keyed by the row's item; calculated
// amounts are summed in the footer, and the item column's footer shows the total label.
const GridDefinition& businessTaxGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "taxGrid";
    g.columns = columnTable(g.name, kTaxColumns, {
        {.id = kTaxItem, .heading = "适用税目", .width = 100, .kind = K::Pick,
         .footer = F::Total, .footerCentred = true, .pick = picks::taxItems},
        {.id = kScope, .heading = "征税范围(选填代码)", .width = 100, .kind = K::Pick,
         .footerCentred = true, .pick = picks::scopes, .pickKey = kTaxItem},
        {.id = kIncome, .heading = "应税收入", .amount = true, .footerCentred = true},
        {.id = kIncomeDeduction, .heading = "应税收入减除额", .amount = true, .footerCentred = true},
        {.id = kTurnover, .heading = "应税营业额", .kind = K::Calc, .amount = true, .footer = F::Sum},
        {.id = kExemptIncome, .heading = "免税收入", .amount = true, .footerCentred = true},
        {.id = kExemptDeduction, .heading = "免税收入减除额", .amount = true, .footerCentred = true},
        {.id = kExemptTurnover, .heading = "免税营业额", .width = 95, .kind = K::Calc,
         .amount = true, .footer = F::Sum},
        {.id = kRate, .heading = "税率(%)", .width = 44, .kind = K::Calc, .amount = true,
         .rate = true, .footerCentred = true},
        {.id = kTaxDue, .heading = "应纳税额", .kind = K::Calc, .amount = true, .footer = F::Sum},
        {.id = kExemptTax, .heading = "免税税额", .width = 79, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kCredit, .heading = "抵扣额", .width = 89, .amount = true, .footer = F::Sum,
         .footerCentred = true},
        {.id = kPayable, .heading = "应缴税额", .width = 77, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kRelief, .heading = "减免税依据", .width = 67, .kind = K::Pick, .footerCentred = true,
         .pick = picks::reliefItems},
    });
    g.record = &recordLayout("RSB001Detail_1");
    // Items, scopes and relief bases carry; every amount is the period's own.
    g.carry = {.columns = {kTaxItem, kScope, kRelief}, .flatRates = {{kScope, kRate}}};
    g.recalc = recalcTax;
    using namespace rules;
    // The rules run in this order and the first one a row fails becomes the message, so for each
    // column the presence or number check comes before its sign check and the operator sees the
    // more basic error first.
    g.rules = {
        notBlank(kTaxItem, "行适用税目不能为空！"),
        notBlank(kScope, "行征税范围不能为空！"),
        startsWithColumn(kScope, kTaxItem, "行适用税目和征税范围不符！"),
        isNumber(kIncome, "行应税收入必须为金额！"),
        nonNegative(kIncome, "行应税收入必须大于等于零！"),
        isNumber(kIncomeDeduction, "行应税收入减除额必须为金额！"),
        nonNegative(kIncomeDeduction, "行应税收入减除额必须大于等于零！"),
        isNumber(kExemptIncome, "行免税收入必须为金额！"),
        nonNegative(kExemptIncome, "行免税收入必须大于等于零！"),
        isNumber(kExemptDeduction, "行免税收入减除额必须为金额！"),
        nonNegative(kExemptDeduction, "行免税收入减除额必须大于等于零！"),
        isNumber(kCredit, "行抵扣额必须为金额！"),
        nonNegative(kCredit, "行抵扣额必须大于等于零！"),
        nonNegativeWhenNumber(kTaxDue, "行应纳税额必须大于等于零！"),
        notBlank(kPayable, "行应缴税额不能为空！"),
        nonNegativeWhenNumber(kPayable, "行应缴税额必须大于等于零！"),
        requiredWhenNonZero(kExemptIncome, kRelief, "行免税收入不为零，减免税依据不能为空！"),
    };
    return g;
  }();
  return def;
}

// The withholding grid: one row per withheld taxpayer, whose rate, tax and remit come from the
// shared rate step over scope, turnover, exempt tax and credit.
const GridDefinition& businessWithholdingGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "withholdingGrid";
    g.columns = columnTable(g.name, kWithholdingColumns, {
        {.id = kWithheldCode, .heading = "被代扣代缴纳税人代码", .width = 102, .footer = F::Total,
         .footerCentred = true},
        {.id = kWithheldName, .heading = "被代扣代缴纳税人名称", .width = 140, .footerCentred = true},
        {.id = kWTaxItem, .heading = "适用税目", .width = 100, .kind = K::Pick, .footerCentred = true,
         .pick = picks::taxItems},
        {.id = kWScope, .heading = "征税范围", .width = 100, .kind = K::Pick, .footerCentred = true,
         .pick = picks::scopes, .pickKey = kWTaxItem},
        {.id = kWTurnover, .heading = "应扣缴营业额", .width = 100, .amount = true,
         .footerCentred = true},
        {.id = kWRate, .heading = "税率(%)", .width = 47, .kind = K::Calc, .amount = true,
         .rate = true, .footerCentred = true},
        {.id = kWTax, .heading = "应扣缴税额", .width = 88, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kWExemptTax, .heading = "免税税额", .width = 88, .amount = true, .footer = F::Sum},
        {.id = kWCredit, .heading = "抵扣额", .width = 88, .amount = true, .footer = F::Sum},
        {.id = kWRemit, .heading = "应解缴税额", .width = 90, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kWRelief, .heading = "减免税依据", .width = 90, .kind = K::Pick, .footerCentred = true,
         .pick = picks::reliefItems},
    });
    // Cells of this grid hold at most 30 characters; the default 0 means no limit.
    g.maxCellLength = 30;
    // Messages of this grid read like 代扣代缴情况第2行适用税目不能为空！: the prefix, the one-based row number,
    // then the rule text.
    g.rowPrefix = "代扣代缴情况第";
    g.record = &recordLayout("RSB001Detail_2");
    // The withheld taxpayers with their items carry; their turnover is the period's own.
    g.carry = {.columns = {kWithheldCode, kWithheldName, kWTaxItem, kWScope, kWRelief},
               .flatRates = {{kWScope, kWRate}}};
    g.recalc = rateStep({.item = kWScope, .base = kWTurnover, .rate = kWRate, .tax = kWTax,
                          .deductions = {kWExemptTax, kWCredit}, .payable = kWRemit});
    using namespace rules;
    // This rule replaces the grid prefix with 第, so its message for the second row is
    // 第2行免税税额不为零，减免税依据不能为空！.
    RowRule relief = requiredWhenNonZero(kWExemptTax, kWRelief, "行免税税额不为零，减免税依据不能为空！");
    relief.prefix = "第";
    g.rules = {
        notBlank(kWithheldCode, "行被代口代缴纳税人代码不能为空！"),
        alphanumeric(kWithheldCode, 15, "行被代口代缴纳税人代码必须为15位数字或字母！"),
        notBlank(kWithheldName, "行被代扣代缴纳税人名称不能为空！"),
        notBlank(kWTaxItem, "行适用税目不能为空！"),
        notBlank(kWScope, "行征税范围不能为空！"),
        startsWithColumn(kWScope, kWTaxItem, "行适用税目和征税范围不符！"),
        isNumber(kWTurnover, "行应扣缴营业额必须为金额！"),
        isNumber(kWExemptTax, "行免税税额必须为金额！"),
        isNumber(kWCredit, "行抵扣额必须为金额！"),
        nonNegativeWhenNumber(kWTax, "行应扣缴税额必须大于等于零！"),
        notBlank(kWRemit, "行应解缴税额不能为空！"),
        nonNegativeWhenNumber(kWRemit, "行应解缴税额必须大于等于零！"),
        relief,
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& businessTaxDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB001";
    s.header = HeaderKind::Monthly;
    s.periodEditable = true;
    // Grids and titles pair up by index; the tax grid has an empty title.
    s.grids = {&businessTaxGrid(), &businessWithholdingGrid()};
    s.gridTitles = {"", "扣 缴 义 务 人 代 扣 代 缴 情 况"};
    // The total payable is the footer sum of "应缴税额".
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      // Only the first grid's footer is read; at() throws if the grid list is empty or the footer
      // is shorter than kPayable.
      return grids.at(0)->footer().at(kPayable);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
