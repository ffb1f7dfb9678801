#pragma once
// Synchronisation with the server: which materials and dictionaries it has
// that the local store lacks or holds in an older version, and fetching them;
// what is fetched is stored by store/received.h.
#include <optional>
#include <string>
#include <vector>

#include "server/commands.h"
#include "store/received.h"

namespace quill {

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

// Stores what FetchMaterials returned and gives the text that ends the
// synchronisation: "没有需要同步的数据" when the server sent nothing to store,
// "同步成功" when everything was stored, otherwise each refused entry by name.
// `stored` tells whether anything was stored (the main window then reloads its
// lists). A material that cannot be stored throws, as StoreMaterials does.
struct SyncResult {
  std::string message;
  bool stored = false;
};
SyncResult StoreSynchronised(std::vector<MaterialVO> fetched, const std::string& userId);

}  // namespace quill
