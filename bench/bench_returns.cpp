// Editing a return: one amount cell of a 500-row business tax grid (the row's
// recalculation and the footer sums) against recalculating that row alone;
// and opening a stored business tax return of 200 rows (reading the file and
// filling the grids).
#include <benchmark/benchmark.h>

#include "generate.h"
#include "ratio_reporter.h"
#include "return_fixture.h"
#include "returns/business_tax.h"

using namespace quill;
using namespace quill::business_tax;

namespace {

Dictionaries rates() { return bench::businessRates(); }
void fill(GridData& grid, int rows, const Dictionaries& d) { bench::fillTaxGrid(grid, rows, d); }

void BM_RecalcRowAlone(benchmark::State& state) {
  const Dictionaries d = rates();
  // The row's own recalculation, without the footer.
  GridData grid(businessTaxGrid());
  fill(grid, 500, d);
  int i = 0;
  for (auto _ : state) {
    grid.setCell(250, kIncome, std::to_string(2000 + (i++ & 1023)));
    RowRef row(grid, 250);
    grid.definition().recalc(row, {d, "SB001"});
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
  const bench::StoredReturn stored = bench::storeBusinessReturn(200);
  const std::string& file = stored.fileName;
  const std::string user = stored.session.UserID;
  const ReturnDefinition& def = businessTaxDefinition();
  for (auto _ : state) {
    auto content = readMaterial(file, user, "01", "SB001");
    GridData t(businessTaxGrid()), wh(businessWithholdingGrid());
    std::vector<GridData*> grids = {&t, &wh};
    Period period;
    HeaderValues header;
    HeaderCells declaration;
    restoreReturn(def, *content, period, header, declaration, grids);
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
