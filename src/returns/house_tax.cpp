/*
 * Builds the grids and return definitions of the house tax return (type "SB009") and the city
 * real-estate tax return (type "SB013"). One grid taxes buildings on their residual value, the
 * other on their rent. Each grid's recalc finds its section's article item in the dictionary (the
 * type code plus "1" or "2"), looks up the rate through it, computes the year's tax and then
 * derives the payable amount. A Variant carries what differs between the two returns: the row
 * rules and two column widths. Grids and returns are function-local statics built on first use,
 * and each return keeps pointers to its two grids, so those statics must outlive it.
 */
#include "returns/house_tax.h"

#include "engine/row_math.h"
#include "engine/rules.h"
#include "store/material_types.h"

namespace quill {

using namespace house_tax;

namespace {

// The article item of a section ("SB0091"): the one the dictionary lists for
// it, or empty when the dictionary lacks it, so that no rate is looked up.
std::string sectionItem(const Dictionaries& d, const std::string& section) {
  const auto items = listArticleItems(d, section, "");
  return items.empty() ? std::string() : items.front()->ArticleItemCode;
}

// Returns empty when the section has no article item, and otherwise whatever rateFor gives for
// that item and the amount text. A missing dictionary entry therefore leaves the rate unresolved
// instead of making a lookup with no item.
std::string rateOfSection(const RecalcContext& ctx, const std::string& section,
                          const std::string& amount) {
  const std::string item = sectionItem(ctx.dictionaries, section);
  return item.empty() ? std::string() : rateFor(ctx, item, amount);
}

// Relief items of the value ("1") and rent ("2") sections of the form's type.
std::vector<PickEntry> reliefsOf(const PickRequest& q, const char* part) {
  // The section code is the form's material type followed by the part digit, the same pattern the
  // grids build from typeCode.
  return picks::reliefItemsOf(q.dictionaries, q.materialType + part);
}
std::vector<PickEntry> valueReliefs(const PickRequest& q) { return reliefsOf(q, "1"); }
std::vector<PickEntry> rentReliefs(const PickRequest& q) { return reliefsOf(q, "2"); }

// The section's codes go into the record only (the server's summary needs them).
std::function<void(const RowRef&, Record&)> sectionCodes(std::string section) {
  // The lambda captures the section by value, so it stays valid after sectionCodes returns.
  // TaxTypeCode and TaxItemCode are the first two and first four characters of the fixed item;
  // substr gives a shorter item whole.
  return [section](const RowRef&, Record& rec) {
    const std::string item = fixedArticleItemOf(section);
    rec["TaxTypeCode"] = item.substr(0, 2);
    rec["TaxItemCode"] = item.substr(0, 4);
    rec["ArticleItemCode"] = item;
  };
}

using K = CellKind;
using F = FooterKind;

// What differs between the house tax and the city real-estate tax.
struct Variant {
  // The value and rent sections are this code followed by "1" and "2".
  std::string typeCode;
  std::vector<RowRule> valueRules;
  std::vector<RowRule> rentRules;
  // The two rent widths differ per variant but add up to 156 in both (81 + 75 and 76 + 80), so the
  // rent grid keeps the same total width.
  int rentLastWidth;
  int rentPayableWidth;
};

GridDefinition valueGrid(const Variant& v) {
  GridDefinition g;
  g.name = "valueGrid";
  g.columns = columnTable(g.name, kColumns, {
      {.id = kBuilding, .heading = "房产名称", .width = 178, .footer = F::Total,
       .footerCentred = true},
      {.id = kInitialValue, .heading = "房产原值", .amount = true, .footer = F::Sum},
      {.id = kResidualValue, .heading = "房产余值", .amount = true, .footer = F::Sum},
      {.id = kRate, .heading = "税率\n(％)", .width = 54, .kind = K::Calc, .rate = true,
       .footerCentred = true},
      {.id = kYearTax, .heading = "全年应纳税额", .kind = K::Calc, .amount = true,
       .footer = F::Sum},
      {.id = kPeriodTax, .heading = "本期应纳税额", .amount = true, .footer = F::Sum},
      {.id = kExemptValue, .heading = "减免税房产余值", .amount = true, .footer = F::Sum},
      {.id = kRelief, .heading = "减免税额", .kind = K::Calc, .amount = true, .footer = F::Sum},
      {.id = kCredit, .heading = "抵扣额", .amount = true, .footer = F::Sum},
      {.id = kPayable, .heading = "本期应缴税额", .width = 77, .kind = K::Calc, .amount = true,
       .footer = F::Sum},
      {.id = kReliefBasis, .heading = "减免税依据", .kind = K::Pick, .footerCentred = true,
       .pick = valueReliefs},
  });
  const std::string section = v.typeCode + "1";
  // Order matters here. The rate comes first, from the residual value. Then comes the year's tax,
  // which also turns a blank exempt value and credit into zero, so that relief and payable can be
  // computed in the same pass. The item is looked up again on each recalc, so the current
  // dictionary is always used.
  g.recalc = [section](RowRef& r, const RecalcContext& ctx) {
    const std::string item = sectionItem(ctx.dictionaries, section);
    // The rate is only set once the residual value is a number, because rateOfSection is given
    // that value's text as the amount.
    if (r.isNumber(kResidualValue))
      setRate(r, kRate, rateOfSection(ctx, section, r.text(kResidualValue)),
              {kYearTax, kRelief, kPayable});
    if (r.isNumber(kResidualValue) && r.isNumber(kRate)) {
      setAmount(r, kYearTax, taxAt(ctx, item, numberAt(r, kResidualValue), numberAt(r, kRate)));
      zeroIfBlank(r, {kExemptValue, kCredit});
    }
    if (r.isNumber(kExemptValue) && r.isNumber(kRate))
      setAmount(r, kRelief, taxAt(ctx, item, numberAt(r, kExemptValue), numberAt(r, kRate)));
    // Payable waits for the typed period tax. For example, period tax 600 less relief 100 and
    // credit 50 gives 450.
    if (r.isNumber(kPeriodTax) && r.isNumber(kRelief) && r.isNumber(kCredit))
      setAmount(r, kPayable, numberAt(r, kPeriodTax) - numberAt(r, kRelief) - numberAt(r, kCredit));
  };
  g.rowPrefix = "从价计征第";
  g.record = &recordLayout("RSB009Detail_1");
  // The buildings held carry with their values and exempt value; the
  // period's tax and credits are its own.
  g.carry = {.columns = {kBuilding, kInitialValue, kResidualValue, kExemptValue, kReliefBasis}};
  // The record codes come from the same section whose rate the rows use.
  g.fillRecord = sectionCodes(section);
  g.rules = v.valueRules;
  return g;
}

GridDefinition rentGrid(const Variant& v) {
  GridDefinition g;
  g.name = "rentGrid";
  g.columns = columnTable(g.name, kRColumns, {
      {.id = kRBuilding, .heading = "房产名称", .width = 177, .footer = F::Total,
       .footerCentred = true},
      {.id = kRInitialValue, .heading = "房产原值", .amount = true, .footer = F::Sum},
      {.id = kRRent, .heading = "租金收入", .amount = true, .footer = F::Sum},
      {.id = kRRate, .heading = "税率\n(％)", .width = 54, .kind = K::Calc, .rate = true,
       .footerCentred = true},
      {.id = kRYearTax, .heading = "全年应纳税额", .kind = K::Calc, .amount = true,
       .footer = F::Sum},
      {.id = kRPeriodTax, .heading = "本期应纳税额", .amount = true, .footer = F::Sum},
      {.id = kRRelief, .heading = "减免税额", .amount = true, .footer = F::Sum},
      {.id = kRCredit, .heading = "抵扣额", .amount = true, .footer = F::Sum},
      {.id = kRPayable, .heading = "本期应缴税额", .width = v.rentPayableWidth, .kind = K::Calc,
       .amount = true, .footer = F::Sum},
      {.id = kRReliefBasis, .heading = "减免税依据", .width = v.rentLastWidth, .kind = K::Pick,
       .footerCentred = true, .pick = rentReliefs},
  });
  const std::string section = v.typeCode + "2";
  // Same order as the value grid, except that relief is typed here, not computed; only the rate,
  // the year's tax and the payable follow from the rent.
  g.recalc = [section](RowRef& r, const RecalcContext& ctx) {
    const std::string item = sectionItem(ctx.dictionaries, section);
    if (r.isNumber(kRRent))
      setRate(r, kRRate, rateOfSection(ctx, section, r.text(kRRent)), {kRYearTax, kRPayable});
    if (r.isNumber(kRRent) && r.isNumber(kRRate)) {
      setAmount(r, kRYearTax, taxAt(ctx, item, numberAt(r, kRRent), numberAt(r, kRRate)));
      zeroIfBlank(r, {kRRelief, kRCredit});
    }
    // For example, period tax 900 less credit 0 and relief 200 gives 700.
    if (r.isNumber(kRPeriodTax) && r.isNumber(kRCredit) && r.isNumber(kRRelief))
      setAmount(r, kRPayable, numberAt(r, kRPeriodTax) - numberAt(r, kRCredit) - numberAt(r, kRRelief));
  };
  g.rowPrefix = "从租计征第";
  g.record = &recordLayout("RSB009Detail_2");
  // The buildings let carry with their values and rents; the period's tax,
  // relief and credits are its own.
  g.carry = {.columns = {kRBuilding, kRInitialValue, kRRent, kRReliefBasis}};
  g.fillRecord = sectionCodes(section);
  g.rules = v.rentRules;
  return g;
}

ReturnDefinition houseReturn(const std::string& typeCode, const GridDefinition& value,
                             const GridDefinition& rent) {
  ReturnDefinition s;
  s.typeCode = typeCode;
  s.header = HeaderKind::HalfYearly;
  // Stores the addresses of the grids passed in. The callers pass the static grid definitions,
  // which is what keeps these pointers valid.
  s.grids = {&value, &rent};
  s.gridTitles = {"从    价    计     征", "从    租    计     征"};
  // Both grids' "本期应缴税额" are payable.
  s.taxFinal = [](const std::vector<const GridData*>& grids) {
    // Grid 0 is the value grid and grid 1 the rent grid, in the order of s.grids.
    const std::string& a = grids.at(0)->footer().at(kPayable);
    const std::string& b = grids.at(1)->footer().at(kRPayable);
    // If either footer's payable is not a number, the return has no final tax. Otherwise the two
    // are added and fixedText formats the sum to two places, e.g. 450 and 700 give 1150.
    if (!isNumber(a) || !isNumber(b)) return std::string();
    return fixedText(parseNumber(a) + parseNumber(b), 2);
  };
  // On opening, the form runs the dictionary check for both sections of this type; the lambda
  // captures the code by value.
  s.openCheck = [typeCode](const Dictionaries& d) { return missingFixedArticleItems(d, typeCode); };
  return s;
}

const Variant& houseVariant() {
  // The immediately-invoked lambda runs once, on the first call; C++ initialises a function-local
  // static only once, even with concurrent callers.
  static const Variant v = [] {
    using namespace rules;
    Variant h;
    h.typeCode = "SB009";
    // The relief rule is built on its own so that its prefix can be set before it joins the list.
    RowRule relief = requiredWhenNonZero(kRelief, kReliefBasis, "行减免税额不为零，减免税依据不能为空！");
    relief.prefix = "从价计征第第";
    h.valueRules = {
        notBlank(kBuilding, "行房产名称不能为空！"),
        isNumber(kInitialValue, "行房产原值必须为金额！"),
        nonNegative(kInitialValue, "行房产原值必须大于等于零！"),
        isNumber(kResidualValue, "行房产余值必须为金额！"),
        nonNegative(kResidualValue, "行房产余值必须大于等于零！"),
        notBlank(kYearTax, "行全年应纳税额不能为空！"),
        isNumber(kPeriodTax, "行本期应纳税额必须为金额！"),
        nonNegative(kPeriodTax, "行本期应纳税额必须大于等于零！"),
        isNumber(kExemptValue, "行减免税房产余值必须为金额！"),
        nonNegative(kExemptValue, "行减免税房产余值必须大于等于零！"),
        isNumber(kCredit, "行抵扣额必须为金额！"),
        nonNegative(kCredit, "行抵扣额必须大于等于零！"),
        notBlank(kPayable, "行本期应缴税额不能为空！"),
        nonNegativeWhenNumber(kPayable, "行本期应缴税额必须大于等于零！"),
        relief,
    };
    // The house variant's rent rules only require amounts to be numbers; the city variant also
    // requires value, rent, period tax, relief and credit to be non-negative.
    h.rentRules = {
        notBlank(kRBuilding, "行房产名称不能为空！"),
        isNumber(kRInitialValue, "行房产原值必须为金额！"),
        isNumber(kRRent, "行租金收入必须为金额！"),
        notBlank(kRYearTax, "行全年应纳税额不能为空！"),
        isNumber(kRPeriodTax, "行本期应纳税额必须为金额！"),
        isNumber(kRRelief, "行减免税额必须为金额！"),
        isNumber(kRCredit, "行抵扣额必须为金额！"),
        notBlank(kRPayable, "行本期应缴税额不能为空！"),
        nonNegativeWhenNumber(kRPayable, "行本期应缴税额必须大于等于零！"),
        requiredWhenNonZero(kRRelief, kRReliefBasis, "行减免税额不为零，减免税依据不能为空！"),
    };
    h.rentLastWidth = 81;
    h.rentPayableWidth = 75;
    return h;
  }();
  return v;
}

const Variant& cityVariant() {
  static const Variant v = [] {
    using namespace rules;
    Variant c;
    c.typeCode = "SB013";
    // Unlike the house variant, these value rules do not require the exempt value and the credit
    // to be non-negative.
    c.valueRules = {
        notBlank(kBuilding, "行房产名称不能为空！"),
        isNumber(kInitialValue, "行房产原值必须为金额！"),
        nonNegative(kInitialValue, "行房产原值必须大于等于零！"),
        isNumber(kResidualValue, "行房产余值必须为金额！"),
        nonNegative(kResidualValue, "行房产余值必须大于等于零！"),
        notBlank(kYearTax, "行全年应纳税额不能为空！"),
        isNumber(kPeriodTax, "行本期应纳税额必须为金额！"),
        nonNegative(kPeriodTax, "行本期应纳税额必须为大于等于零！"),
        isNumber(kExemptValue, "行减免税房产余值必须为金额！"),
        isNumber(kCredit, "行抵扣额必须为金额！"),
        notBlank(kPayable, "行本期应缴税额不能为空！"),
        nonNegativeWhenNumber(kPayable, "行本期应缴税额必须大于等于零！"),
        requiredWhenNonZero(kRelief, kReliefBasis, "行减免税额不为零，减免税依据不能为空！"),
    };
    c.rentRules = {
        notBlank(kRBuilding, "行房产名称不能为空！"),
        isNumber(kRInitialValue, "行房产原值必须为金额！"),
        nonNegative(kRInitialValue, "行房产原值必须大于等于零！"),
        isNumber(kRRent, "行租金收入必须为金额！"),
        nonNegative(kRRent, "行租金收入必须为大于等于零！"),
        notBlank(kRYearTax, "行全年应纳税额不能为空！"),
        isNumber(kRPeriodTax, "行本期应纳税额必须为金额！"),
        nonNegative(kRPeriodTax, "行本期应纳税额必须大于等于零！"),
        isNumber(kRRelief, "行减免税额必须为金额！"),
        nonNegative(kRRelief, "行减免税额必须大于等于零！"),
        isNumber(kRCredit, "行抵扣额必须为金额！"),
        nonNegative(kRCredit, "行抵扣额必须大于等于零！"),
        notBlank(kRPayable, "行本期应缴税额不能为空！"),
        nonNegativeWhenNumber(kRPayable, "行本期应缴税额必须大于等于零！"),
        requiredWhenNonZero(kRRelief, kRReliefBasis, "行减免税额不为零，减免税依据不能为空！"),
    };
    c.rentLastWidth = 76;
    c.rentPayableWidth = 80;
    return c;
  }();
  return v;
}

}  // namespace

// Checks both sections instead of stopping at the first gap. With both missing, the message names
// the value section's item, then the rent section's, joined by "、". The result is nullopt only
// when both items are present.
std::optional<std::string> missingFixedArticleItems(const Dictionaries& dictionaries,
                                                    const std::string& typeCode) {
  std::string missing;
  for (const char* part : {"1", "2"}) {
    const std::string section = typeCode + part;
    if (sectionItem(dictionaries, section).empty())
      missing += (missing.empty() ? "" : "、") + fixedArticleItemOf(section);
  }
  if (missing.empty()) return std::nullopt;
  return "税目字典中缺少征收品目" + missing + "，无法计算税率，请先下载最新的基础数据！";
}

const GridDefinition& houseValueGrid() {
  // Each grid is built from its variant once, on first call. The variant is itself a static, so it
  // exists before the grid copies its rules.
  static const GridDefinition def = valueGrid(houseVariant());
  return def;
}
const GridDefinition& houseRentGrid() {
  static const GridDefinition def = rentGrid(houseVariant());
  return def;
}
const GridDefinition& cityHouseValueGrid() {
  static const GridDefinition def = valueGrid(cityVariant());
  return def;
}
const GridDefinition& cityHouseRentGrid() {
  static const GridDefinition def = rentGrid(cityVariant());
  return def;
}

const ReturnDefinition& houseTaxDefinition() {
  // houseValueGrid() and houseRentGrid() return references to statics, so the pointers that
  // houseReturn stores stay valid for the life of the program.
  static const ReturnDefinition def = houseReturn("SB009", houseValueGrid(), houseRentGrid());
  return def;
}
const ReturnDefinition& cityHouseTaxDefinition() {
  static const ReturnDefinition def =
      houseReturn("SB013", cityHouseValueGrid(), cityHouseRentGrid());
  return def;
}

}  // namespace quill
