#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace quill::bench {

namespace {

bool smoke = false;

class Collecting : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;  // real time per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        // In seconds whatever unit the benchmark reports in, so that a
        // figure in milliseconds and its baseline in microseconds compare.
        seconds[r.benchmark_name()] =
            r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
  }
};

}  // namespace

bool smokeRun() { return smoke; }

int runWithRatios(int argc, char** argv, const Ratios& ratios) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0)
      smoke = true;
    else
      args.push_back(argv[i]);
  }
  // A smoke run measures nothing; a real one runs long enough for steady figures.
  static char smokeTime[] = "--benchmark_min_time=0";
  static char steadyTime[] = "--benchmark_min_time=2";
  bool timeGiven = false;
  for (char* a : args) timeGiven = timeGiven || std::strncmp(a, "--benchmark_min_time", 20) == 0;
  if (smoke)
    args.push_back(smokeTime);
  else if (!timeGiven)
    args.push_back(steadyTime);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  Collecting reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nRatios (lower is better):\n");
  for (const auto& [name, base] : ratios) {
    auto a = reporter.seconds.find(name);
    auto b = reporter.seconds.find(base);
    if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) continue;
    std::printf("  %-40s / %-32s = %.2f\n", name.c_str(), base.c_str(), a->second / b->second);
  }
  return 0;
}

}  // namespace quill::bench
