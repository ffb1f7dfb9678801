#pragma once
// Material texts as the client sends and receives them, for the benchmarks of
// the server layer: real material files written by the material writer and
// read back as the text of a message.
#include <string>

#include "server/remotable.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"
#include "store/materials.h"

namespace quill::bench {

// A dictionary set with every version record, which the material writer needs.
Dictionaries versionedDictionaries();

// An index entry of a material of that class and type, for `userId`, in the
// period starting on `termBegin` ("yyyy-mm-dd").
RSimpleInfo sampleEntry(const std::string& userId, const char* dataClass, const char* type,
                        const std::string& termBegin);

// The first day of the i-th month of a run of months ("yyyy-mm-01"), for
// periods that differ from one material to the next.
std::string monthBegin(int i);

// The index fields of an entry as the server describes a material.
MaterialVO materialVOOf(const RSimpleInfo& entry);

// A business tax return (SB001) with `rows` rows in each detail table, or a
// personal income tax list (GS001) of `persons` persons; Chinese where the
// fields hold names, items and addresses.
MaterialContent sampleReturn(int rows);
MaterialContent samplePersons(int persons);

// Saves the content under `entry` into the user's folder (which must hold an
// index) and returns the file's text as a message carries it: UTF-8, declared
// GB2312.
std::string savedText(const MaterialContent& content, const RSimpleInfo& entry,
                      const Dictionaries& dictionaries);

// The number of rows per detail table that makes the text of an SB001 return
// as close to `bytes` bytes as rows allow without passing it. Saves trial
// materials in the user's folder, which must hold an index.
int returnRowsFor(const std::string& userId, size_t bytes, const Dictionaries& dictionaries);

}  // namespace quill::bench
