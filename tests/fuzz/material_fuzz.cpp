// The material reader: a material file of the type chosen by the first byte,
// read as content and as the facts the index is repaired from.
#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "fuzz_support.h"
#include "store/materials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::enterScratchFolder();
  if (size == 0) return 0;
  const auto layouts = quill::materialLayouts();
  const quill::MaterialLayout& layout = *layouts[data[0] % layouts.size()];
  quill::fuzz::writeInput("xml/u1/m.xml", data + 1, size - 1);
  try {
    quill::readMaterial("m.xml", "u1", layout.dataClass, layout.code);
  } catch (const quill::Error&) {
  }
  try {
    quill::readMaterialFacts("xml/u1/m.xml");
  } catch (const quill::Error&) {
  }
  return 0;
}
