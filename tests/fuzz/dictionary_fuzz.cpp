// The dictionary loader: one of the 23 dictionary files (chosen by the first
// byte) holds the input; loading all of them must end in lists or errors.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "fuzz_support.h"
#include "store/dictionaries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::enterScratchFolder();
  if (size == 0) return 0;
  const auto& infos = quill::dictionaryInfos();
  const std::string path = quill::dictionaryPath(infos[data[0] % infos.size()], "u1");
  quill::fuzz::writeInput(path, data + 1, size - 1);
  std::vector<std::string> errors;
  try {
    quill::loadDictionaries("u1", errors);
  } catch (const quill::Error&) {
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
