#pragma once
// A generator of large dictionary sets for the benchmarks.
#include <string>

namespace quill::bench {

// Writes all 23 dictionary files, GB2312, into xml/ZD_Pub/ and xml/<userId>/
// under the current directory (creating the folders), with `records` records
// in total: most of them in the big dictionaries (article items, bands, levy
// terms, banks, tax items, levy authorisations), at least one in each file.
// Every field is filled with text of a realistic length, Chinese where the
// field holds a name, a description or an address.
void writeLargeDictionarySet(const std::string& userId, long records);

}  // namespace quill::bench
