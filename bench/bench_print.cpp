// The printed copy of a withholding detail list of 10,000 persons: reading
// the copy off its form, and the whole PDF (layout, pages, fonts), against
// the material writer saving the same list as its XML file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "generate.h"
#include "persontax/detail_forms.h"
#include "print/print_form.h"
#include "ratio_reporter.h"
#include "silent_operator.h"
#include "sample_materials.h"

using namespace quill;

namespace {

// Materials are saved under xml/bench/.
constexpr const char* kUser = "bench";

struct Data {
  bench::ScratchFolder folder;
  Session session;
  bench::SilentOperator op;
  FixedClock clock{Date{2026, 12, 11}};
  // The context is built from session, op and clock, which are declared above it and so
  // constructed first. Reordering these members would hand it unconstructed objects.
  FormContext context{session, op, clock};
  MaterialContent content = bench::samplePersons(bench::smokeRun() ? 50 : 10000);
  RSimpleInfo entry;
  Data() {
    session.UserID = kUser;
    session.dictionaries = bench::versionedDictionaries();
    std::filesystem::create_directories(std::string("xml/") + kUser);
    createUserIndex(kUser);
    entry = bench::sampleEntry(kUser, "03", "GS001", "2026-11-01");
    // The form opens the list by this name, so it is taken from the first save.
    entry.FileName = *saveMaterial(content, entry, session.dictionaries);
  }
  // The list's form in view mode, as printing opens it.
  TAgentOfPersonalTaxForm* form() {
    // The caller owns the form and deletes it after its loop.
    auto* f = new TAgentOfPersonalTaxForm(context);
    f->setFileName(entry.FileName);
    f->initContent(content);
    f->setViewMode();
    return f;
  }
};

Data& data() {
  static Data d;
  return d;
}

// The reference figure for both ratios in main.
void BM_SaveMaterial10000(benchmark::State& state) {
  Data& d = data();
  for (auto _ : state) benchmark::DoNotOptimize(saveMaterial(d.content, d.entry, d.session.dictionaries));
}

void BM_ReadFormCopy10000(benchmark::State& state) {
  Data& d = data();
  TAgentOfPersonalTaxForm* form = d.form();
  for (auto _ : state) benchmark::DoNotOptimize(readFormCopy(form));
  delete form;
}

void BM_CopyPdf10000(benchmark::State& state) {
  Data& d = data();
  TAgentOfPersonalTaxForm* form = d.form();
  // The copy and its facts are read once, outside the loop, so only the PDF layout and writing are
  // timed.
  const print::Document doc = readFormCopy(form);
  const print::CopyFacts facts = formCopyFacts(*form, "GS001", d.context);
  int pages = 0;
  for (auto _ : state)
    pages = writeCopyPdf(doc, facts, "copy.pdf", [](int, int, const QString&) { return true; }).pages;
  state.counters["pages"] = pages;
  delete form;
}

BENCHMARK(BM_SaveMaterial10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormCopy10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPdf10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // An offscreen platform is chosen only when none is set, so that the benchmark runs without a
  // display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::runWithRatios(argc, argv,
                              {{"BM_ReadFormCopy10000", "BM_SaveMaterial10000"},
                               {"BM_CopyPdf10000", "BM_SaveMaterial10000"}});
}
