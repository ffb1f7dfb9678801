/*
 * Defines the funds and fees return SB008: one grid whose rows each pick a kind, then an item and
 * a relief basis from the dictionary section that the kind selects. The grid and return
 * definitions are built once in function-local statics. Rate, declared amount and payable come
 * from the shared rate step. The relief basis travels through the record's DerateTaxItemCode field
 * by the fill and restore hooks.
 */
#include "returns/funds.h"

#include "engine/rate_step.h"
#include "engine/row_math.h"
#include "engine/rules.h"

namespace quill {

using namespace funds;

namespace {

// The three kinds, with the names the status bar shows.
std::vector<PickEntry> kinds(const PickRequest&) {
  return {{"96", "水利建设基金"}, {"95", "帮困基金"}, {"82", "文化事业建设费"}};
}

// The section of the return that the row's kind names: SB0081, SB0082 or SB0083.
std::string sectionOf(const RowRef& row) {
  // A blank or unknown kind maps to an empty section name, which the item and relief pick lists
  // then receive.
  const std::string& kind = row.text(kKind);
  return kind == "96" ? "SB0081" : kind == "95" ? "SB0082" : kind == "82" ? "SB0083" : "";
}

std::vector<PickEntry> items(const PickRequest& q) {
  return picks::articleItemsOf(q.dictionaries, sectionOf(q.row));
}

std::vector<PickEntry> reliefs(const PickRequest& q) {
  return picks::reliefItemsOf(q.dictionaries, sectionOf(q.row));
}

using K = CellKind;
using F = FooterKind;

}  // namespace

const GridDefinition& fundsGrid() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "fundGrid";
    g.columns = columnTable(g.name, kColumns, {
        {.id = kKind, .heading = "税种", .width = 80, .kind = K::Pick, .footer = F::Total,
         .footerCentred = true, .pick = kinds},
        {.id = kItem, .heading = "项目", .width = 80, .kind = K::Pick, .footerCentred = true,
         .pick = items, .dependsOn = kKind, .dependsText = "请先选择税种！"},
        {.id = kIncome, .heading = "计费收入", .width = 92, .amount = true,
         .footerCentred = true},
        {.id = kRate, .heading = "征收比例\n%", .width = 80, .kind = K::Calc, .rate = true,
         .footerCentred = true},
        {.id = kDeclared, .heading = "申报金额", .width = 90, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        {.id = kPolicyRelief, .heading = "政策性减免金额", .width = 90, .amount = true,
         .footerCentred = true},
        {.id = kCredit, .heading = "抵扣额", .width = 90, .amount = true, .footerCentred = true},
        {.id = kPayable, .heading = "实缴金额", .width = 89, .kind = K::Calc, .amount = true,
         .footer = F::Sum},
        // Not in the content: the summary carries it, and a reopened return
        // reads it back from there.
        {.id = kReliefBasis, .heading = "减免税依据", .width = 79, .kind = K::Pick,
         .footerCentred = true, .pick = reliefs, .dependsOn = kKind,
         .dependsText = "请先选择税种！", .field = kNotStored},
    });
    // A taller heading fits the two-line rate heading; a new return starts with eight empty rows
    // and shows ten before scrolling.
    g.headingHeight = 42;
    g.initialRows = 8;
    g.visibleRows = 10;
    g.record = &recordLayout("RSB008Detail_1");
    // Kinds, items and relief bases carry; the income charged is the period's own.
    g.carry = {.columns = {kKind, kItem, kReliefBasis}, .flatRates = {{kItem, kRate}}};
    g.recordOffset = 1;  // the record's first field is an empty leading one
    // On save the row's relief basis is written into DerateTaxItemCode; restoreRecord below puts
    // it back into the same column when a stored return is reopened.
    g.fillRecord = [](const RowRef& r, Record& rec) {
      rec["DerateTaxItemCode"] = r.text(kReliefBasis);
    };
    g.restoreRecord = [](RowRef& r, const Record& rec) {
      r.set(kReliefBasis, rec["DerateTaxItemCode"]);
    };
    // Policy relief and credit are the deductions given to the rate step, between the declared
    // amount and the payable.
    g.recalc = rateStep({.item = kItem, .base = kIncome, .rate = kRate, .tax = kDeclared,
                          .deductions = {kPolicyRelief, kCredit}, .payable = kPayable});
    using namespace rules;
    // requiredWhenNonZero fails only when the policy relief is a non-zero number and the basis is
    // blank; a zero or non-numeric relief never asks for a basis.
    g.rules = {
        notBlank(kKind, "行税种不能为空！"),
        notBlank(kItem, "行项目不能为空！"),
        startsWithColumn(kItem, kKind, "行税种与项目不符！", 2),
        isNumber(kIncome, "行计费收入必须为金额！"),
        nonNegative(kIncome, "行计费收入必须大于等于零！"),
        isNumber(kDeclared, "行申报金额必须为金额！"),
        nonNegative(kDeclared, "行申报金额必须大于等于零！"),
        isNumber(kPolicyRelief, "行政策性减免金额必须为金额数量！"),
        nonNegative(kPolicyRelief, "行政策性减免金额必须大于等于零！"),
        isNumber(kCredit, "行抵扣额必须为金额！"),
        nonNegative(kCredit, "行抵扣额必须大于等于零！"),
        notBlank(kPayable, "行实缴税额不能为空！"),
        nonNegativeWhenNumber(kPayable, "行实缴税额必须为金额！"),
        requiredWhenNonZero(kPolicyRelief, kReliefBasis,
                            "行政策性减免金额不为零，减免税依据不能为空！"),
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& fundsDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB008";
    s.header = HeaderKind::Monthly;
    s.grids = {&fundsGrid()};
    s.atLeastOneRow = false;  // a return of empty rows is saved with no rows
    // The return's total is the footer text of 实缴金额 in the only grid.
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      return grids.at(0)->footer().at(kPayable);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
