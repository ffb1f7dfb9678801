/*
 * Decides what a synchronisation offers and carries it through. SelectSyncCandidates asks the
 * server for entries of an upload period and splits them into materials and dictionaries. It
 * compares the materials with the user's index through compareMaterials and the dictionaries with
 * XML files on disk through compareDictionaries. FetchMaterials sends the chosen entries back with
 * a get call, passing identifiers and contents through the exchange's hooks. StoreSynchronised
 * hands the result to StoreFetched and turns its outcome into the closing message.
 */
#include "server/sync.h"

#include <algorithm>
#include <filesystem>

#include "base/error.h"
#include "base/names.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"
#include "store/material_types.h"
#include "store/materials.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

// Server entries come out in server order, then local-only ones in index order. Duplicate ids pair
// one to one: two server entries of an id against one local entry give one comparison and one
// kSyncNew.
std::vector<MaterialVO> compareMaterials(const std::string& userId, const std::string& dataClass,
                                         const std::vector<MaterialVO>& server) {
  // What the comparison needs of an entry; the class and type name (shared by
  // many entries) by their position in small tables.
  struct Local {
    std::string id, version, taxFinal;
    unsigned dataClass, typeName;
    bool matched = false;
  };
  std::vector<Local> local;
  std::vector<std::string> classes, typeNames;
  // Only a repeat of the last text is shared. The texts "01","01","02","01" give the table
  // "01","02","01" and positions 0, 0, 1, 2.
  auto position = [](std::vector<std::string>& table, const std::string& text) {
    if (table.empty() || table.back() != text) table.push_back(text);
    return static_cast<unsigned>(table.size() - 1);
  };
  // One pass over the index, of every class when none is given.
  scanIndex(userId, dataClass,
            kIndexMaterialId | kIndexDataClassCode | kIndexMaterialTypeName | kIndexTaxFinal |
                kIndexVersion,
            [&](const RSimpleInfo& i) {
              local.push_back({i.MaterialId, i.Version, i.TaxFinal, position(classes, i.DataClassCode),
                               position(typeNames, i.MaterialTypeName)});
            });
  // The entries sorted by material id, equal ids in index order: each server
  // entry takes the first unmatched local entry of its id, and the comparison
  // stays n log n in the number of entries.
  std::vector<size_t> byId(local.size());
  for (size_t i = 0; i < byId.size(); ++i) byId[i] = i;
  std::stable_sort(byId.begin(), byId.end(),
                   [&](size_t a, size_t b) { return local[a].id < local[b].id; });

  std::vector<MaterialVO> out;
  out.reserve(server.size() + local.size());
  for (const MaterialVO& s : server) {
    Local* match = nullptr;
    // The lower_bound relies on byId being sorted by id. The loop then walks that id's run and
    // stops at its first unmatched entry.
    auto it = std::lower_bound(byId.begin(), byId.end(), s.materialId,
                               [&](size_t i, const std::string& id) { return local[i].id < id; });
    for (; it != byId.end() && local[*it].id == s.materialId && !match; ++it)
      if (!local[*it].matched) match = &local[*it];
    // There is no free local entry of this id, either because the index lacks it or because
    // earlier server entries of the id took them all.
    if (!match) {
      MaterialVO& result = out.emplace_back(s);
      result.status = kSyncNew;
      continue;
    }
    match->matched = true;
    // Versions compare as text, as the server's versions always have.
    const int c = s.version.compare(match->version);
    // Equal versions give no entry, but the local entry stays matched and is not reported as
    // local-only.
    if (c == 0) continue;
    MaterialVO& result = out.emplace_back(s);
    result.status = c > 0 ? kSyncNewer : kSyncOlder;
  }
  // This runs after all matching, so moving strings out of local cannot affect a comparison.
  for (Local& l : local)
    if (!l.matched) {
      MaterialVO& only = out.emplace_back();
      only.materialId = std::move(l.id);
      only.dataClassCode = classes[l.dataClass];
      only.materialTypeName = typeNames[l.typeName];
      only.taxFinal = std::move(l.taxFinal);
      only.version = std::move(l.version);
      only.status = kSyncLocalOnly;
    }
  return out;
}

namespace {

// The version text of a dictionary file; empty when it has none or cannot be read.
std::string localDictionaryVersion(const std::string& path) {
  // Any exception while opening or reading ends in the empty text.
  try {
    xml::Reader r(path);
    while (r.read())
      if (r.isStartElement() && r.depth() == 1 && r.name() == "version") return r.elementText();
  } catch (const std::exception&) {
  }
  return {};
}

}  // namespace

std::vector<MaterialVO> compareDictionaries(const std::string& userId,
                                            const std::vector<MaterialVO>& server) {
  std::vector<bool> handled(server.size());
  std::vector<MaterialVO> out;
  // The own flag chooses a folder's entries. The public folder takes those whose userId differs
  // from the user, and the user's folder takes those equal to it.
  auto compareFolder = [&](const std::string& folder, bool own) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ".xml") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
      for (size_t i = 0; i < server.size(); ++i) {
        // Every unhandled entry of that ownership whose type name plus ".xml" is this file gets
        // compared with it. It is kept as kSyncNew only when the versions differ as text.
        if (handled[i] || (server[i].userId == userId) != own) continue;
        if (server[i].materialTypeName + ".xml" != file) continue;
        handled[i] = true;
        if (server[i].version != localDictionaryVersion(folder + file)) {
          MaterialVO v = server[i];
          v.status = kSyncNew;
          out.push_back(std::move(v));
        }
      }
  };
  compareFolder("xml/ZD_Pub/", false);
  compareFolder(userFolder(userId), true);
  // An entry with no file in its folder is always offered, after the changed ones, in server
  // order.
  for (size_t i = 0; i < server.size(); ++i)
    if (!handled[i]) {
      MaterialVO v = server[i];
      v.status = kSyncNew;
      out.push_back(std::move(v));
    }
  return out;
}

std::optional<std::vector<MaterialVO>> SelectSyncCandidates(Exchange& ex, const std::string& begin,
                                                            const std::string& end,
                                                            const std::string& dataClass,
                                                            const CommandSender& send) {
  Session& s = ex.session;
  const std::string password = GetServerPassword(ex, send);
  // GetServerPassword leaves its outcome in the session, and nothing is sent unless that outcome
  // is verified.
  if (!s.ServerPasswordVerified) return std::nullopt;
  MaterialForm form;
  form.userId = s.UserID;
  form.methodName = "select";
  form.uploadTimeBegin = begin;
  form.uploadTimeEnd = end;
  form.dataClassCode = dataClass;
  form.password = password;
  MaterialForm answer = callServer(ex, send, Command::Select, std::move(form));
  // A refusing server's text arrives in methodName.
  if (!answer.success) {
    ex.op.messageBox(answer.methodName, "", kButtonsOk);
    return std::nullopt;
  }
  const SplitEntries split = splitByClass(std::move(answer.materialVOArray));
  std::vector<MaterialVO> out;
  // Only kSyncNew and kSyncNewer materials are kept, so older and local-only entries are never
  // candidates. Every dictionary from compareDictionaries follows them.
  for (MaterialVO& v : compareMaterials(s.UserID, dataClass, split.materials))
    if (v.status == kSyncNew || v.status == kSyncNewer) out.push_back(std::move(v));
  for (MaterialVO& v : compareDictionaries(s.UserID, split.dictionaries)) out.push_back(std::move(v));
  return out;
}

std::optional<std::vector<MaterialVO>> FetchMaterials(Exchange& ex,
                                                      const std::vector<MaterialVO>& requested,
                                                      const CommandSender& send) {
  Session& s = ex.session;
  // This works on a copy, so the caller's identifiers stay as they were. Each identifier passes
  // the outgoing hook before the password is asked, and one refusal stops the whole fetch.
  std::vector<MaterialVO> asked = requested;
  for (MaterialVO& v : asked) {
    auto id = passHook(ex.hooks.outgoing, v.materialId, ex.op);
    if (!id) return std::nullopt;
    v.materialId = std::move(*id);
  }
  const std::string password = GetServerPassword(ex, send);
  if (!s.ServerPasswordVerified) return std::nullopt;
  MaterialForm form;
  form.materialVOArray = std::move(asked);
  form.methodName = "get";
  form.userId = s.UserID;
  form.password = password;
  MaterialForm answer = callServer(ex, send, Command::Get, std::move(form));
  // The entries are moved, not copied: a content may be tens of megabytes.
  std::vector<MaterialVO> out;
  for (MaterialVO& v : answer.materialVOArray) {
    // Entries without an identifier are dropped. A refusal by the incoming hook discards
    // everything fetched.
    if (v.materialId.empty()) continue;
    if (ex.hooks.incoming) {
      auto content = passHook(ex.hooks.incoming, v.content, ex.op);
      if (!content) return std::nullopt;
      v.content = std::move(*content);
    }
    out.push_back(std::move(v));
  }
  return out;
}

SyncResult StoreSynchronised(std::vector<MaterialVO> fetched, const std::string& userId) {
  if (fetched.empty()) return {"没有需要同步的数据", false};
  const StoreOutcome outcome = StoreFetched(std::move(fetched), userId);
  if (outcome.refused.empty()) return {"同步成功", true};
  // Whether any entry was stored chooses between partial and total failure, and the same test
  // gives stored. Each refused entry follows on its own line.
  std::string text = outcome.stored > 0 ? "部分数据同步成功，以下数据未保存：" : "同步失败，以下数据未保存：";
  for (const std::string& r : outcome.refused) text += "\n" + r;
  return {text, outcome.stored > 0};
}

}  // namespace quill
