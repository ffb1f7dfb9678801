// Opening a stored return into its window (reading the file, building the
// form, filling its grids) against reading the file alone; and one amount
// typed into the window's grid (500 rows, or every line of a sheet) against
// recalculating that row alone. For the business tax, stamp tax, surcharge
// and prepayment returns.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "generate.h"
#include "ratio_reporter.h"
#include "silent_operator.h"
#include "return_fixture.h"
#include "returns/prepayment.h"
#include "returns/return_forms.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"
#include "ui/edit_grid.h"

using namespace quill;
using namespace quill::business_tax;

namespace {

// Reads the stored 200-row business tax return with readMaterial and nothing else, giving the cost
// that BM_OpenReturnForm200 is set against in main. The folder is declared before the stored
// return, so it is destroyed after it.
void BM_ReadStoredReturn200(benchmark::State& state) {
  bench::ScratchFolder folder;
  const bench::StoredReturn stored = bench::storeBusinessReturn(200);
  for (auto _ : state) {
    auto content = readMaterial(stored.fileName, stored.session.UserID, "01", "SB001");
    benchmark::DoNotOptimize(content);
  }
}

// Each iteration reads the same file as BM_ReadStoredReturn200, then builds the form, sets its
// file name and fills it from the content. Construction and deletion are both timed. If the first
// detail grid does not come back with the 200 stored rows, the run is skipped with an error.
void BM_OpenReturnForm200(benchmark::State& state) {
  bench::ScratchFolder folder;
  const bench::StoredReturn stored = bench::storeBusinessReturn(200);
  bench::SilentOperator op;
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

// Only the definition's recalc of row 250 runs here, with no footer sums and no model or views,
// giving the divisor for BM_TypeIntoFormGrid500. The amount written cycles through 2000 to 3023 (i
// & 1023), so successive iterations write different values; for example, i = 1025 writes 2001.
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
  // The grid data is filled directly, and reload() follows so the model shows all 500 rows before
  // the timed loop. Each setData then goes through the window's model for the same cell as
  // BM_RecalcRowAlone.
  Session session;
  session.dictionaries = bench::businessRates();
  bench::SilentOperator op;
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

// The other kinds, each by its grid filler, the row and column typed into and
// the size of its stored return.
struct Kind {
  const char* name;
  // A function, not a reference, so each use calls it to reach the kind's definition.
  const ReturnDefinition& (*definition)();
  // The int is the number of rows asked for: 500 when typing, 200 when storing.
  void (*fill)(GridData&, int, const Dictionaries&);
  int editRow;
  int editColumn;
};

// Adapts fillPrepaymentSheet to the filler signature by ignoring the row count. The prepayment
// grid therefore gets the sheet's own lines whatever count is passed.
void fillSheet(GridData& sheet, int, const Dictionaries& d) { bench::fillPrepaymentSheet(sheet, d); }

// Prepayment edits row 1 of its sheet; the grid kinds edit row 250 of 500.
const Kind kKinds[] = {
    {"Stamp", stampTaxDefinition, bench::fillStampGrid, 250, stamp_tax::kAmount},
    {"Surcharge", surchargeDefinition, bench::fillSurchargeGrid, 250, surcharge::kAmount},
    {"Prepayment", prepaymentDefinition, fillSheet, 1, prepayment::kCurrent},
};

// The same measure as BM_RecalcRowAlone, applied to the first grid of the kind's definition, with
// that definition's type code in the recalc context.
void recalcAlone(benchmark::State& state, const Kind& k) {
  const Dictionaries d = bench::businessRates();
  const ReturnDefinition& def = k.definition();
  GridData grid(*def.grids[0]);
  k.fill(grid, 500, d);
  const RecalcContext ctx{d, def.typeCode};
  int i = 0;
  for (auto _ : state) {
    grid.setCell(k.editRow, k.editColumn, std::to_string(2000 + (i++ & 1023)));
    RowRef row(grid, k.editRow);
    def.grids[0]->recalc(row, ctx);
  }
}

// The form is made through createStoredForm from the kind's type code and deleted only after the
// timed loop.
void typeIntoForm(benchmark::State& state, const Kind& k) {
  Session session;
  session.dictionaries = bench::businessRates();
  bench::SilentOperator op;
  const FixedClock clock(Date{2026, 12, 11});
  const FormContext context{session, op, clock};
  auto* form = dynamic_cast<ReturnForm*>(createStoredForm(k.definition().typeCode, context));
  EditGrid* grid = form->detailGrid(0);
  k.fill(grid->grid(), 500, session.dictionaries);
  grid->reload();
  const QModelIndex cell = grid->model()->index(k.editRow, k.editColumn);
  int i = 0;
  for (auto _ : state) grid->model()->setData(cell, QString::number(2000 + (i++ & 1023)));
  delete form;
}

// Members are built in order: the folder, then the session, then the file, which the constructor
// writes as a 200-row return of the kind.
struct Stored {
  bench::ScratchFolder folder;
  Session session = bench::benchSession();
  std::string file;
  explicit Stored(const Kind& k) {
    GridData grid(*k.definition().grids[0]);
    k.fill(grid, 200, session.dictionaries);
    file = bench::storeReturn(k.definition(), {&grid}, session);
  }
};

void readStored(benchmark::State& state, const Kind& k) {
  Stored stored(k);
  for (auto _ : state) {
    auto content = readMaterial(stored.file, stored.session.UserID, "01", k.definition().typeCode);
    benchmark::DoNotOptimize(content);
  }
}

void openForm(benchmark::State& state, const Kind& k) {
  Stored stored(k);
  bench::SilentOperator op;
  const FixedClock clock(Date{2026, 12, 11});
  const FormContext context{stored.session, op, clock};
  for (auto _ : state) {
    auto content = readMaterial(stored.file, stored.session.UserID, "01", k.definition().typeCode);
    StoredForm* form = createStoredForm(k.definition().typeCode, context);
    form->setFileName(stored.file);
    form->initContent(*content);
    delete form->dialog();
  }
}

// Registers four benchmarks per kind, named "BM_" + name + suffix (for example
// BM_StampRecalcAlone). These names must match the pairs given in main.
void registerKinds() {
  for (const Kind& k : kKinds) {
    const std::string n = k.name;
    benchmark::RegisterBenchmark(("BM_" + n + "RecalcAlone").c_str(), recalcAlone, k)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_" + n + "TypeIntoForm").c_str(), typeIntoForm, k)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_" + n + "ReadStored").c_str(), readStored, k)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_" + n + "OpenForm").c_str(), openForm, k)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Uses Qt's offscreen platform unless one is already chosen, so the widgets can be built with no
  // display. This must happen before QApplication is constructed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Registration comes after the application exists and before the run, so the per-kind names are
  // known when the ratios are looked up.
  registerKinds();
  // Each pair names a benchmark and the one it is compared against.
  return bench::runWithRatios(argc, argv,
                              {{"BM_OpenReturnForm200", "BM_ReadStoredReturn200"},
                               {"BM_TypeIntoFormGrid500", "BM_RecalcRowAlone"},
                               {"BM_StampOpenForm", "BM_StampReadStored"},
                               {"BM_StampTypeIntoForm", "BM_StampRecalcAlone"},
                               {"BM_SurchargeOpenForm", "BM_SurchargeReadStored"},
                               {"BM_SurchargeTypeIntoForm", "BM_SurchargeRecalcAlone"},
                               {"BM_PrepaymentOpenForm", "BM_PrepaymentReadStored"},
                               {"BM_PrepaymentTypeIntoForm", "BM_PrepaymentRecalcAlone"}});
}
