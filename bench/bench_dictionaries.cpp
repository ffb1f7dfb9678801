// The 23 code dictionaries with 150,000 records (about 40 MB): loading them
// all against libxml2's streaming reader merely reading every node of the same
// files. After the run it prints the size of the files and the peak resident
// memory of the process, alone and as a ratio to that size.
#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generate.h"
#include "generate_dictionaries.h"
#include "ratio_reporter.h"
#include "store/dictionaries.h"

using namespace quill;

namespace {

constexpr const char* kUser = "bench";

// A "kB" line of /proc/self/status ("VmHWM", "VmRSS") in bytes; 0 when absent.
long long statusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atoll(line.c_str() + n + 1) * 1024;
  return 0;
}

struct Data {
  bench::ScratchFolder folder;
  std::vector<std::string> paths;
  long long bytes = 0;
  long long residentBefore = 0;
  Data() {
    bench::writeLargeDictionarySet(kUser, bench::smokeRun() ? 300 : 150000);
    for (const DictionaryInfo& info : dictionaryInfos()) {
      paths.push_back(dictionaryPath(info, kUser));
      bytes += static_cast<long long>(std::filesystem::file_size(paths.back()));
    }
    // The sample set, in a program folder of its own below the scratch folder.
    namespace fs = std::filesystem;
    fs::create_directories("sample/xml/ZD_Pub");
    fs::create_directories("sample/xml/sample");
    const fs::path fixtures = fs::path(QUILL_FIXTURES) / "dictionaries";
    for (auto& e : fs::directory_iterator(fixtures / "ZD_Pub"))
      fs::copy_file(e.path(), "sample/xml/ZD_Pub" / e.path().filename());
    for (auto& e : fs::directory_iterator(fixtures / "user"))
      fs::copy_file(e.path(), "sample/xml/sample" / e.path().filename());
    // Start the peak afresh, so that it covers the loads and not the generator.
    std::ofstream("/proc/self/clear_refs") << "5";
    residentBefore = statusBytes("VmRSS");
  }
};

Data& data() {
  static Data d;
  return d;
}

void BM_Baseline_StreamReadDictionaries(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) {
    for (const std::string& path : d.paths) {
      xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
      while (xmlTextReaderRead(r) == 1) {
      }
      xmlFreeTextReader(r);
    }
  }
}

void BM_LoadDictionaries(benchmark::State& state) {
  data();
  bool loaded = true;
  for (auto _ : state) {
    std::vector<std::string> errors;
    Dictionaries d = loadDictionaries(kUser, errors);
    benchmark::DoNotOptimize(d);
    loaded = loaded && errors.empty() && d.complete();
  }
  if (!loaded) state.SkipWithError("the generated dictionaries did not load completely");
}

// What the main window's show procedure spends on the sample set.
void BM_LoadSampleDictionaries(benchmark::State& state) {
  data();
  std::filesystem::current_path("sample");
  bool loaded = true;
  for (auto _ : state) {
    std::vector<std::string> errors;
    Dictionaries d = loadDictionaries("sample", errors);
    benchmark::DoNotOptimize(d);
    loaded = loaded && errors.empty() && d.complete();
  }
  std::filesystem::current_path("..");
  if (!loaded) state.SkipWithError("the sample dictionaries did not load completely");
}

BENCHMARK(BM_Baseline_StreamReadDictionaries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDictionaries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSampleDictionaries)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int rc = bench::runWithRatios(
      argc, argv, {{"BM_LoadDictionaries", "BM_Baseline_StreamReadDictionaries"}});
  const Data& d = data();
  const long long peak = statusBytes("VmHWM");
  std::printf("\nDictionary files: %lld bytes in %zu files\n", d.bytes, d.paths.size());
  std::printf("Resident memory before the runs:  %lld bytes\n", d.residentBefore);
  std::printf("Peak resident memory after loads: %lld bytes = %.2f x the files\n", peak,
              d.bytes > 0 ? static_cast<double>(peak) / static_cast<double>(d.bytes) : 0.0);
  return rc;
}
