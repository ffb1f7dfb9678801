// Fixed-amount items: every formula that divides a looked-up rate by 100 is
// checked against each calculate type its items can carry. An item of
// CalculateType "2" has an amount per unit as its rate, used unchanged: its tax
// is units x amount, never divided by 100; a proportional item ("1") and a
// progressive one ("3") keep base x rate / 100.
#include <gtest/gtest.h>

#include <functional>

#include "engine/grid_table.h"
#include "engine/sheet.h"
#include "insurance/social_insurance.h"
#include "persontax/detail.h"
#include "returns/business_tax.h"
#include "returns/funds.h"
#include "returns/house_tax.h"
#include "returns/prepayment.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"
#include "returns/withholding_summary.h"

namespace quill {
namespace {

// One item code per return, in three kinds: "2" a fixed 5 yuan a unit, "1" a
// proportional 5 percent, "3" a progressive band of 5 percent.
enum class Kind { Fixed, Proportional, Progressive };

// Builds dictionaries holding one scope, whose tax item is the first four characters of the code.
// Fixed gives an amount of 5 per unit with type "2". Proportional gives 0.05 with type "1".
// Progressive gives rate 0 with type "3" and one formula band.
Dictionaries itemsOf(const std::string& code, Kind kind) {
  Dictionaries d;
  const std::string taxItem = code.substr(0, 4);
  switch (kind) {
    case Kind::Fixed:
      d.ArticleItemList.records = {{code, "定额", taxItem, "5", "2", ""}};
      break;
    case Kind::Proportional:
      d.ArticleItemList.records = {{code, "比例", taxItem, "0.05", "1", ""}};
      break;
    case Kind::Progressive:
      d.ArticleItemList.records = {{code, "累进", taxItem, "0", "3", ""}};
      d.TaxCalculateFormulaList.records = {{"1", code, "1", "0", "0", "1000000", "0.05", "0", ""}};
      break;
  }
  return d;
}

// Fills a row (or a sheet) with `code` and a base of 10 units, returns the tax.
using Drive = std::function<std::string(const std::string& code, const RecalcContext&)>;

// Binds a form to its material type, a scope code and a drive function that returns the computed
// tax for a base of 10.
struct Case {
  const char* form;
  const char* materialType;
  const char* code;
  Drive drive;
  // False skips the progressive run, for forms whose items never carry type "3".
  bool progressive = true;  // whether its items may carry a progressive type at all
};

// Edits apply in the order given, and each one recomputes the row. So the tax item and the code
// must come before the base that the tax is taken from.
std::string freeRow(const GridDefinition& def, std::vector<std::pair<int, std::string>> edits,
                    int tax, const RecalcContext& ctx) {
  GridData g(def);
  // The base is edited last, so the tax it produces is computed with the rate the code has already
  // set.
  for (const auto& [column, text] : edits) g.edit(0, column, text, ctx);
  return g.cell(0, tax);
}

const Case kCases[] = {
    {"印花税", "SB004", "121301",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace stamp_tax;
       return freeRow(stampTaxGrid(), {{kItem, "1213"}, {kCategory, code}, {kAmount, "10"}},
                      kTaxDue, ctx);
     }},
    {"城建税教育费附加", "SB003", "100101",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace surcharge;
       return freeRow(surchargeGrid(), {{kKind, "10"}, {kBasis, code}, {kAmount, "10"}}, kTaxDue,
                      ctx);
     }},
    {"基金规费", "SB008", "960101",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace funds;
       return freeRow(fundsGrid(), {{kKind, "96"}, {kItem, code}, {kIncome, "10"}}, kDeclared, ctx);
     }},
    {"营业税", "SB001", "030101",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace business_tax;
       return freeRow(businessTaxGrid(), {{kTaxItem, "0301"}, {kScope, code}, {kIncome, "10"}},
                      kTaxDue, ctx);
     }},
    {"营业税免税税额", "SB001", "030101",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace business_tax;
       return freeRow(businessTaxGrid(),
                      {{kTaxItem, "0301"}, {kScope, code}, {kIncome, "0"}, {kExemptIncome, "10"}},
                      kExemptTax, ctx);
     }},
    {"营业税代扣代缴", "SB001", "030101",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace business_tax;
       return freeRow(businessWithholdingGrid(),
                      {{kWTaxItem, "0301"}, {kWScope, code}, {kWTurnover, "10"}}, kWTax, ctx);
     }},
    {"代扣代缴汇总", "SB007", "070501",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace withholding_summary;
       return freeRow(withholdingSummaryGrid(),
                      {{kPersons, "1"}, {kItem, code}, {kIncome, "10"}, {kDeduction, "0"}}, kTax,
                      ctx);
     }},
    {"个人所得税明细", "SB030", "070101",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace persontax;
       return freeRow(detailGrid(), {{kTaxItem, code}, {kTaxable, "10"}}, kTaxDue, ctx);
     }},
    {"房产税从价", "SB009", "110001",
     [](const std::string&, const RecalcContext& ctx) {
       using namespace house_tax;
       // These house tax cases ignore the code parameter. The dictionaries are still built from
       // the listed code and handed to the row through ctx.
       return freeRow(houseValueGrid(), {{kResidualValue, "10"}}, kYearTax, ctx);
     }},
    {"房产税从价减免", "SB009", "110001",
     [](const std::string&, const RecalcContext& ctx) {
       using namespace house_tax;
       return freeRow(houseValueGrid(), {{kResidualValue, "0"}, {kExemptValue, "10"}}, kRelief,
                      ctx);
     }},
    {"房产税从租", "SB009", "110002",
     [](const std::string&, const RecalcContext& ctx) {
       using namespace house_tax;
       return freeRow(houseRentGrid(), {{kRRent, "10"}}, kRYearTax, ctx);
     }},
    {"城市房地产税", "SB013", "290101",
     [](const std::string&, const RecalcContext& ctx) {
       using namespace house_tax;
       return freeRow(cityHouseValueGrid(), {{kResidualValue, "10"}}, kYearTax, ctx);
     }},
    {"企业所得税预缴", "SB012", "040101",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace prepayment;
       const GridDefinition& def = prepaymentSheet();
       GridData g(def);
       g.edit(def.lineRow(1), kCurrent, code, ctx);
       for (auto [line, text] : {std::pair{2, "10"}, {3, "0"}, {5, "0"}, {6, "0"}})
         g.edit(def.lineRow(line), kCurrent, text, ctx);
       return g.cell(def.lineRow(9), kCurrent);
     }},
    // Its rate is the item's TaxRate x 100 whatever the type, so
    // base x rate / 100 is already units x amount for a fixed item.
    {"社会保险费", "SHB01", "510101",
     [](const std::string& code, const RecalcContext& ctx) {
       using namespace social_insurance;
       return freeRow(socialInsuranceGrid(), {{kFeeType, "51"}, {kItem, code}, {kBase, "10"}},
                      kDue, ctx);
     },
     false},
};

// With 10 units, a fixed item gives 10 x 5 = 50.00, with no division by 100. Proportional and
// progressive items give 10 x 5 / 100 = 0.50.
TEST(FixedAmount, EveryFormulaThatDividesByAHundredTakesAFixedAmountPerUnit) {
  for (const Case& c : kCases) {
    const struct {
      Kind kind;
      const char* tax;
    } kinds[] = {{Kind::Fixed, "50.00"}, {Kind::Proportional, "0.50"}, {Kind::Progressive, "0.50"}};
    for (const auto& k : kinds) {
      if (k.kind == Kind::Progressive && !c.progressive) continue;
      const Dictionaries d = itemsOf(c.code, k.kind);
      const RecalcContext ctx{d, c.materialType};
      EXPECT_EQ(c.drive(c.code, ctx), k.tax)
          << c.form << ", calculate type "
          << (k.kind == Kind::Fixed ? "2" : k.kind == Kind::Proportional ? "1" : "3");
    }
  }
}

// Two records share one code. isFixedAmount and getTaxRate follow the last one, so type "2" gives
// a fixed amount and the rate "5" unscaled. After the swap, the last record is type "1", which is
// not fixed. A code absent from the dictionary is never fixed.
TEST(FixedAmount, TheCalculateTypeOfTheLastRecordDecides) {
  Dictionaries d;
  d.ArticleItemList.records = {{"121301", "a", "1213", "0.05", "1", ""},
                               {"121301", "b", "1213", "5", "2", ""}};
  EXPECT_TRUE(isFixedAmount(d, "121301"));
  EXPECT_EQ(getTaxRate(d, "121301", "10", "0"), "5");
  EXPECT_FALSE(isFixedAmount(d, "999999"));
  std::swap(d.ArticleItemList.records[0], d.ArticleItemList.records[1]);
  EXPECT_FALSE(isFixedAmount(d, "121301"));
}

// 10 pieces of a 5-yuan item are 50.00, not 0.50.
TEST(FixedAmount, StampTaxPiecesTimesTheAmount) {
  using namespace stamp_tax;
  // Ten pieces of a 5-yuan item give 50.00. The rate column shows the amount 5 unchanged, and the
  // payable column and its footer repeat the tax.
  Dictionaries d;
  d.ArticleItemList.records = {{"121301", "权利、许可证照", "1213", "5", "2", ""}};
  const RecalcContext ctx{d, "SB004"};
  GridData g(stampTaxGrid());
  g.edit(0, kItem, "1213", ctx);
  g.edit(0, kCategory, "121301", ctx);
  g.edit(0, kAmount, "10", ctx);
  EXPECT_EQ(g.cell(0, kRate), "5");
  EXPECT_EQ(g.cell(0, kTaxDue), "50.00");
  EXPECT_EQ(g.cell(0, kPayable), "50.00");
  EXPECT_EQ(g.footer()[kPayable], "50.00");
}

}  // namespace
}  // namespace quill
