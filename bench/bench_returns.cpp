// Editing a return: one amount cell of a 500-row business tax grid (the row's
// recalculation and the footer sums) against recalculating that row alone;
// and opening a stored business tax return of 200 rows (reading the file and
// filling the grids).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "generate.h"
#include "ratio_reporter.h"
#include "returns/business_tax.h"
#include "store/guid.h"

using namespace quill;
using namespace quill::business_tax;

namespace {

Dictionaries rates() {
  Dictionaries d;
  d.TaxItemList.records = {{"0301", "交通运输业", "03"}};
  d.ArticleItemList.records = {{"030101", "陆路运输", "0301", "0.05", "1", ""}};
  return d;
}

void fill(GridData& grid, int rows, const Dictionaries& d) {
  grid.setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    grid.setCell(r, kTaxItem, "0301");
    grid.setCell(r, kScope, "030101");
    grid.setCell(r, kIncome, std::to_string(1000 + r));
    grid.recalculate(r, {d, "SB001"});
  }
}

void BM_RecalcRowAlone(benchmark::State& state) {
  const Dictionaries d = rates();
  // The same grid without its footer refresh.
  GridSpec rowOnly = businessTaxGrid();
  rowOnly.finalColumn = -1;
  GridData grid(rowOnly);
  fill(grid, 500, d);
  int i = 0;
  for (auto _ : state) {
    grid.setCell(250, kIncome, std::to_string(2000 + (i++ & 1023)));
    grid.recalculate(250, {d, "SB001"});
  }
}

void BM_EditCellWithFooter(benchmark::State& state) {
  const Dictionaries d = rates();
  GridData grid(businessTaxGrid());
  fill(grid, 500, d);
  int i = 0;
  for (auto _ : state) {
    grid.setCell(250, kIncome, std::to_string(2000 + (i++ & 1023)));
    grid.recalculate(250, {d, "SB001"});
  }
  if (grid.footer()[kPayable] == "0.00") state.SkipWithError("no footer sums");
}

void BM_OpenStoredReturn200(benchmark::State& state) {
  bench::ScratchFolder folder;
  const std::string user = "bench";
  std::filesystem::create_directories("xml/" + user);
  createUserIndex(user);
  Session session;
  session.UserID = session.TaxRegCode = user;
  session.dictionaries = rates();
  // Every list needs a version for a save.
  std::vector<std::string> errors;
  for (const DictionaryInfo& info : dictionaryInfos()) {
    const std::string path = dictionaryPath(info, user);
    if (!std::filesystem::exists(path)) {
      std::FILE* f = std::fopen(path.c_str(), "w");
      std::fputs("<R><version>1</version></R>", f);
      std::fclose(f);
    }
  }
  Dictionaries loaded = loadDictionaries(user, errors);
  loaded.TaxItemList = session.dictionaries.TaxItemList;
  loaded.ArticleItemList = session.dictionaries.ArticleItemList;
  session.dictionaries = std::move(loaded);

  const ReturnSpec& spec = businessTaxSpec();
  GridData tax(businessTaxGrid()), w(businessWithholdingGrid());
  fill(tax, 200, session.dictionaries);
  const Date today{2026, 12, 11};
  ReturnInput input{newMaterialId(), defaultPeriod(HeaderKind::Monthly, today),
                    defaultHeaderValues(session), declarationCells(), {&tax, &w}};
  const std::string file = saveReturn(spec, input, session, today);

  for (auto _ : state) {
    auto content = readMaterial(file, user, "01", "SB001");
    GridData t(businessTaxGrid()), wh(businessWithholdingGrid());
    std::vector<GridData*> grids = {&t, &wh};
    Period period;
    HeaderValues header;
    HeaderCells declaration;
    restoreReturn(spec, *content, period, header, declaration, grids);
    benchmark::DoNotOptimize(t.footer());
  }
}

BENCHMARK(BM_RecalcRowAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditCellWithFooter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenStoredReturn200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, {{"BM_EditCellWithFooter", "BM_RecalcRowAlone"}});
}
