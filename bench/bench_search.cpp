// The history searches over an index of 10,000 materials of every class:
// the return search (nearly every material of its class found) and the same
// search filling the two grids of its window, each against libxml2's
// streaming reader merely reading every node of that INFO.xml once.
#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <QApplication>
#include <QDateEdit>

#include "generate.h"
#include "queries/history_search.h"
#include "queries/search_forms.h"
#include "ratio_reporter.h"
#include "silent_operator.h"
#include "ui/grid.h"
#include "store/doc_index.h"
#include "ui/qt_dates.h"

using namespace quill;

namespace {

constexpr const char* kUser = "bench";

struct Data {
  bench::ScratchFolder folder;
  Session session;
  Data() {
    bench::writeLargeIndex(kUser, bench::smokeRun() ? 200 : 10000);
    session.UserID = kUser;
  }
};

Data& data() {
  static Data d;
  return d;
}

// The generated materials were saved and uploaded over these two years.
const Date kFrom{2005, 1, 1}, kTo{2006, 12, 31};

void BM_Baseline_StreamRead(benchmark::State& state) {
  const std::string path = indexPath(kUser);
  data();
  for (auto _ : state) {
    xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
    while (xmlTextReaderRead(r) == 1) {
    }
    xmlFreeTextReader(r);
  }
}

void BM_ReturnSearch(benchmark::State& state) {
  data();
  size_t rows = 0;
  for (auto _ : state) {
    const auto found = history::search(history::returnSearch(), kUser, kFrom, kTo, 0, 0);
    rows = found[0].size() + found[1].size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_ReturnSearchAndFill(benchmark::State& state) {
  Data& d = data();
  bench::SilentOperator op;
  const FixedClock clock(Date{2006, 12, 11});
  const FormContext context{d.session, op, clock};
  TSearchDeclareInfoForm form(context);
  form.fromPicker()->setDate(toQDate(kFrom));
  form.toPicker()->setDate(toQDate(kTo));
  for (auto _ : state) form.query();
  // Heading and footer rows included.
  state.counters["rows"] =
      form.grid(0)->gridModel()->rowCount() + form.grid(1)->gridModel()->rowCount();
}

BENCHMARK(BM_Baseline_StreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnSearchAndFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return bench::runWithRatios(argc, argv,
                              {{"BM_ReturnSearch", "BM_Baseline_StreamRead"},
                               {"BM_ReturnSearchAndFill", "BM_Baseline_StreamRead"}});
}
