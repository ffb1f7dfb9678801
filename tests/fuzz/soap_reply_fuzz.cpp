// The SOAP reply decoder and the reading of a command context from its value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "server/remotable.h"
#include "server/soap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    quill::soap::Value v =
        quill::soap::decodeReturn(std::string_view(reinterpret_cast<const char*>(data), size));
    quill::contextFromValue(v);
  } catch (const quill::Error&) {
  }
  return 0;
}
