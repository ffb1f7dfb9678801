#pragma once
// Runs the registered benchmarks and prints each figure as a ratio to its
// baseline from the same run.
#include <string>
#include <utility>
#include <vector>

namespace quill::bench {

// Pairs of (benchmark name, baseline name).
using Ratios = std::vector<std::pair<std::string, std::string>>;

// Runs the benchmarks (argv as for Google Benchmark; "--smoke" runs each once)
// and prints the ratios. Returns the process exit code.
int runWithRatios(int argc, char** argv, const Ratios& ratios);

// True when the run is the quick check of the test suite.
bool smokeRun();

}  // namespace quill::bench
