// Opening a stored balance sheet (all 87 lines filled) into its window and
// recomputing after one typed amount, against reading the file alone and
// against computing the sheet's lines alone; and the typed amount in an open
// window alone against the same computation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "generate.h"
#include "ratio_reporter.h"
#include "silent_operator.h"
#include "return_fixture.h"
#include "statements/statement_form.h"
#include "statements/statements.h"
#include "store/guid.h"
#include "ui/edit_grid.h"

using namespace quill;
using namespace quill::statement;

namespace {

// One fixed date serves the saved fields, the save and every form's clock, so each run stores and
// opens the same sheet.
const Date kToday{2026, 12, 11};

// The definition is looked up by code on every call and dereferenced unchecked, so a CW001
// definition must exist.
const StatementDefinition& balanceSheet() { return *statementDefinition("CW001"); }

void fillSheet(GridData& g) {
  const StatementDefinition& d = balanceSheet();
  for (int line = 1; line <= d.lastLine(); ++line)
    for (int c : {int(kFirst), int(kSecond)})
      g.setCell(d.grid.lineRow(line), c, std::to_string(line * 1000 + c) + ".25");
}

struct StoredSheet {
  Session session;
  std::string fileName;
};

// Saves the filled sheet once under a new material id and keeps the session with it, because
// readMaterial later finds the file by that session's user id.
StoredSheet storeBalanceSheet() {
  // A user with every dictionary list, as a save needs.
  StoredSheet out{bench::storeBusinessReturn(1).session, {}};
  GridData g(balanceSheet().grid);
  fillSheet(g);
  out.fileName = saveStatement(balanceSheet(), g, newStatementFields(balanceSheet(), out.session, kToday),
                               newMaterialId(), "0", out.session, kToday);
  return out;
}

void BM_ReadStoredBalanceSheet(benchmark::State& state) {
  bench::ScratchFolder folder;
  // Storing is done before the loop, so each iteration times only the read.
  const StoredSheet stored = storeBalanceSheet();
  for (auto _ : state) {
    auto content = readMaterial(stored.fileName, stored.session.UserID, "02", "CW001");
    benchmark::DoNotOptimize(content);
  }
}

// Every formula of the sheet over both columns, as after an edit.
void BM_ComputeBalanceSheetLines(benchmark::State& state) {
  GridData g(balanceSheet().grid);
  fillSheet(g);
  const Dictionaries none;
  int i = 0;
  for (auto _ : state) {
    // The amount cycles through 100 to 1123 (i & 1023), so each iteration writes a value that
    // differs from the last.
    g.setCell(balanceSheet().grid.lineRow(68), kFirst, std::to_string(100 + (i++ & 1023)));
    RowRef row(g, balanceSheet().grid.lineRow(68));
    // Recalculation gets an empty Dictionaries, so only the sheet's own formulas are timed.
    g.definition().recalc(row, {none, "CW001"});
  }
}

void BM_OpenBalanceSheetAndEdit(benchmark::State& state) {
  bench::ScratchFolder folder;
  const StoredSheet stored = storeBalanceSheet();
  bench::SilentOperator op;
  const FixedClock clock(kToday);
  const FormContext context{stored.session, op, clock};
  int i = 0;
  // Each iteration reads the file, builds the window, loads the content, makes one edit and
  // deletes the window, so its whole life is in the timing.
  for (auto _ : state) {
    auto content = readMaterial(stored.fileName, stored.session.UserID, "02", "CW001");
    auto* form = new TCW001Form(context);
    form->setFileName(stored.fileName);
    form->initContent(*content);
    EditGrid* grid = form->grid();
    grid->model()->setData(grid->model()->index(balanceSheet().grid.lineRow(68), kFirst),
                           QString::number(100 + (i++ & 1023)));
    if (grid->model()->index(balanceSheet().grid.lineRow(87), kFirst).data(Qt::EditRole).toString().isEmpty())
      state.SkipWithError("line 87 not computed");
    delete form;
  }
}

void BM_EditInBalanceSheetWindow(benchmark::State& state) {
  Session session;
  bench::SilentOperator op;
  const FixedClock clock(kToday);
  TCW001Form form(FormContext{session, op, clock});
  // The grid is filled directly rather than from a stored file, so reload is needed before the
  // model shows those values.
  fillSheet(form.grid()->grid());
  form.grid()->reload();
  const QModelIndex cell = form.grid()->model()->index(balanceSheet().grid.lineRow(68), kFirst);
  int i = 0;
  // Only the edit and the recomputation it triggers are timed; the window lives across all
  // iterations.
  for (auto _ : state) form.grid()->model()->setData(cell, QString::number(100 + (i++ & 1023)));
}

BENCHMARK(BM_ReadStoredBalanceSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeBalanceSheetLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenBalanceSheetAndEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditInBalanceSheetWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Chooses the offscreen platform unless the caller set one, so QApplication starts without a
  // display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The three pairs are the comparisons the header names: open-and-edit against the read and the
  // computation, and the window edit against the computation.
  return bench::runWithRatios(argc, argv,
                              {{"BM_OpenBalanceSheetAndEdit", "BM_ReadStoredBalanceSheet"},
                               {"BM_OpenBalanceSheetAndEdit", "BM_ComputeBalanceSheetLines"},
                               {"BM_EditInBalanceSheetWindow", "BM_ComputeBalanceSheetLines"}});
}
