/*
 * Defines the resource tax return: a grid of taxed products and a grid of tax withheld for other
 * taxpayers, each with footers summing its tax columns. Both grids share one computation,
 * recalcQuantities, which receives its grid's column numbers through QuantityColumns, so a change
 * to the arithmetic applies to both. Picking a product code fills its name and lets the unit tax
 * be looked up. Only the first grid's payable footer is the return's total.
 */
#include "returns/resource_tax.h"

#include "engine/row_math.h"
#include "engine/rules.h"

namespace quill {

using namespace resource_tax;

namespace {

// The columns one grid's computation works on: both grids compute the same
// way, the withholding grid two columns further right.
struct QuantityColumns {
  // Column numbers within one grid; recalcResource and recalcWithholding each fill these from
  // their own enum.
  int code, quantity, unitTax, taxDue, exemptQuantity, exemptTax, credit, payable;
};

// Tax is quantity x unit tax; the unit tax is looked up with the quantity as
// the divisor and taken as it is (an amount per unit, not a percent).
void recalcQuantities(RowRef& r, const RecalcContext& ctx, const QuantityColumns& c) {
  // The unit tax is only looked up once a product code is chosen and the quantity is a number. The
  // tax due, exempt tax and payable cells are handed to setRate along with the new unit tax.
  if (!r.blank(c.code) && r.isNumber(c.quantity))
    setRate(r, c.unitTax, rateFor(ctx, r.text(c.code), "0", r.text(c.quantity)),
            {c.taxDue, c.exemptTax, c.payable});
  if (r.isNumber(c.quantity) && r.isNumber(c.unitTax)) {
    // Tax due is quantity times unit tax; for example, 1000 units at 3 give 3000.
    setAmount(r, c.taxDue, numberAt(r, c.quantity) * numberAt(r, c.unitTax));
    // A blank exempt quantity becomes 0 and a blank credit is zeroed here. This lets the exempt
    // tax and payable steps below find numbers on the first pass instead of staying blank until
    // the user types them.
    if (r.blank(c.exemptQuantity)) r.set(c.exemptQuantity, "0");
    zeroIfBlank(r, {c.credit});
  }
  // The exempt tax uses the same unit tax: 200 exempt units at 3 give 600.
  if (r.isNumber(c.exemptQuantity) && r.isNumber(c.unitTax))
    setAmount(r, c.exemptTax, numberAt(r, c.exemptQuantity) * numberAt(r, c.unitTax));
  // Payable is tax due less exempt tax and credit: 3000 less 600 and a credit of 100 gives 2300.
  // It comes last because it reads both results above.
  if (r.isNumber(c.taxDue) && r.isNumber(c.exemptTax) && r.isNumber(c.credit))
    setAmount(r, c.payable, numberAt(r, c.taxDue) - numberAt(r, c.exemptTax) - numberAt(r, c.credit));
}

void recalcResource(RowRef& r, const RecalcContext& ctx) {
  recalcQuantities(r, ctx, {kCode, kQuantity, kUnitTax, kTaxDue, kExemptQuantity, kExemptTax,
                            kCredit, kPayable});
}

void recalcWithholding(RowRef& r, const RecalcContext& ctx) {
  recalcQuantities(r, ctx, {kWCode, kWQuantity, kWUnitTax, kWTaxDue, kWExemptQuantity,
                            kWExemptTax, kWCredit, kWPayable});
}

using K = CellKind;
using F = FooterKind;

}  // namespace

const GridDefinition& resourceTaxGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "resourceGrid";
    g.columns = columnTable(g.name, kColumns, {
        {.id = kCode, .heading = "代码", .width = 81, .kind = K::Pick, .footer = F::Label,
         .footerCentred = true, .footerText = "合 计", .pick = picks::articleItems, .nameTo = kName},
        {.id = kName, .heading = "名称", .width = 130, .kind = K::Calc, .footerCentred = true},
        {.id = kQuantity, .heading = "课税数量\n(销售或者自用数量)", .width = 120,
         .footerCentred = true},
        {.id = kUnitTax, .heading = "税率或者单位税额", .width = 80, .kind = K::Calc,
         .amount = true, .footerCentred = true},
        {.id = kTaxDue, .heading = "本期应纳税额", .width = 100, .kind = K::Calc, .amount = true,
         .footer = F::Sum, .footerCentred = true},
        {.id = kExemptQuantity, .heading = "免税课税数量\n(销售或者自用数量)", .width = 120,
         .footerCentred = true},
        {.id = kExemptTax, .heading = "免税税额", .width = 84, .kind = K::Calc, .amount = true,
         .footer = F::Sum, .footerCentred = true},
        {.id = kCredit, .heading = "抵扣额", .width = 100, .amount = true, .footer = F::Sum,
         .footerCentred = true},
        {.id = kPayable, .heading = "本期应缴税额", .width = 104, .kind = K::Calc, .amount = true,
         .footer = F::Sum, .footerCentred = true},
        {.id = kRelief, .heading = "减免税依据", .width = 90, .kind = K::Pick,
         .footerCentred = true, .pick = picks::reliefItems},
    });
    g.headingRows = 2;
    g.headingHeight = 42;
    // The code and name columns share one heading group, two columns wide.
    g.headingGroups = {{kCode, 2, "征税对象"}};
    g.initialRows = 3;
    g.visibleRows = 6;
    g.record = &recordLayout("RSB002Detail_1");
    // The taxed products and relief bases carry; quantities sold are the period's own.
    g.carry = {.columns = {kCode, kRelief}, .flatRates = {{kCode, kUnitTax}}};
    g.recalc = recalcResource;
    using namespace rules;
    // Quantity, exempt quantity and credit must be numbers of zero or more. Tax due and payable
    // only have to be nonnegative when they hold a number, and payable must not be blank. An
    // exempt tax other than zero requires a relief basis.
    g.rules = {
        notBlank(kCode, "行征税对象代码不能为空！"),
        notBlank(kName, "行征税对象名称不能为空！"),
        isNumber(kQuantity, "行课税数量必须为数字！"),
        nonNegative(kQuantity, "行课税数量必须大于等于零！"),
        isNumber(kCredit, "行抵扣额必须为金额！"),
        nonNegative(kCredit, "行抵扣额必须大于等于零！"),
        isNumber(kExemptQuantity, "行免税课税数量必须为数字！"),
        nonNegative(kExemptQuantity, "行免税课税数量必须大于等于零！"),
        nonNegativeWhenNumber(kTaxDue, "行本期应纳税额必须大于等于零！"),
        notBlank(kPayable, "行本期应缴税额不能为空！"),
        nonNegativeWhenNumber(kPayable, "行本期应缴税额必须大于等于零！"),
        requiredWhenNonZero(kExemptTax, kRelief, "行免税税额不为零，减免税依据不能为空！"),
    };
    return g;
  }();
  return def;
}

const GridDefinition& resourceWithholdingGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "withholdingGrid";
    g.columns = columnTable(g.name, kWColumns, {
        {.id = kWTaxpayerCode, .heading = "被代扣代缴纳税人代码", .width = 140, .footer = F::Label,
         .footerCentred = true, .footerText = "合 计"},
        {.id = kWTaxpayerName, .heading = "被代扣代缴纳税人名称", .width = 140,
         .footerCentred = true},
        {.id = kWCode, .heading = "代码", .width = 81, .kind = K::Pick, .footerCentred = true,
         .pick = picks::articleItems, .nameTo = kWName},
        {.id = kWName, .heading = "名称", .width = 130, .kind = K::Calc, .footerCentred = true},
        {.id = kWQuantity, .heading = "课税数量\n(销售或自用数量)", .width = 109,
         .footerCentred = true},
        {.id = kWUnitTax, .heading = "税率或单位税额", .width = 64, .kind = K::Calc,
         .amount = true, .footerCentred = true},
        {.id = kWTaxDue, .heading = "本期应纳税额", .width = 100, .kind = K::Calc, .amount = true,
         .footer = F::Sum, .footerCentred = true},
        {.id = kWExemptQuantity, .heading = "免税课税数量\n(销售或自用数量)", .width = 130,
         .footerCentred = true},
        {.id = kWExemptTax, .heading = "免税税额", .width = 100, .kind = K::Calc, .amount = true,
         .footer = F::Sum, .footerCentred = true},
        {.id = kWCredit, .heading = "抵扣额", .width = 79, .amount = true, .footer = F::Sum,
         .footerCentred = true},
        {.id = kWPayable, .heading = "本期应缴税额", .width = 100, .kind = K::Calc,
         .amount = true, .footer = F::Sum, .footerCentred = true},
        {.id = kWRelief, .heading = "减免税依据", .width = 95, .kind = K::Pick,
         .footerCentred = true, .pick = picks::reliefItems},
    });
    g.headingRows = 2;
    g.headingHeight = 42;
    g.headingGroups = {{kWCode, 2, "征税对象"}};
    g.initialRows = 3;
    g.visibleRows = 6;
    // Cells of this grid are limited to 30 characters, and only this grid sets a rowPrefix.
    g.maxCellLength = 30;
    g.rowPrefix = "代扣代缴情况第";
    g.record = &recordLayout("RSB002Detail_2");
    // The withheld taxpayer, the product and the relief basis carry into the next period. As in
    // the first grid, the unit tax carries with the code as a flat rate.
    g.carry = {.columns = {kWTaxpayerCode, kWTaxpayerName, kWCode, kWRelief},
               .flatRates = {{kWCode, kWUnitTax}}};
    g.recalc = recalcWithholding;
    using namespace rules;
    // The relief rule is built separately so that it gets its own prefix "第"; the other rules keep
    // the default.
    RowRule relief = requiredWhenNonZero(kWExemptTax, kWRelief, "行免税税额不为零，减免税依据不能为空！");
    relief.prefix = "第";
    g.rules = {
        notBlank(kWTaxpayerCode, "行被代口代缴纳税人代码不能为空！"),
        alphanumeric(kWTaxpayerCode, 15, "行被代口代缴纳税人代码必须为15位数字或字母！"),
        notBlank(kWTaxpayerName, "行被代扣代缴纳税人名称不能为空！"),
        notBlank(kWCode, "行征税对象代码不能为空！"),
        notBlank(kWName, "行征税对象名称不能为空！"),
        isNumber(kWQuantity, "行课税数量必须为数字！"),
        nonNegative(kWQuantity, "行课税数量必须大于等于零！"),
        isNumber(kWExemptQuantity, "行免税课税数量必须为数字！"),
        nonNegative(kWExemptQuantity, "行免税课税数量必须大于等于零！"),
        isNumber(kWCredit, "行抵扣额必须为金额！"),
        nonNegativeWhenNumber(kWTaxDue, "行本期应纳税额必须大于等于零！"),
        notBlank(kWPayable, "行本期应缴税额不能为空！"),
        nonNegativeWhenNumber(kWPayable, "行本期应缴税额必须大于等于零！"),
        relief,
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& resourceTaxDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB002";
    s.header = HeaderKind::Monthly;
    // No places are set, so place() puts grid 0 in detail 0 and grid 1 in detail 1 of the first
    // block when saving and restoring.
    s.grids = {&resourceTaxGrid(), &resourceWithholdingGrid()};
    // The first grid has no title; the second is shown under the withholding heading.
    s.gridTitles = {"", "扣 缴 义 务 人 代 扣 代 缴 情 况"};
    // Only the resource grid's "本期应缴税额" is payable; withheld tax is not.
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      return grids.at(0)->footer().at(kPayable);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
