// The history searches over an index of 2,500, 10,000 and 40,000 materials of
// every class: the return search (nearly every material of its class found)
// and the same search filling the two grids of its window, each against
// libxml2's streaming reader merely reading every node of that INFO.xml once.
#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <QApplication>
#include <QDateEdit>
#include <map>
#include <memory>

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
  std::map<long, std::unique_ptr<Session>> sessions;
};

// The session of a user whose index holds that many materials.
const Session& session(long argument) {
  static Data d;
  std::unique_ptr<Session>& s = d.sessions[argument];
  if (!s) {
    s = std::make_unique<Session>();
    s->UserID = "search" + std::to_string(argument);
    bench::writeLargeIndex(s->UserID, static_cast<int>(bench::entries(argument)));
  }
  return *s;
}

// The generated materials were saved and uploaded over these two years.
const Date kFrom{2005, 1, 1}, kTo{2006, 12, 31};

void BM_Baseline_StreamRead(benchmark::State& state) {
  const std::string path = indexPath(session(state.range(0)).UserID);
  for (auto _ : state) {
    xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
    while (xmlTextReaderRead(r) == 1) {
    }
    xmlFreeTextReader(r);
  }
}

void BM_ReturnSearch(benchmark::State& state) {
  const std::string& user = session(state.range(0)).UserID;
  size_t rows = 0;
  for (auto _ : state) {
    const auto found = history::search(history::returnSearch(), user, kFrom, kTo, 0, 0);
    rows = found[0].size() + found[1].size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_ReturnSearchAndFill(benchmark::State& state) {
  const Session& s = session(state.range(0));
  bench::SilentOperator op;
  const FixedClock clock(Date{2006, 12, 11});
  const FormContext context{s, op, clock};
  TSearchDeclareInfoForm form(context);
  form.fromPicker()->setDate(toQDate(kFrom));
  form.toPicker()->setDate(toQDate(kTo));
  for (auto _ : state) form.query();
  // Heading and footer rows included.
  state.counters["rows"] =
      form.grid(0)->gridModel()->rowCount() + form.grid(1)->gridModel()->rowCount();
}

BENCHMARK(BM_Baseline_StreamRead)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);
BENCHMARK(BM_ReturnSearch)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);
BENCHMARK(BM_ReturnSearchAndFill)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bench::Ratios ratios;
  for (long n : bench::kEntrySizes) {
    const std::string size = "/" + std::to_string(n);
    ratios.push_back({"BM_ReturnSearch" + size, "BM_Baseline_StreamRead" + size});
    ratios.push_back({"BM_ReturnSearchAndFill" + size, "BM_Baseline_StreamRead" + size});
  }
  return bench::runWithRatios(argc, argv, ratios,
                              {{"BM_ReturnSearch/2500", "BM_ReturnSearch/40000", 16},
                               {"BM_ReturnSearchAndFill/2500", "BM_ReturnSearchAndFill/40000", 16}});
}
