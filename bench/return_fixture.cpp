#include "return_fixture.h"

#include <cstdio>
#include <filesystem>

#include "store/guid.h"

namespace quill::bench {

using namespace business_tax;

Dictionaries businessRates() {
  Dictionaries d;
  d.TaxItemList.records = {{"0301", "交通运输业", "03"}};
  d.ArticleItemList.records = {{"030101", "陆路运输", "0301", "0.05", "1", ""}};
  return d;
}

void fillTaxGrid(GridData& grid, int rows, const Dictionaries& d) {
  grid.setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    grid.setCell(r, kTaxItem, "0301");
    grid.setCell(r, kScope, "030101");
    grid.setCell(r, kIncome, std::to_string(1000 + r));
    grid.recalculate(r, {d, "SB001"});
  }
}

StoredReturn storeBusinessReturn(int rows) {
  StoredReturn out;
  const std::string user = "bench";
  std::filesystem::create_directories("xml/" + user);
  createUserIndex(user);
  Session& session = out.session;
  session.UserID = session.TaxRegCode = user;
  // Every list needs a version for a save.
  for (const DictionaryInfo& info : dictionaryInfos()) {
    const std::string path = dictionaryPath(info, user);
    if (!std::filesystem::exists(path)) {
      std::FILE* f = std::fopen(path.c_str(), "w");
      std::fputs("<R><version>1</version></R>", f);
      std::fclose(f);
    }
  }
  std::vector<std::string> errors;
  session.dictionaries = loadDictionaries(user, errors);
  const Dictionaries rates = businessRates();
  session.dictionaries.TaxItemList = rates.TaxItemList;
  session.dictionaries.ArticleItemList = rates.ArticleItemList;

  GridData tax(businessTaxGrid()), withheld(businessWithholdingGrid());
  fillTaxGrid(tax, rows, session.dictionaries);
  const Date today{2026, 12, 11};
  ReturnInput input{newMaterialId(), defaultPeriod(HeaderKind::Monthly, today),
                    defaultHeaderValues(session), declarationCells(), {&tax, &withheld}};
  out.fileName = saveReturn(businessTaxDefinition(), input, session, today);
  return out;
}

}  // namespace quill::bench
