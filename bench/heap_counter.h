#pragma once
// Every heap allocation of the process counted, whoever makes it (the C++
// library, libxml2, libcurl): the bytes live now and the most that were live
// since the last reset. Linked into a benchmark program, it replaces malloc
// and its kin for that program only.
#include <cstdint>

namespace quill::bench::heap {

std::int64_t live();
std::int64_t peak();
// The peak starts again from what is live now.
void resetPeak();

}  // namespace quill::bench::heap
