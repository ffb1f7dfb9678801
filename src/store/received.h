#pragma once
// Materials and dictionaries received from the server or read from an import
// folder, and the step that stores them in the user's folder and index
// (shared by synchronisation and import).
#include <string>
#include <vector>

namespace quill {

// One material or dictionary as the server lists it (the MaterialVO of the
// command protocol): its index fields, its content and its sync state.
struct MaterialVO {
  bool flag = false;
  std::string materialId, dataClassCode, materialTypeCode, materialTypeName, fileName, taxTermBegin,
      taxTermEnd, taxFinal, taxStutasCode, taxStutasName, userId, bankCode, bankAccount,
      declareDate, occurTime, version, content, status;
  friend bool operator==(const MaterialVO&, const MaterialVO&) = default;
};

// Sync states of a MaterialVO during synchronisation and import.
inline constexpr const char* kSyncNew = "0";        // "下载(新增)"
inline constexpr const char* kSyncLocalOnly = "1";  // "上传(新增)"
inline constexpr const char* kSyncNewer = "2";      // "下载(覆盖)"
inline constexpr const char* kSyncOlder = "3";      // "上传(覆盖)"
inline constexpr const char* kDictionaryClass = "dic";

std::string syncStateLabel(const std::string& code);
std::string syncStateCode(const std::string& label);

// Entries split by their data class into materials and dictionaries, each
// part keeping the order of the entries.
struct SplitEntries {
  std::vector<MaterialVO> materials, dictionaries;
};
SplitEntries splitByClass(std::vector<MaterialVO> entries);

// Stores received materials in the user's folder and index: "2" and "3"
// replace the local material of the same id (keeping its file name), every
// other state adds a new one. Each material is checked before anything of it
// is written: content that is not XML, or a name that would leave the user
// folder, is refused with an error naming it; what was stored before stays.
void StoreMaterials(const std::vector<MaterialVO>& entries, const std::string& userId);

// Stores received dictionaries: the user's own in the user folder, the others
// in xml/ZD_Pub/, replacing a file of that name. Only the names of the 23
// dictionaries are taken, so a server entry can never replace the document
// index or a material. An entry of any other name, or whose content is not
// XML, is refused and the others are still stored: the refusals are returned,
// one text each, in the order of the entries. Throws quill::Error when a file
// cannot be written.
std::vector<std::string> StoreDictionaries(const std::vector<MaterialVO>& entries,
                                           const std::string& userId);

// What storing a synchronisation's entries did.
struct StoreOutcome {
  size_t stored = 0;                 // materials and dictionaries stored
  std::vector<std::string> refused;  // a text for each dictionary refused
};

// Stores what a synchronisation fetched: every entry marked as uploaded, the
// materials first (errors as for StoreMaterials), then the dictionaries.
StoreOutcome StoreFetched(std::vector<MaterialVO> fetched, const std::string& userId);

}  // namespace quill
