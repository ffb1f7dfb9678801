// The account reader: the input as xml/INFO_LOGIN.xml, checked for a login.
#include <cstddef>
#include <cstdint>

#include "store/accounts.h"
#include "base/error.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::enterScratchFolder();
  quill::fuzz::writeInput(quill::kLoginFile, data, size);
  for (const char* user : {"u1", "310104000000001", ""}) {
    try {
      quill::CheckLogin(user, "123456");
    } catch (const quill::Error&) {
    }
  }
  return 0;
}
