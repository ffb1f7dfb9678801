// The SOAP reply decoder and the reading of a command context from it, as a
// reply arrives in pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "server/remotable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  try {
    quill::ContextReader reader;
    // Two pieces, cut where the input's first byte says, so that a value
    // split between pieces is read too.
    const size_t cut = size ? data[0] % (size + 1) : 0;
    reader.feed(reply.substr(0, cut));
    reader.feed(reply.substr(cut));
    reader.finish();
  } catch (const quill::Error&) {
  }
  return 0;
}
