#include "returns/withholding_summary.h"

#include "engine/row_math.h"
#include "engine/rules.h"

namespace quill {

using namespace withholding_summary;

namespace {

bool wholeNumber(const RowRef& r, int column) {
  return r.isNumber(column) && numberAt(r, column).get_den() == 1;
}

std::optional<Date> dateAt(const RowRef& r, int column) { return parseIsoDate(r.text(column)); }

// The band is chosen per person: the number of persons divides the taxable
// income for the rate and multiplies the quick deduction. A row whose
// persons are not a whole number, or whose band is not found (a zero divisor
// among them), gets no rate, so no tax of an earlier lookup stays behind.
void recalcSummary(RowRef& r, const RecalcContext& ctx) {
  if (!r.blank(kItem)) zeroIfBlank(r, {kDeduction, kCredit});
  if (r.isNumber(kIncome) && r.isNumber(kDeduction))
    setAmount(r, kTaxable, numberAt(r, kIncome) - numberAt(r, kDeduction));
  if (!r.blank(kItem) && r.isNumber(kTaxable)) {
    std::string rate, quick;
    if (wholeNumber(r, kPersons)) {
      rate = rateFor(ctx, r.text(kItem), r.text(kTaxable), r.text(kPersons));
      quick = quickDeductionFor(ctx, r.text(kItem), r.text(kTaxable), r.text(kPersons));
    }
    setRate(r, kRate, rate, {kTax, kPayable});
    if (isNumber(quick))
      setAmount(r, kQuickDeduction, numberAt(r, kPersons) * parseNumber(quick));
    else
      setRate(r, kQuickDeduction, "", {kTax, kPayable});
  }
  if (r.isNumber(kTaxable) && r.isNumber(kRate) && r.isNumber(kQuickDeduction))
    setAmount(r, kTax, taxAt(ctx, r.text(kItem), numberAt(r, kTaxable), numberAt(r, kRate)) -
                           numberAt(r, kQuickDeduction));
  if (r.isNumber(kTax) && r.isNumber(kCredit))
    setAmount(r, kPayable, numberAt(r, kTax) - numberAt(r, kCredit));
}

RowRule periodGiven() {
  return {[](const RowRef& r) { return dateAt(r, kPeriodStart) && dateAt(r, kPeriodEnd); },
          "行所得期间不能为空！", {}};
}
RowRule periodInOrder() {
  return {[](const RowRef& r) { return *dateAt(r, kPeriodEnd) > *dateAt(r, kPeriodStart); },
          "行所得期间范围不对！", {}};
}
RowRule wholePersons() {
  return {[](const RowRef& r) { return wholeNumber(r, kPersons); }, "行人数必须为整数！", {}};
}

// Dates are stored "yyyy-mm-dd"; files of earlier versions hold the short
// date of the machine that wrote them, read back here into the same form.
void restoreDates(RowRef& r, const Record&) {
  for (int c : {kPeriodStart, kPeriodEnd})
    if (auto d = parseShortDate(r.text(c))) r.set(c, isoText(*d));
}

using K = CellKind;
using F = FooterKind;

}  // namespace

const GridDefinition& withholdingSummaryGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "reportGrid";
    g.columns = columnTable(g.name, kColumns, {
        {.id = kNumber, .heading = "序号", .width = 64, .kind = K::Number, .footer = F::Total,
         .footerCentred = true, .field = kNotStored},
        {.id = kPersons, .heading = "人数", .width = 95, .footer = F::Sum},
        {.id = kItem, .heading = "所得项目\n(按征税范围代码填写)", .width = 133, .kind = K::Pick,
         .footerCentred = true, .pick = picks::articleItems},
        {.id = kPeriodStart, .heading = "所得期起", .width = 110, .date = true,
         .footerCentred = true},
        {.id = kPeriodEnd, .heading = "所得期止", .width = 110, .date = true,
         .footerCentred = true},
        {.id = kIncome, .heading = "收入金额", .width = 100, .amount = true, .footer = F::Sum},
        {.id = kDeduction, .heading = "减除费用", .width = 100, .amount = true, .footer = F::Sum},
        {.id = kCredit, .heading = "抵扣额", .width = 97, .amount = true, .footer = F::Sum},
        {.id = kTaxable, .heading = "应纳税所得额", .width = 100, .kind = K::Calc,
         .amount = true, .footer = F::Sum},
        {.id = kRate, .heading = "税率\n%", .width = 50, .kind = K::Calc, .rate = true,
         .footerCentred = true},
        {.id = kQuickDeduction, .heading = "速算扣除数", .width = 100, .kind = K::Calc,
         .amount = true, .footerCentred = true},
        {.id = kTax, .heading = "扣缴所得税额", .width = 100, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kPayable, .heading = "", .width = 94, .kind = K::Calc, .amount = true,
         .hidden = true, .footer = F::Sum},
    });
    g.headingRows = 2;
    g.headingHeight = 42;
    g.headingGroups = {{kPeriodStart, 2, "所得期间"}};
    g.initialRows = 9;
    g.visibleRows = 12;
    g.enterAppendColumn = kCredit;
    g.pickAppendColumn = kCredit;  // a pick adds no row: column 7 has no list
    g.record = &recordLayout("RSB007Detail_1");
    g.restoreRecord = restoreDates;
    g.recalc = recalcSummary;
    // Persons and income items carry; an income period that was the earlier
    // return's becomes the new one's; the amounts are the period's own.
    g.carry = {.columns = {kPersons, kItem, kPeriodStart, kPeriodEnd},
               .periodDates = {kPeriodStart, kPeriodEnd}, .flatRates = {{kItem, kRate}}};
    using namespace rules;
    g.rules = {
        periodGiven(),
        periodInOrder(),
        isNumber(kIncome, "行收入金额必须为金额数量！"),
        nonNegative(kIncome, "行收入金额必须大于等于零！"),
        isNumber(kDeduction, "行减除费用必须为金额数量！"),
        nonNegative(kDeduction, "行减除费用必须大于等于零！"),
        isNumber(kCredit, "行抵扣额必须为金额数量！"),
        nonNegative(kCredit, "行抵扣额必须大于等于零！"),
        wholePersons(),
        nonNegative(kPersons, "行人数必须大于等于零！"),
        nonNegativeWhenNumber(kTaxable, "行应纳税所得额必须大于等于零！"),
        notBlank(kTax, "行扣缴所得税额不能为空！"),
        nonNegativeWhenNumber(kTax, "行扣缴所得税额必须大于等于零！"),
        nonNegativeWhenNumber(kPayable, "行实纳税额必须大于等于零！"),
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& withholdingSummaryDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB007";
    s.header = HeaderKind::Monthly;
    s.grids = {&withholdingSummaryGrid()};
    // The total payable is the hidden column's sum.
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      return grids.at(0)->footer().at(kPayable);
    };
    // The withholding agent signs; the second signature line is not used.
    s.declarationCells = {{0, 0, "扣缴义务人签章：", false}, {1, 0, "", false}, {1, 1, "", false}};
    s.fillMain = [](Record& main, const std::vector<const GridData*>&) { main["Taxpayer_2"] = ""; };
    return s;
  }();
  return def;
}

}  // namespace quill
