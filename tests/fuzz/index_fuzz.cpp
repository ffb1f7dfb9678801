// The document index: the input as INFO.xml, read by the queries and by the
// repair that runs when the user folder is opened.
#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "fuzz_support.h"
#include "store/doc_index.h"
#include "store/materials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::enterScratchFolder();
  quill::fuzz::writeInput("xml/u1/INFO.xml", data, size);
  try {
    quill::searchIndex("u1", "", "", "", "", "");
    quill::financeInfoListGet(quill::Date{2007, 1, 15}, "u1");
    quill::insuranceListGet(quill::Date{2007, 1, 15}, "u1");
  } catch (const quill::Error&) {
  }
  try {
    quill::recoverUserFolder("u1");
  } catch (const quill::Error&) {
  }
  return 0;
}
