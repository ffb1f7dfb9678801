#pragma once
#include <string>

namespace quill {

// A new material id: a random GUID as 36 upper-case hexadecimal characters in
// the 8-4-4-4-12 form, without braces.
std::string newMaterialId();

}  // namespace quill
