/*
 * Builds the benchmark inputs for tax returns: a small set of rates, grids filled row by row
 * through the return modules' cell calls, and a stored return written to disk. benchSession must
 * come first for a stored return. It creates the bench user's folder and index, and a placeholder
 * for each missing dictionary file, before loading the dictionaries and swapping in the rate
 * lists. storeBusinessReturn chains these steps: session, filled grid, save.
 */
#include "return_fixture.h"

#include <cstdio>
#include <filesystem>

#include "returns/prepayment.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"
#include "store/guid.h"

namespace quill::bench {

Dictionaries businessRates() {
  Dictionaries d;
  d.TaxItemList.records = {{"0301", "交通运输业", "03"}, {"1201", "购销合同", "12"},
                           {"1001", "城市维护建设税", "10"}, {"0401", "企业所得税", "04"}};
  d.ArticleItemList.records = {{"030101", "陆路运输", "0301", "0.05", "1", ""},
                               {"120101", "购销合同", "1201", "0.0003", "1", ""},
                               {"100101", "市区", "1001", "0.07", "1", ""},
                               {"040101", "一般企业", "0401", "0.25", "1", ""}};
  return d;
}

void fillTaxGrid(GridData& grid, int rows, const Dictionaries& d) {
  using namespace business_tax;
  grid.setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    grid.setCell(r, kTaxItem, "0301");
    grid.setCell(r, kScope, "030101");
    // Incomes differ per row (1000 for row 0, 1001 for row 1), so the rows are not identical.
    grid.setCell(r, kIncome, std::to_string(1000 + r));
    // Each row is recomputed right after its cells are set, using the code for this return kind.
    grid.recalculate(r, {d, "SB001"});
  }
}

void fillStampGrid(GridData& grid, int rows, const Dictionaries& d) {
  using namespace stamp_tax;
  grid.setRowCount(rows);
  const RecalcContext ctx{d, "SB004"};
  for (int r = 0; r < rows; ++r) {
    // Stamp tax cells are set through edit with one context built before the loop, rather than
    // through setCell followed by recalculate.
    grid.edit(r, kItem, "1201", ctx);
    grid.edit(r, kCategory, "120101", ctx);
    grid.edit(r, kAmount, std::to_string(10000 + r), ctx);
  }
}

void fillSurchargeGrid(GridData& grid, int rows, const Dictionaries& d) {
  using namespace surcharge;
  grid.setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    grid.setCell(r, kKind, "10");
    grid.setCell(r, kBasis, "100101");
    grid.setCell(r, kAmount, std::to_string(1000 + r));
    grid.recalculate(r, {d, "SB003"});
  }
}

void fillPrepaymentSheet(GridData& sheet, const Dictionaries& d) {
  using namespace prepayment;
  const RecalcContext ctx{d, "SB005"};
  // The income tax item is chosen in the current column before any line values are entered.
  sheet.edit(0, kCurrent, "040101", ctx);
  // The same six line values go into both the current and the cumulative column; lineRow maps each
  // line number to its grid row.
  for (int column : {kCurrent, kCumulative})
    for (auto [line, text] : {std::pair{2, "1000"}, {3, "400"}, {5, "10"}, {6, "5"}, {10, "0"}, {11, "30"}})
      sheet.edit(prepaymentSheet().lineRow(line), column, text, ctx);
}

Session benchSession() {
  const std::string user = "bench";
  std::filesystem::create_directories("xml/" + user);
  createUserIndex(user);
  Session session;
  session.UserID = session.TaxRegCode = user;
  // Every list needs a version for a save.
  for (const DictionaryInfo& info : dictionaryInfos()) {
    const std::string path = dictionaryPath(info, user);
    // Only missing files are written, so existing dictionaries are kept; a placeholder holds just
    // a version record.
    if (!std::filesystem::exists(path)) {
      std::FILE* f = std::fopen(path.c_str(), "w");
      std::fputs("<R><version>1</version></R>", f);
      std::fclose(f);
    }
  }
  std::vector<std::string> errors;
  session.dictionaries = loadDictionaries(user, errors);
  const Dictionaries rates = businessRates();
  // Only the tax item and article item lists are replaced by the fixed rates; the other lists stay
  // as loaded.
  session.dictionaries.TaxItemList = rates.TaxItemList;
  session.dictionaries.ArticleItemList = rates.ArticleItemList;
  return session;
}

std::string storeReturn(const ReturnDefinition& def, const std::vector<const GridData*>& grids,
                        const Session& session) {
  // A fixed day makes the default period and the save the same on every run.
  const Date today{2026, 12, 11};
  ReturnInput input{newMaterialId(), defaultPeriod(def.header, today), defaultHeaderValues(session),
                    declarationCells(), grids};
  return saveReturn(def, input, session, today);
}

StoredReturn storeBusinessReturn(int rows) {
  StoredReturn out;
  out.session = benchSession();
  // The withholding grid is saved as constructed, with no rows filled.
  GridData tax(businessTaxGrid()), withheld(businessWithholdingGrid());
  fillTaxGrid(tax, rows, out.session.dictionaries);
  out.fileName = storeReturn(businessTaxDefinition(), {&tax, &withheld}, out.session);
  return out;
}

}  // namespace quill::bench
