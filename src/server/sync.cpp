#include "server/sync.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "base/error.h"
#include "base/names.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"
#include "store/material_types.h"
#include "store/materials.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

std::vector<MaterialVO> compareMaterials(const std::string& userId, const std::string& dataClass,
                                         const std::vector<MaterialVO>& server) {
  struct Local {
    RSimpleInfo info;
    bool matched = false;
  };
  std::vector<Local> local;
  // One pass over the index, of every class when none is given.
  for (RSimpleInfo& i : searchIndex(userId, dataClass, "", "", "", "")) local.push_back({std::move(i)});
  // The index in a map from material id to its position: the comparison stays
  // linear in the number of entries.
  std::multimap<std::string, size_t> byId;
  for (size_t i = 0; i < local.size(); ++i) byId.emplace(local[i].info.MaterialId, i);

  std::vector<MaterialVO> out;
  for (const MaterialVO& s : server) {
    MaterialVO result = s;
    Local* match = nullptr;
    auto [b, e] = byId.equal_range(s.materialId);
    for (auto it = b; it != e && !match; ++it)
      if (!local[it->second].matched) match = &local[it->second];
    if (!match) {
      result.status = kSyncNew;
      out.push_back(std::move(result));
      continue;
    }
    match->matched = true;
    // Versions compare as text, as the server's versions always have.
    const int c = s.version.compare(match->info.Version);
    if (c == 0) continue;
    result.status = c > 0 ? kSyncNewer : kSyncOlder;
    out.push_back(std::move(result));
  }
  for (const Local& l : local)
    if (!l.matched) {
      MaterialVO only;
      only.materialId = l.info.MaterialId;
      only.dataClassCode = l.info.DataClassCode;
      only.materialTypeName = l.info.MaterialTypeName;
      only.taxFinal = l.info.TaxFinal;
      only.version = l.info.Version;
      only.status = kSyncLocalOnly;
      out.push_back(std::move(only));
    }
  return out;
}

namespace {

// The version text of a dictionary file; empty when it has none or cannot be read.
std::string localDictionaryVersion(const std::string& path) {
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
  auto compareFolder = [&](const std::string& folder, bool own) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ".xml") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
      for (size_t i = 0; i < server.size(); ++i) {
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
  if (!s.ServerPasswordVerified) return std::nullopt;
  MaterialForm form;
  form.userId = s.UserID;
  form.methodName = "select";
  form.uploadTimeBegin = begin;
  form.uploadTimeEnd = end;
  form.dataClassCode = dataClass;
  form.password = password;
  MaterialForm answer = callServer(ex, send, Command::Select, std::move(form));
  if (!answer.success) {
    ex.op.messageBox(answer.methodName, "", kButtonsOk);
    return std::nullopt;
  }
  const SplitEntries split = splitByClass(std::move(answer.materialVOArray));
  std::vector<MaterialVO> out;
  for (MaterialVO& v : compareMaterials(s.UserID, dataClass, split.materials))
    if (v.status == kSyncNew || v.status == kSyncNewer) out.push_back(std::move(v));
  for (MaterialVO& v : compareDictionaries(s.UserID, split.dictionaries)) out.push_back(std::move(v));
  return out;
}

std::optional<std::vector<MaterialVO>> FetchMaterials(Exchange& ex,
                                                      const std::vector<MaterialVO>& requested,
                                                      const CommandSender& send) {
  Session& s = ex.session;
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
  std::string text = outcome.stored > 0 ? "部分数据同步成功，以下数据未保存：" : "同步失败，以下数据未保存：";
  for (const std::string& r : outcome.refused) text += "\n" + r;
  return {text, outcome.stored > 0};
}

}  // namespace quill
