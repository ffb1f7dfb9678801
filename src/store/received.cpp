/*
 * Stores entries fetched from the server in a user folder. splitByClass separates dictionaries
 * from materials. StoreMaterials checks each material's type and period start, then hands the
 * accepted ones to storeReceivedEntries, each with a writer that parses and saves its content.
 * StoreDictionaries saves each known dictionary file and collects refusals instead of throwing.
 * StoreFetched marks every entry as uploaded and runs these two in that order, so a refused
 * material throws before any dictionary is saved.
 */
#include "store/received.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/dates.h"
#include "base/error.h"
#include "base/names.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"
#include "store/material_types.h"
#include "store/materials.h"
#include "store/xml.h"

namespace quill {

// An unknown code gives an empty label, and syncStateCode never maps an empty label back to a
// code.
std::string syncStateLabel(const std::string& code) {
  if (code == kSyncNew) return "下载(新增)";
  if (code == kSyncLocalOnly) return "上传(新增)";
  if (code == kSyncNewer) return "下载(覆盖)";
  if (code == kSyncOlder) return "上传(覆盖)";
  return {};
}

// Inverts syncStateLabel by trying each of the four codes; an unknown label gives an empty code.
std::string syncStateCode(const std::string& label) {
  for (const char* code : {kSyncNew, kSyncLocalOnly, kSyncNewer, kSyncOlder})
    if (syncStateLabel(code) == label) return code;
  return {};
}

SplitEntries splitByClass(std::vector<MaterialVO> entries) {
  // The materials stay where they are, closed up; only the dictionaries move:
  // a list of many materials is never held twice.
  SplitEntries out;
  // kept is the write position: materials are moved down over the gaps the dictionaries leave, so
  // their order is kept; e.g. entries M, D, M become materials M, M at 0 and 1 plus one
  // dictionary.
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].dataClassCode == kDictionaryClass) {
      out.dictionaries.push_back(std::move(entries[i]));
      continue;
    }
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  // Drops the moved-from tail that the compaction leaves.
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  out.materials = std::move(entries);
  return out;
}

namespace {

// "yyyy-mm-dd", also from "yyyy/m/d" as some servers write dates.
std::string isoDateOf(const std::string& text) {
  // An ISO date is returned unchanged. Otherwise the separator must be slash, dash or dot, and the
  // same one used twice, so "y/m-d" is refused. isValidDate rejects out-of-range parts.
  if (parseIsoDate(text)) return text;
  int y = 0, m = 0, d = 0;
  char a = 0, b = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c%d", &y, &a, &m, &b, &d) == 5 && a == b &&
      (a == '/' || a == '-' || a == '.') && isValidDate(y, m, d))
    return isoText({y, m, d});
  throw Error("所属期起“" + text + "”不是有效的日期");
}

}  // namespace

void StoreMaterials(const std::vector<MaterialVO>& entries, const std::string& userId) {
  // Materials whose names can be used are stored in one batch; a material
  // whose type cannot be used ends the batch there, after what came before it.
  std::vector<ReceivedEntry> batch;
  // Holds the first refusal, which is thrown only after the materials before it have been stored.
  std::optional<Error> refused;
  for (const MaterialVO& v : entries) {
    const std::string what = "材料“" + v.materialTypeName + "”（" + v.materialId + "）";
    // An empty id, or a type code that is not a safe path component or is not a known type, stops
    // the batch here.
    if (v.materialId.empty() || !isSafePathComponent(v.materialTypeCode) ||
        !findMaterialType(v.materialTypeCode)) {
      refused = Error(what + "的材料类型“" + v.materialTypeCode + "”无法识别，未保存。");
      break;
    }
    RSimpleInfo info;
    info.MaterialId = v.materialId;
    info.DataClassCode = v.dataClassCode;
    info.MaterialTypeCode = v.materialTypeCode;
    info.MaterialTypeName = v.materialTypeName;
    try {
      info.TaxTermBegin = isoDateOf(v.taxTermBegin);
    } catch (const Error& e) {
      refused = Error(what + "：" + e.what() + "，未保存。");
      break;
    }
    info.TaxTermEnd = v.taxTermEnd;
    info.TaxFinal = v.taxFinal;
    info.TaxStutasCode = v.taxStutasCode;
    info.TaxStutasName = v.taxStutasName;
    info.UserId = userId;
    info.BankCode = v.bankCode;
    info.BankAccount = v.bankAccount;
    info.DeclareDate = v.declareDate;
    info.OccurTime = v.occurTime;
    info.Version = v.version;
    // The two overwrite states mark the entry as replacing an existing material; the others add
    // one.
    const bool replace = v.status == kSyncNewer || v.status == kSyncOlder;
    // The content is checked before anything of this material is written.
    batch.push_back({std::move(info), replace, [&v, what](const std::string& path, const std::string&) {
                       xml::Document doc = [&] {
                         try {
                           return xml::Document::parseText(v.content, what);
                         } catch (const Error& e) {
                           throw Error(std::string(e.what()) + "，未保存。");
                         }
                       }();
                       // Content whose root is another element is refused, so a file holds only
                       // its entry's material type.
                       if (doc.root().name() != v.materialTypeCode)
                         throw Error(what + "的内容不是" + v.materialTypeCode + "材料，未保存。");
                       doc.setEncoding(xml::kStoreEncoding);
                       doc.save(path);
                     }});
  }
  // Runs even after a refusal, so the entries before the refused one are saved before the error is
  // thrown.
  if (!batch.empty()) storeReceivedEntries(userId, batch);
  if (refused) throw *refused;
}

namespace {

// Whether a file name is that of one of the 23 dictionaries.
bool isDictionaryFile(const std::string& file) {
  const std::vector<DictionaryInfo>& infos = dictionaryInfos();
  return std::any_of(infos.begin(), infos.end(), [&](const DictionaryInfo& i) { return file == i.file; });
}

}  // namespace

std::vector<std::string> StoreDictionaries(const std::vector<MaterialVO>& entries,
                                           const std::string& userId) {
  const std::string folder = userFolder(userId);
  std::vector<std::string> refused;
  for (const MaterialVO& v : entries) {
    // The dictionary is recognised only by its type name plus ".xml" matching a known dictionary
    // file.
    const std::string file = v.materialTypeName + ".xml";
    if (!isDictionaryFile(file)) {
      refused.push_back("字典表“" + v.materialTypeName + "”无法识别，未保存。");
      continue;
    }
    std::optional<xml::Document> doc;
    try {
      doc = xml::Document::parseText(v.content, "字典表" + file);
    } catch (const Error& e) {
      refused.push_back(std::string(e.what()) + "，未保存。");
      continue;
    }
    doc->setEncoding(xml::kStoreEncoding);
    // A dictionary sent under another user id goes to the shared public folder; one for this user
    // goes to the user's folder.
    doc->save((v.userId == userId ? folder : std::string("xml/ZD_Pub/")) + file);
  }
  return refused;
}

StoreOutcome StoreFetched(std::vector<MaterialVO> fetched, const std::string& userId) {
  for (MaterialVO& v : fetched) {
    v.taxStutasCode = kStatusUploaded.code;
    v.taxStutasName = kStatusUploaded.name;
  }
  const SplitEntries split = splitByClass(std::move(fetched));
  // Throws at the first refused material, after storing those before it; the dictionaries are then
  // not stored at all.
  StoreMaterials(split.materials, userId);
  StoreOutcome outcome;
  outcome.refused = StoreDictionaries(split.dictionaries, userId);
  // Every material that got here was stored, so only refused dictionaries are subtracted; e.g.
  // three materials and two dictionaries with one refused give four.
  outcome.stored = split.materials.size() + split.dictionaries.size() - outcome.refused.size();
  return outcome;
}

}  // namespace quill
