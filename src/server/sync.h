#pragma once
// Synchronisation with the server: which materials and dictionaries it has
// that the local store lacks or holds in an older version, fetching them, and
// storing them (also used by import).
#include <optional>
#include <string>
#include <vector>

#include "server/commands.h"

namespace quill {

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

// Server material entries against the user's index (restricted to a data
// class when one is given): "0" when the index lacks one, "2" when the
// server's version is greater as text, "3" when smaller; equal gives nothing.
// Returns the entries with their states, local-only ones ("1") after them.
std::vector<MaterialVO> compareMaterials(const std::string& userId, const std::string& dataClass,
                                         const std::vector<MaterialVO>& server);
// Server dictionary entries against the dictionary files: "0" when the file is
// missing or its version differs.
std::vector<MaterialVO> compareDictionaries(const std::string& userId,
                                            const std::vector<MaterialVO>& server);

// The candidates of a query: materials in state "0" or "2", then the
// dictionaries to fetch; nullopt when the password was not accepted or the
// server refused (its text has been shown).
std::optional<std::vector<MaterialVO>> SelectSyncCandidates(Exchange& ex, const std::string& begin,
                                                            const std::string& end,
                                                            const std::string& dataClass,
                                                            const CommandSender& send = sendCommand);

// Fetches the requested entries with their content, identifiers and contents
// passed through the text hooks. nullopt is the failure flag: a hook refused
// (its text has been shown) or the password was not accepted.
std::optional<std::vector<MaterialVO>> FetchMaterials(Exchange& ex,
                                                      const std::vector<MaterialVO>& requested,
                                                      const CommandSender& send = sendCommand);

// Stores received materials in the user's folder and index: "2" and "3"
// replace the local material of the same id (keeping its file name), every
// other state adds a new one. Each material is checked before anything of it
// is written: content that is not XML, or a name that would leave the user
// folder, is refused with an error naming it; what was stored before stays.
void StoreMaterials(const std::vector<MaterialVO>& entries, const std::string& userId);

// Stores received dictionaries: the user's own in the user folder, the others
// in xml/ZD_Pub/, replacing a file of that name. Only the names of the 23
// dictionaries are taken, so a server entry can never replace the document
// index or a material; any other name, or content that is not XML, is refused
// with an error and ends the batch there, after what came before it.
void StoreDictionaries(const std::vector<MaterialVO>& entries, const std::string& userId);

// Stores what a synchronisation fetched: every entry marked as uploaded, the
// materials first, then the dictionaries. Errors as for the two above.
void StoreFetched(std::vector<MaterialVO> fetched, const std::string& userId);

}  // namespace quill
