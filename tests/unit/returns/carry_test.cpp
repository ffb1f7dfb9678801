// A new return started from the newest earlier one of its kind: which
// columns carry for every kind, the recomputation with today's dictionaries,
// and a code those no longer hold, kept and refused until it is changed.
#include "engine/carry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "returns/business_tax.h"
#include "returns/funds.h"
#include "returns/house_tax.h"
#include "returns/institutions_tax.h"
#include "returns/land_appreciation.h"
#include "returns/prepayment.h"
#include "returns/resource_tax.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"
#include "returns/town_land.h"
#include "returns/vehicle_tax.h"
#include "returns/withholding_summary.h"
#include "store/earlier_materials.h"
#include "support/program_folder.h"
#include "support/return_round_trip.h"
#include "support/sample_session.h"

namespace quill {
namespace {

const Period kJanuary{{2025, 1, 1}, {2025, 1, 31}};
const Period kFebruary{{2025, 2, 1}, {2025, 2, 28}};

// Every cell the operator can fill, filled: a date column with the earlier
// period's first day, anything else with "1". Free-row grids fill their first row.
GridData filledEarlier(const GridDefinition& def) {
  GridData g(def);
  const int rows = def.isSheet() ? g.rowCount() : 1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < static_cast<int>(def.columns.size()); ++c)
      if (g.editable(r, c))
        g.setCell(r, c, def.columns[static_cast<size_t>(c)].date ? isoText(kJanuary.begin) : "1");
  return g;
}

// The cells of a carried grid that hold the earlier grid's figure (a date
// column: any date), free-row grids by column of the first row, sheets as
// (line number, column). Defaults a row computes for itself do not count.
std::set<std::pair<int, int>> carriedCells(const GridData& g, const GridData& earlier) {
  std::set<std::pair<int, int>> out;
  const GridDefinition& def = g.definition();
  const int rows = def.isSheet() ? g.rowCount() : 1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < static_cast<int>(def.columns.size()); ++c) {
      const bool date = def.columns[static_cast<size_t>(c)].date;
      if (g.editable(r, c) && !g.cell(r, c).empty() && (date || g.cell(r, c) == earlier.cell(r, c)))
        out.emplace(def.isSheet() ? def.lines[static_cast<size_t>(r)].number : 0, c);
    }
  return out;
}

std::set<std::pair<int, int>> row(std::initializer_list<int> columns) {
  std::set<std::pair<int, int>> out;
  for (int c : columns) out.emplace(0, c);
  return out;
}

TEST(Carry, WhatEachReturnKindTakesFromTheLastOne) {
  // The codes and picks and what the taxpayer holds carry; the period's own
  // amounts (income, contract amounts, quantities sold, credits) do not.
  struct Case {
    const char* kind;
    const ReturnDefinition& def;
    std::vector<std::set<std::pair<int, int>>> carried;  // by grid
  };
  namespace bt = business_tax;
  namespace ht = house_tax;
  namespace rt = resource_tax;
  namespace vt = vehicle_tax;
  namespace ws = withholding_summary;
  const Case cases[] = {
      {"business tax", businessTaxDefinition(),
       {row({bt::kTaxItem, bt::kScope, bt::kRelief}),
        row({bt::kWithheldCode, bt::kWithheldName, bt::kWTaxItem, bt::kWScope, bt::kWRelief})}},
      {"stamp tax", stampTaxDefinition(),
       {row({stamp_tax::kItem, stamp_tax::kCategory, stamp_tax::kRelief})}},
      {"surcharges", surchargeDefinition(),
       {row({surcharge::kKind, surcharge::kBasis, surcharge::kReliefBasis})}},
      {"funds", fundsDefinition(), {row({funds::kKind, funds::kItem, funds::kReliefBasis})}},
      {"resource tax", resourceTaxDefinition(),
       {row({rt::kCode, rt::kRelief}),
        row({rt::kWTaxpayerCode, rt::kWTaxpayerName, rt::kWCode, rt::kWRelief})}},
      {"house tax", houseTaxDefinition(),
       {row({ht::kBuilding, ht::kInitialValue, ht::kResidualValue, ht::kExemptValue, ht::kReliefBasis}),
        row({ht::kRBuilding, ht::kRInitialValue, ht::kRRent, ht::kRReliefBasis})}},
      {"city house tax", cityHouseTaxDefinition(),
       {row({ht::kBuilding, ht::kInitialValue, ht::kResidualValue, ht::kExemptValue, ht::kReliefBasis}),
        row({ht::kRBuilding, ht::kRInitialValue, ht::kRRent, ht::kRReliefBasis})}},
      {"town land", townLandDefinition(),
       {row({town_land::kCode, town_land::kArea, town_land::kExemptArea, town_land::kRelief})}},
      {"vehicle licence", vehicleLicenceDefinition(),
       {row({vt::kCode, vt::kStandard, vt::kExemptStandard, vt::kRelief})}},
      {"vehicle use", vehicleUseDefinition(),
       {row({vt::kCode, vt::kName, vt::kStandard, vt::kUnitTax, vt::kExemptStandard, vt::kRelief})}},
      {"withholding summary", withholdingSummaryDefinition(),
       {row({ws::kPersons, ws::kItem, ws::kPeriodStart, ws::kPeriodEnd})}},
      {"prepayment", prepaymentDefinition(), {{{1, prepayment::kCurrent}}}},
      // A return of the period's figures alone starts empty and is not offered.
      {"institutions", institutionsTaxDefinition(), {{}}},
      {"land appreciation", landAppreciationDefinition(), {{}, {}}},
  };
  const Dictionaries none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(c.def.grids.size(), c.carried.size());
    bool any = false;
    for (size_t g = 0; g < c.def.grids.size(); ++g) {
      SCOPED_TRACE(g);
      const GridData earlier = filledEarlier(*c.def.grids[g]);
      GridData fresh(*c.def.grids[g]);
      carryGrid(fresh, earlier, {none, c.def.typeCode}, {kJanuary, kFebruary});
      EXPECT_EQ(carriedCells(fresh, earlier), c.carried[g]);
      any = any || !c.carried[g].empty();
    }
    EXPECT_EQ(carriesForward(c.def), any);
  }
}

TEST(Carry, PeriodDatesMoveWithThePeriodAndOthersStartBlank) {
  using namespace withholding_summary;
  GridData earlier(withholdingSummaryGrid());
  earlier.setRowCount(std::max(earlier.rowCount(), 2));
  earlier.setCell(0, kPersons, "3");
  earlier.setCell(0, kPeriodStart, "2025-01-01");
  earlier.setCell(0, kPeriodEnd, "2025-01-31");
  earlier.setCell(1, kPersons, "1");
  earlier.setCell(1, kPeriodStart, "2024-06-01");  // a bonus of another period
  earlier.setCell(1, kPeriodEnd, "2025-01-31");
  GridData fresh(withholdingSummaryGrid());
  const Dictionaries none;
  ASSERT_EQ(carryGrid(fresh, earlier, {none, "SB007"}, {kJanuary, kFebruary}), 2);
  EXPECT_EQ(fresh.cell(0, kPeriodStart), "2025-02-01");
  EXPECT_EQ(fresh.cell(0, kPeriodEnd), "2025-02-28");
  EXPECT_EQ(fresh.cell(1, kPeriodStart), "");
  EXPECT_EQ(fresh.cell(1, kPeriodEnd), "2025-02-28");
  EXPECT_EQ(fresh.cell(1, kPersons), "1");
}

// Today's dictionaries: the transport rate has gone up and building scope
// 030201 has been withdrawn.
Dictionaries todaysRates() {
  Dictionaries d;
  d.TaxItemList.records = {{"0301", "交通运输业", "03"}, {"0302", "建筑业", "03"}};
  d.ArticleItemList.records = {{"030101", "陆路运输", "0301", "0.06", "1", ""},
                               {"030202", "安装", "0302", "0.03", "1", ""}};
  return d;
}

TEST(Carry, AStoredReturnStartsTheNextWithTodaysRatesAndRefusesAWithdrawnCode) {
  using namespace business_tax;
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  // January's return, saved in February: two rows with income and credits.
  GridData tax(businessTaxGrid());
  GridData withheld(businessWithholdingGrid());
  tax.setCell(0, kTaxItem, "0301");
  tax.setCell(0, kScope, "030101");
  tax.setCell(0, kIncome, "10000");
  tax.setCell(0, kCredit, "20");
  tax.setCell(1, kTaxItem, "0302");
  tax.setCell(1, kScope, "030201");
  tax.setCell(1, kIncome, "5000");
  const auto saved = testing::saveAndReopen(businessTaxDefinition(), {&tax, &withheld}, session,
                                            Date{2025, 2, 10});
  ASSERT_EQ(saved.entry.TaxTermBegin, "2025-01-01");

  // Only returns of periods before the new one count, the newest first.
  EXPECT_TRUE(earlierMaterials(session.UserID, "01", "SB001", kJanuary.begin).empty());
  const InfoList earlier = earlierMaterials(session.UserID, "01", "SB001", Date{2025, 3, 1});
  ASSERT_EQ(earlier.size(), 1u);
  EXPECT_EQ(startFromQuestion(earlier[0]), "是否以上期（2025年01月）的申报表为底稿？");
  EXPECT_EQ(startedFromNote(earlier[0]), "本表以上期（2025年01月）的申报表 " + saved.file + " 为底稿");

  const Dictionaries today = todaysRates();
  GridData nextTax(businessTaxGrid());
  GridData nextWithheld(businessWithholdingGrid());
  std::vector<GridData*> grids{&nextTax, &nextWithheld};
  const RecalcContext ctx{today, "SB001"};
  EXPECT_EQ(carryReturn(businessTaxDefinition(), readEarlierMaterial(earlier[0]), kFebruary, ctx, grids), 2);
  // The codes carry; the amounts are blank; the rate is today's.
  EXPECT_EQ(nextTax.cell(0, kTaxItem), "0301");
  EXPECT_EQ(nextTax.cell(0, kScope), "030101");
  EXPECT_EQ(nextTax.cell(0, kIncome), "");
  EXPECT_EQ(nextTax.cell(0, kCredit), "");
  EXPECT_EQ(nextTax.cell(0, kRate), "6");
  EXPECT_EQ(nextTax.cell(0, kTaxDue), "");
  EXPECT_EQ(nextTax.footer()[kTaxDue], "0.00");
  // The withdrawn scope is kept and marked, and refused by the save's check.
  EXPECT_EQ(nextTax.cell(1, kScope), "030201");
  EXPECT_TRUE(nextTax.stale(1, kScope));
  EXPECT_FALSE(nextTax.stale(1, kTaxItem));
  EXPECT_EQ(nextTax.cell(1, kRate), "");
  nextTax.edit(0, kIncome, "1000", ctx);
  EXPECT_EQ(nextTax.cell(0, kTaxDue), "60.00");
  ReturnInput input{"id", kFebruary, defaultHeaderValues(session), declarationCells(),
                    {&nextTax, &nextWithheld}};
  EXPECT_EQ(staleCodeMessage(input.grids), "第2行的代码“030201”已不在代码字典中，请重新选择！");
  EXPECT_EQ(checkReturn(businessTaxDefinition(), input, Date{2025, 3, 5}),
            "第2行的代码“030201”已不在代码字典中，请重新选择！");
  // Changed by the operator, the mark goes and the row's own rules speak again.
  nextTax.edit(1, kScope, "030202", ctx);
  EXPECT_FALSE(nextTax.stale(1, kScope));
  EXPECT_FALSE(staleCodeMessage(input.grids));
  // A deleted row takes its mark with it; the marks below move up.
  nextTax.markStale(0, kScope);
  nextTax.markStale(1, kRelief);
  ASSERT_TRUE(nextTax.deleteRow(0));
  EXPECT_EQ(nextTax.staleCells(), (std::vector<std::pair<int, int>>{{0, kRelief}}));
}

}  // namespace
}  // namespace quill
