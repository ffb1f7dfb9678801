/*
 * Runs Google Benchmark with a console reporter that also keeps, for each run name, the real and
 * CPU seconds per iteration, then prints ratios and growth figures from those times. runWithRatios
 * strips the private --smoke flag before Initialize sees the arguments, sets a minimum time, runs
 * the benchmarks, and then looks up each requested pair. A pair with a missing name or a
 * non-positive divisor is skipped without a message. smokeRun and entries read the smoke flag,
 * which is set while the arguments are parsed.
 */
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace quill::bench {

namespace {

bool smoke = false;

struct Times {
  double real = 0;  // seconds per iteration
  double cpu = 0;
};

class Collecting : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Times> times;
  // With repetitions, the median aggregate replaces the single repetition stored under that name,
  // and medians_ stops later repetitions from overwriting it; without repetitions, the last run
  // without an error stands.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // In seconds whatever unit the benchmark reports in, so that a figure
      // in milliseconds and its baseline in microseconds compare.
      const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
      const Times t{r.GetAdjustedRealTime() / unit, r.GetAdjustedCPUTime() / unit};
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") {
          times[name] = t;
          medians_.insert({name, true});
        }
      } else if (r.iterations > 0 && !medians_.count(name)) {
        times[name] = t;  // the last repetition until the median comes
      }
    }
  }

 private:
  // Names whose median has arrived; only membership is looked at.
  std::map<std::string, bool> medians_;
};

}  // namespace

bool smokeRun() { return smoke; }

// A smoke run scales the argument down fiftyfold: 2500 gives 50, 40000 gives 800.
long entries(long argument) { return smoke ? argument / 50 : argument; }

int runWithRatios(int argc, char** argv, const Ratios& ratios, const std::vector<Growth>& growths) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0)
      smoke = true;
    else
      args.push_back(argv[i]);
  }
  // A smoke run measures nothing; a real one runs long enough for steady figures.
  static char smokeTime[] = "--benchmark_min_time=0";
  // Writable static arrays, because args holds char* and a string literal is const.
  static char steadyTime[] = "--benchmark_min_time=2";
  bool timeGiven = false;
  // A minimum time the caller gives in any form is kept; the 2-second default is added only when
  // none was given.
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

  std::printf("\nRatios (lower is better; medians when repeated):\n");
  std::printf("  %-44s / %-36s %8s %8s\n", "figure", "baseline", "cpu", "real");
  for (const auto& [name, base] : ratios) {
    auto a = reporter.times.find(name);
    auto b = reporter.times.find(base);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second.cpu <= 0 ||
        b->second.real <= 0)
      continue;
    std::printf("  %-44s / %-36s %8.2f %8.2f\n", name.c_str(), base.c_str(),
                a->second.cpu / b->second.cpu, a->second.real / b->second.real);
  }
  if (!growths.empty()) {
    std::printf("\nGrowth in CPU time (normalised: 1.00 is linear):\n");
    for (const Growth& g : growths) {
      auto a = reporter.times.find(g.small);
      auto b = reporter.times.find(g.large);
      if (a == reporter.times.end() || b == reporter.times.end() || a->second.cpu <= 0) continue;
      // Example: 2500 to 40000 entries is factor 16; if CPU time grows x20, the normalised column
      // shows 1.25.
      const double growth = b->second.cpu / a->second.cpu;
      std::printf("  %-44s -> %-36s x%-7.2f %5.2f\n", g.small.c_str(), g.large.c_str(), growth,
                  growth / g.factor);
    }
  }
  return 0;
}

}  // namespace quill::bench
