#pragma once
// Runs the registered benchmarks and prints each figure as a ratio to its
// baseline from the same run, in CPU time (the figure that holds on a loaded
// machine) and in real time; with --benchmark_repetitions the medians are
// compared.
#include <string>
#include <utility>
#include <vector>

namespace quill::bench {

// Pairs of (benchmark name, baseline name).
using Ratios = std::vector<std::pair<std::string, std::string>>;

// How a figure grows with its data: the benchmark at a small size, the same
// at a large size, and how many times larger the large size is. Linear
// growth gives a normalised growth near 1.
struct Growth {
  std::string small;
  std::string large;
  double factor;
};

// Runs the benchmarks (argv as for Google Benchmark; "--smoke" runs each once)
// and prints the ratios and the growths. Returns the process exit code.
int runWithRatios(int argc, char** argv, const Ratios& ratios,
                  const std::vector<Growth>& growths = {});

// True when the run is the quick check of the test suite.
bool smokeRun();

// The sizes a figure is measured at for its growth, as benchmark arguments.
inline constexpr long kEntrySizes[] = {2500, 10000, 40000};
// The number of entries a benchmark argument stands for: itself, or a fiftieth
// in a smoke run.
long entries(long argument);

}  // namespace quill::bench
