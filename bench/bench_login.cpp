// Logging in to the main window: the session opened (the user folder checked),
// the window shown and its dictionaries loaded, with a large dictionary set
// (150,000 records, about 44 MB) against the same with the sample set. Both
// sets were read at an earlier login, as an accountant's are.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/login.h"
#include "app/main_form.h"
#include "base/dates.h"
#include "generate.h"
#include "generate_dictionaries.h"
#include "ratio_reporter.h"
#include "silent_operator.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"

using namespace quill;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "310104000000001";

// A program folder below the scratch folder: the template's configuration,
// the pictures and a user folder with its index.
void makeProgramFolder(const fs::path& root) {
  fs::create_directories(root / "xml" / "ZD_Pub");
  fs::create_directories(root / "xml" / kUser);
  fs::copy_file(fs::path(QUILL_DATA) / "config.xml", root / "config.xml");
  fs::copy(QUILL_IMAGES, root / "images", fs::copy_options::recursive);
}

// Sets the dictionary files back an hour, as files written at an earlier
// synchronisation, and loads them once, as the earlier login did.
void readBefore() {
  for (const DictionaryInfo& info : dictionaryInfos()) {
    std::error_code ec;
    const std::string path = dictionaryPath(info, kUser);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1), ec);
  }
  std::vector<std::string> errors;
  loadDictionaries(kUser, errors);
}

struct Data {
  bench::ScratchFolder folder;
  Data() {
    makeProgramFolder("large");
    fs::current_path("large");
    createUserIndex(kUser);
    bench::writeLargeDictionarySet(kUser, bench::smokeRun() ? 300 : 150000);
    readBefore();
    fs::current_path("..");

    makeProgramFolder("sample");
    fs::current_path("sample");
    createUserIndex(kUser);
    const fs::path fixtures = fs::path(QUILL_FIXTURES) / "dictionaries";
    for (const auto& e : fs::directory_iterator(fixtures / "ZD_Pub"))
      fs::copy_file(e.path(), "xml/ZD_Pub" / e.path().filename());
    for (const auto& e : fs::directory_iterator(fixtures / "user"))
      fs::copy_file(e.path(), fs::path("xml") / kUser / e.path().filename());
    readBefore();
    fs::current_path("..");
  }
};

void login(benchmark::State& state, const char* programFolder) {
  static Data data;
  fs::current_path(programFolder);
  bench::SilentOperator op;
  const FixedClock clock(Date{2026, 12, 11});
  // The main window is made at start-up, before anyone logs in.
  TmainForm main(op, clock);
  bool complete = true;
  for (auto _ : state) {
    main.setSession(openSession(kUser, kUser));
    main.openModal();
    complete = complete && main.session().dictionaries.complete();
    state.PauseTiming();
    main.hide();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  fs::current_path("..");
  if (!complete) state.SkipWithError("the dictionaries did not load completely");
}

void BM_Baseline_LoginSampleSet(benchmark::State& state) { login(state, "sample"); }
void BM_LoginLargeSet(benchmark::State& state) { login(state, "large"); }

BENCHMARK(BM_Baseline_LoginSampleSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginLargeSet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::runWithRatios(argc, argv, {{"BM_LoginLargeSet", "BM_Baseline_LoginSampleSet"}});
}
