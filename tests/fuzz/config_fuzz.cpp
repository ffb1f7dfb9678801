// The configuration reader: the input as config.xml, every setting read.
#include <cstddef>
#include <cstdint>

#include "store/config.h"
#include "base/error.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Entered once per process; each run then overwrites config.xml.
  quill::fuzz::enterScratchFolder();
  quill::fuzz::writeInput("config.xml", data, size);
  // Every reader parses the same file; a quill::Error is how malformed input is refused, so it is
  // caught and the next reader still runs.
  for (auto read : {quill::ReadProductId, quill::ReadVersionInfo, quill::ReadServerAddress,
                    quill::ReadDownloadServerAddress}) {
    try {
      read("config.xml");
    } catch (const quill::Error&) {
    }
  }
  try {
    quill::ReadAgent("config.xml");
  } catch (const quill::Error&) {
  }
  return 0;
}
