#include "returns/business_tax.h"

#include "returns/row_math.h"

namespace quill {

using namespace business_tax;

namespace {

// The rate of a scope for an amount; empty when the dictionaries give none.
// A scope whose bands divide by the divisor gets no rate here: this return
// passes no divisor.
std::string rateOf(const RecalcContext& ctx, const std::string& scope, const std::string& amount) {
  try {
    return getTaxRate(ctx.dictionaries, scope, amount, "0").value_or("");
  } catch (const std::exception&) {
    return {};
  }
}

void zeroIfBlank(RowRef& r, std::initializer_list<int> columns) {
  for (int c : columns)
    if (r.blank(c)) r.set(c, "0.00");
}

void recalcTax(RowRef& r, const RecalcContext& ctx) {
  if (r.isNumber(kIncome) && r.blank(kIncomeDeduction)) r.set(kIncomeDeduction, "0.00");
  if (r.isNumber(kIncome) && r.isNumber(kIncomeDeduction)) {
    setAmount(r, kTurnover, numberAt(r, kIncome) - numberAt(r, kIncomeDeduction));
    zeroIfBlank(r, {kExemptIncome, kExemptDeduction, kCredit});
  }
  if (!r.blank(kScope) && r.isNumber(kTurnover))
    r.set(kRate, rateOf(ctx, r.text(kScope), r.text(kTurnover)));
  if (r.isNumber(kExemptIncome) && r.isNumber(kExemptDeduction))
    setAmount(r, kExemptTurnover, numberAt(r, kExemptIncome) - numberAt(r, kExemptDeduction));
  if (r.isNumber(kTurnover) && r.isNumber(kRate))
    setAmount(r, kTaxDue, numberAt(r, kTurnover) * numberAt(r, kRate) / 100);
  if (r.isNumber(kExemptTurnover) && r.isNumber(kRate))
    setAmount(r, kExemptTax, numberAt(r, kExemptTurnover) * numberAt(r, kRate) / 100);
  if (r.isNumber(kTaxDue) && r.isNumber(kExemptTax) && r.isNumber(kCredit))
    setAmount(r, kPayable, numberAt(r, kTaxDue) - numberAt(r, kExemptTax) - numberAt(r, kCredit));
}

void recalcWithholding(RowRef& r, const RecalcContext& ctx) {
  if (!r.blank(kWScope) && r.isNumber(kWTurnover))
    r.set(kWRate, rateOf(ctx, r.text(kWScope), r.text(kWTurnover)));
  if (r.isNumber(kWTurnover) && r.isNumber(kWRate)) {
    setAmount(r, kWTax, numberAt(r, kWTurnover) * numberAt(r, kWRate) / 100);
    zeroIfBlank(r, {kWExemptTax, kWCredit});
  }
  if (r.isNumber(kWTax) && r.isNumber(kWExemptTax) && r.isNumber(kWCredit))
    setAmount(r, kWRemit, numberAt(r, kWTax) - numberAt(r, kWExemptTax) - numberAt(r, kWCredit));
}

ColumnDefinition column(std::string heading, int width, CellKind kind, bool amount, FooterKind footer,
                  bool centred, PickSource pick = PickSource::None, int key = -1) {
  ColumnDefinition c;
  c.heading = std::move(heading);
  c.width = width;
  c.kind = kind;
  c.editable = kind != CellKind::Calc;
  c.amount = amount;
  c.footer = footer;
  c.footerCentred = centred;
  c.pick = pick;
  c.pickKeyColumn = key;
  return c;
}

}  // namespace

const GridDefinition& businessTaxGrid() {
  static const GridDefinition def = [] {
    using K = CellKind;
    using F = FooterKind;
    GridDefinition g;
    g.name = "taxGrid";
    g.columns = {
        column("适用税目", 100, K::Pick, false, F::Total, true, PickSource::TaxItems),
        column("征税范围(选填代码)", 100, K::Pick, false, F::Dash, true, PickSource::Scopes, kTaxItem),
        column("应税收入", 80, K::Entry, true, F::Dash, true),
        column("应税收入减除额", 80, K::Entry, true, F::Dash, true),
        column("应税营业额", 80, K::Calc, true, F::Sum, false),
        column("免税收入", 80, K::Entry, true, F::Dash, true),
        column("免税收入减除额", 80, K::Entry, true, F::Dash, true),
        column("免税营业额", 95, K::Calc, true, F::Sum, false),
        column("税率(%)", 44, K::Calc, true, F::Dash, true),
        column("应纳税额", 80, K::Calc, true, F::Sum, false),
        column("免税税额", 79, K::Calc, true, F::Sum, false),
        column("抵扣额", 89, K::Entry, true, F::Sum, true),
        column("应缴税额", 77, K::Calc, true, F::Sum, false),
        column("减免税依据", 67, K::Pick, false, F::Dash, true, PickSource::ReliefItems),
    };
    g.columns[kRate].rate = true;
    g.record = &recordLayout("RSB001Detail_1");
    g.recalc = recalcTax;
    g.finalColumn = kPayable;
    using namespace rules;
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

const GridDefinition& businessWithholdingGrid() {
  static const GridDefinition def = [] {
    using K = CellKind;
    using F = FooterKind;
    GridDefinition g;
    g.name = "withholdingGrid";
    g.columns = {
        column("被代扣代缴纳税人代码", 102, K::Entry, false, F::Total, true),
        column("被代扣代缴纳税人名称", 140, K::Entry, false, F::Dash, true),
        column("适用税目", 100, K::Pick, false, F::Dash, true, PickSource::TaxItems),
        column("征税范围", 100, K::Pick, false, F::Dash, true, PickSource::Scopes, kWTaxItem),
        column("应扣缴营业额", 100, K::Entry, true, F::Dash, true),
        column("税率(%)", 47, K::Calc, true, F::Dash, true),
        column("应扣缴税额", 88, K::Calc, true, F::Sum, false),
        column("免税税额", 88, K::Entry, true, F::Sum, false),
        column("抵扣额", 88, K::Entry, true, F::Sum, false),
        column("应解缴税额", 90, K::Calc, true, F::Sum, false),
        column("减免税依据", 90, K::Pick, false, F::Dash, true, PickSource::ReliefItems),
    };
    g.columns[kWRate].rate = true;
    g.maxCellLength = 30;
    g.rowPrefix = "代扣代缴情况第";
    g.record = &recordLayout("RSB001Detail_2");
    g.recalc = recalcWithholding;
    g.finalColumn = kWRemit;
    using namespace rules;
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
    s.kind = 1;
    s.typeCode = "SB001";
    s.caption = "营业税纳税（解缴）申报表";
    s.header = HeaderKind::Monthly;
    s.periodEditable = true;
    s.grids = {&businessTaxGrid(), &businessWithholdingGrid()};
    s.gridTitles = {"", "扣 缴 义 务 人 代 扣 代 缴 情 况"};
    // The total payable is the footer sum of "应缴税额".
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      return grids.at(0)->footer().at(kPayable);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
