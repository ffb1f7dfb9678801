#pragma once
// Generators of large data sets for the benchmarks.
#include <string>

namespace quill::bench {

// A scratch program folder, made the working directory while it lives.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }

 private:
  std::string old_;
  std::string path_;
};

// Writes xml/<user>/INFO.xml with `count` materials spread over all types and
// two years of declare dates, and the material file of the first entry of
// SB001. Returns that entry's material id.
std::string writeLargeIndex(const std::string& userId, int count);

}  // namespace quill::bench
