// Opening a stored business tax return of 200 rows into its window (reading
// the file, building the form, filling its grids) against reading the file
// alone; and one amount typed into a 500-row grid of the window against
// recalculating that row alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "generate.h"
#include "ratio_reporter.h"
#include "return_fixture.h"
#include "returns/return_forms.h"
#include "ui/edit_grid.h"

using namespace quill;
using namespace quill::business_tax;

namespace {

// The benchmarks speak to no one.
class SilentOperator final : public Operator {
 public:
  Answer messageBox(const std::string&, const std::string&, int) override { return Answer::Ok; }
  void errorReport(const std::string&) override {}
};

void BM_ReadStoredReturn200(benchmark::State& state) {
  bench::ScratchFolder folder;
  const bench::StoredReturn stored = bench::storeBusinessReturn(200);
  for (auto _ : state) {
    auto content = readMaterial(stored.fileName, stored.session.UserID, "01", "SB001");
    benchmark::DoNotOptimize(content);
  }
}

void BM_OpenReturnForm200(benchmark::State& state) {
  bench::ScratchFolder folder;
  const bench::StoredReturn stored = bench::storeBusinessReturn(200);
  SilentOperator op;
  const FixedClock clock(Date{2026, 12, 11});
  const FormContext context{stored.session, op, clock};
  for (auto _ : state) {
    auto content = readMaterial(stored.fileName, stored.session.UserID, "01", "SB001");
    auto* form = new TBusinessTaxForm(context);
    form->setFileName(stored.fileName);
    form->initContent(*content);
    if (form->detailGrid(0)->grid().rowCount() != 200) state.SkipWithError("rows not restored");
    delete form;
  }
}

void BM_RecalcRowAlone(benchmark::State& state) {
  const Dictionaries d = bench::businessRates();
  GridData grid(businessTaxGrid());
  bench::fillTaxGrid(grid, 500, d);
  int i = 0;
  for (auto _ : state) {
    grid.setCell(250, kIncome, std::to_string(2000 + (i++ & 1023)));
    RowRef row(grid, 250);
    grid.definition().recalc(row, {d, "SB001"});
  }
}

// Through the window's model: the edit, the row, the footer and the views told.
void BM_TypeIntoFormGrid500(benchmark::State& state) {
  Session session;
  session.dictionaries = bench::businessRates();
  SilentOperator op;
  const FixedClock clock(Date{2026, 12, 11});
  TBusinessTaxForm form(FormContext{session, op, clock});
  EditGrid* grid = form.detailGrid(0);
  bench::fillTaxGrid(grid->grid(), 500, session.dictionaries);
  grid->reload();
  const QModelIndex cell = grid->model()->index(250, kIncome);
  int i = 0;
  for (auto _ : state) grid->model()->setData(cell, QString::number(2000 + (i++ & 1023)));
}

BENCHMARK(BM_ReadStoredReturn200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReturnForm200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcRowAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeIntoFormGrid500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::runWithRatios(argc, argv,
                              {{"BM_OpenReturnForm200", "BM_ReadStoredReturn200"},
                               {"BM_TypeIntoFormGrid500", "BM_RecalcRowAlone"}});
}
