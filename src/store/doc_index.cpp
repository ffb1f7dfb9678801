#include "store/doc_index.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "base/error.h"
#include "base/names.h"
#include "base/session.h"
#include "store/material_types.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

namespace {

// The child elements of a Material entry, in their stored order.
struct EntryField {
  const char* element;
  std::string RSimpleInfo::*member;
};
constexpr EntryField kEntryFields[] = {
    {"FileName", &RSimpleInfo::FileName},         {"TaxTermBegin", &RSimpleInfo::TaxTermBegin},
    {"TaxTermEnd", &RSimpleInfo::TaxTermEnd},     {"TaxFinal", &RSimpleInfo::TaxFinal},
    {"TaxStutasCode", &RSimpleInfo::TaxStutasCode}, {"TaxStutasName", &RSimpleInfo::TaxStutasName},
    {"UserId", &RSimpleInfo::UserId},             {"BankCode", &RSimpleInfo::BankCode},
    {"BankAccount", &RSimpleInfo::BankAccount},   {"DeclareDate", &RSimpleInfo::DeclareDate},
    {"OccurTime", &RSimpleInfo::OccurTime},       {"Version", &RSimpleInfo::Version},
};

bool isStatement(const std::string& typeCode) {
  return typeCode == "CW001" || typeCode == "CW002" || typeCode == "CW003";
}

// Finds the MaterialType element of a data class and type, matching each level
// by its first attribute. Returns an empty handle when the type is not there;
// `classNode` receives the data class element when that one exists.
xml::Node findType(const xml::Document& doc, const std::string& dataClass,
                   const std::string& typeCode, xml::Node* classNode = nullptr) {
  for (xml::Node maintain : doc.root().children("maintain"))
    for (xml::Node cls = maintain.firstChild(); cls; cls = cls.nextSibling()) {
      if (cls.firstAttributeValue() != dataClass) continue;
      if (classNode && !*classNode) *classNode = cls;
      for (xml::Node type = cls.firstChild(); type; type = type.nextSibling())
        if (type.is("MaterialType") && type.firstAttributeValue() == typeCode) return type;
    }
  return xml::Node();
}

xml::Node findEntry(xml::Node type, const std::string& materialId) {
  for (xml::Node m = type.firstChild(); m; m = m.nextSibling())
    if (m.is("Material") && m.firstAttributeValue() == materialId) return m;
  return xml::Node();
}

// Sets an entry's element, adding it when a hand-edited index lacks it.
void setField(xml::Node entry, const char* element, const std::string& value) {
  xml::Node n = entry.child(element);
  if (!n) n = entry.append(element);
  n.setText(value);
}

// The three digits before ".xml" of a material file name; nothing for a name
// that does not end so (a hand-made or foreign name, which numbering passes over).
std::optional<int> sequenceOf(const std::string& fileName) {
  const std::string suffix = ".xml";
  int seq = 0;
  if (fileName.size() >= 7 && fileName.ends_with(suffix)) {
    const char* begin = fileName.data() + fileName.size() - 7;
    auto [p, ec] = std::from_chars(begin, begin + 3, seq);
    if (ec == std::errc() && p == begin + 3 && begin[0] >= '0' && begin[0] <= '9') return seq;
  }
  return std::nullopt;
}

std::string padded(int seq) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d", seq);
  return buf;
}

std::string compactPeriodDate(const std::string& iso, const char* what) {
  auto d = parseIsoDate(iso);
  if (!d) throw Error(std::string(what) + "“" + iso + "”不是有效的日期（yyyy-mm-dd）。");
  return compactText(*d);
}

// A version text read as a whole number: "3" or "3.0".
long long versionNumber(const std::string& text, const std::string& where) {
  long long v = 0;
  const char* b = text.data();
  const char* e = text.data() + text.size();
  auto [p, ec] = std::from_chars(b, e, v);
  bool ok = ec == std::errc() && p != b && v >= 0;
  if (ok && p != e) {
    ok = *p == '.';
    for (const char* q = p + 1; ok && q < e; ++q) ok = *q == '0';
  }
  if (!ok) throw Error(where + "中的版本号“" + text + "”不是有效的数字。");
  return v;
}

// The text of a material file's version/self, read without loading the whole
// file: it stands near the top. Empty when the file has none.
std::string materialSelfVersion(const std::string& path) {
  xml::Reader r(path);
  bool have = r.read();
  while (have) {
    if (!(r.isStartElement() && r.depth() == 1)) {
      have = r.read();
      continue;
    }
    if (r.name() != "version") {
      have = r.skip();
      continue;
    }
    if (r.isEmptyElement()) return {};
    while (r.read()) {
      if (r.isEndElement() && r.depth() == 1) return {};
      if (r.isStartElement() && r.depth() == 2 && r.name() == "self") return r.elementText();
    }
    return {};
  }
  return {};
}

// The version a re-saved material gets: the version in its file plus one. A
// file that has gone missing is recreated from the index's version.
std::string nextVersion(const std::string& folder, xml::Node entry) {
  std::string fileName = entry.childText("FileName");
  if (!isSafePathComponent(fileName))
    throw Error("文档索引中的文件名“" + fileName + "”不在用户文件夹内，已拒绝打开。");
  std::string path = folder + fileName;
  std::error_code ec;
  if (fs::exists(path, ec))
    return std::to_string(versionNumber(materialSelfVersion(path), "文件“" + path + "”") + 1);
  return std::to_string(versionNumber(entry.childText("Version"), "文档索引") + 1);
}

}  // namespace

const std::vector<IndexMaterialType>& initialMaterialTypes() {
  static const std::vector<IndexMaterialType> types = [] {
    std::vector<IndexMaterialType> out;
    for (const MaterialTypeInfo* t : indexedMaterialTypes())
      out.push_back({t->dataClass, t->code, t->indexName});
    return out;
  }();
  return types;
}

std::string indexPath(const std::string& userId) { return userFolder(userId) + "INFO.xml"; }

bool createUserIndex(const std::string& userId) {
  std::string path = indexPath(userId);
  std::error_code ec;
  if (fs::exists(path, ec)) return true;  // an existing index is never replaced

  xml::Document doc = xml::Document::create("INFO");
  xml::Node root = doc.root();
  root.append("version").append("self", "1.0");
  xml::Node maintain = root.append("maintain");
  xml::Node cls;
  for (const IndexMaterialType& t : initialMaterialTypes()) {
    if (!cls || cls.firstAttributeValue() != t.dataClass) {
      cls = maintain.append("DataClassCode");
      cls.setAttribute("DataClassCode", t.dataClass);
    }
    xml::Node type = cls.append("MaterialType");
    type.setAttribute("MaterialTypeCode", t.code);
    type.setAttribute("MaterialTypeName", t.name);
  }
  doc.save(path);
  return true;
}

namespace {

// The MaterialType element of an entry. A type the index was created without
// gets its element on first save, so the material is not lost from every list.
xml::Node findOrAddType(const xml::Document& doc, const RSimpleInfo& info, const std::string& path) {
  xml::Node cls;
  xml::Node type = findType(doc, info.DataClassCode, info.MaterialTypeCode, &cls);
  if (type) return type;
  if (!cls) throw Error("文档索引“" + path + "”中没有数据类别“" + info.DataClassCode + "”。");
  type = cls.append("MaterialType");
  type.setAttribute("MaterialTypeCode", info.MaterialTypeCode);
  type.setAttribute("MaterialTypeName", info.MaterialTypeName);
  return type;
}

// The file names a material type's entries hold, and the sequence number of
// its last entry with a numbered name, from which the next name is counted. A
// name already used by another entry or file (possible after the three digits
// run out) is passed over.
class TypeFileNames {
 public:
  explicit TypeFileNames(xml::Node type) {
    for (xml::Node m : type.children("Material")) add(m.childText("FileName"));
  }
  void add(const std::string& name) {
    if (std::optional<int> seq = sequenceOf(name)) last_ = *seq;
    taken_.insert(name);
  }
  // The stem with the next sequence number free in the index and the folder.
  std::string next(const std::string& folder, const std::string& stem) const {
    std::string fileName;
    int seq = last_;
    std::error_code ec;
    do {
      fileName = stem + padded(++seq) + ".xml";
    } while (taken_.count(fileName) || fs::exists(folder + fileName, ec));
    if (!isSafePathComponent(fileName)) throw Error("“" + stem + "”不能用作文件名。");
    return fileName;
  }

 private:
  std::set<std::string> taken_;
  int last_ = 0;
};

std::string nextFileName(const std::string& folder, xml::Node type, const std::string& stem) {
  return TypeFileNames(type).next(folder, stem);
}

void appendEntry(xml::Node type, const RSimpleInfo& info) {
  xml::Node added = type.append("Material");
  added.setAttribute("MaterialId", info.MaterialId);
  for (const EntryField& f : kEntryFields) added.append(f.element, info.*f.member);
}

}  // namespace

IndexSave addOrReplaceIndexEntry(const RSimpleInfo& info, const MaterialWriter& writer) {
  const std::string folder = userFolder(info.UserId);
  const std::string path = folder + "INFO.xml";
  xml::Document doc = xml::Document::load(path);
  xml::Node type = findOrAddType(doc, info, path);

  IndexSave result;
  if (xml::Node entry = findEntry(type, info.MaterialId)) {
    result.fileName = entry.childText("FileName");
    result.version = nextVersion(folder, entry);
    setField(entry, "DeclareDate", info.DeclareDate);
    setField(entry, "Version", result.version);
    if (isStatement(info.MaterialTypeCode)) {
      setField(entry, "TaxStutasCode", info.TaxStutasCode);
      setField(entry, "TaxStutasName", info.TaxStutasName);
    } else {
      setField(entry, "TaxFinal", info.TaxFinal);
    }
  } else {
    result.fileName = nextFileName(folder, type,
                                   info.MaterialTypeCode +
                                       compactPeriodDate(info.TaxTermBegin, "所属期起") +
                                       compactPeriodDate(info.TaxTermEnd, "所属期止"));
    result.version = "1";
    RSimpleInfo stored = info;
    stored.FileName = result.fileName;
    stored.Version = result.version;
    appendEntry(type, stored);
  }

  if (writer) writer(folder + result.fileName, result.version);
  doc.save(path);
  return result;
}

std::vector<std::string> storeReceivedEntries(const std::string& userId,
                                              const std::vector<ReceivedEntry>& entries) {
  const std::string folder = userFolder(userId);
  const std::string path = folder + "INFO.xml";
  xml::Document doc = xml::Document::load(path);
  // The file names of each material type, read once per batch.
  std::map<const void*, TypeFileNames> byType;
  std::vector<std::string> stored;
  try {
    for (const ReceivedEntry& e : entries) {
      const RSimpleInfo& info = e.info;
      xml::Node type = findOrAddType(doc, info, path);
      TypeFileNames& names = byType.try_emplace(type.raw(), type).first->second;
      std::string fileName;
      xml::Node old;
      if (e.replace && (old = findEntry(type, info.MaterialId))) {
        fileName = old.childText("FileName");
        if (!isSafePathComponent(fileName))
          throw Error("文档索引中的文件名“" + fileName + "”不在用户文件夹内，已拒绝覆盖。");
      }
      if (fileName.empty())
        fileName = names.next(folder, info.MaterialTypeCode +
                                          compactPeriodDate(info.TaxTermBegin, "所属期起"));
      // The material is written (over the old one) before its entry changes.
      if (e.writer) e.writer(folder + fileName, info.Version);
      if (old) old.remove();
      RSimpleInfo entry = info;
      entry.FileName = fileName;
      appendEntry(type, entry);
      names.add(fileName);
      stored.push_back(fileName);
    }
  } catch (...) {
    // What was stored before the failure is indexed; the failed one is not.
    if (!stored.empty()) doc.save(path);
    throw;
  }
  doc.save(path);
  return stored;
}

bool setMaterialState(const RSimpleInfo& info) {
  const std::string path = indexPath(info.UserId);
  xml::Document doc = xml::Document::load(path);
  xml::Node type = findType(doc, info.DataClassCode, info.MaterialTypeCode);
  xml::Node entry = type ? findEntry(type, info.MaterialId) : xml::Node();
  if (!entry) return false;
  setField(entry, "TaxStutasCode", info.TaxStutasCode);
  setField(entry, "TaxStutasName", info.TaxStutasName);
  setField(entry, "DeclareDate", info.DeclareDate);
  setField(entry, "OccurTime", info.OccurTime);
  doc.save(path);
  return true;
}

bool deleteMaterial(const RSimpleInfo& info) {
  const std::string folder = userFolder(info.UserId);
  const std::string path = folder + "INFO.xml";
  xml::Document doc = xml::Document::load(path);
  xml::Node type = findType(doc, info.DataClassCode, info.MaterialTypeCode);
  xml::Node entry = type ? findEntry(type, info.MaterialId) : xml::Node();
  if (!entry) return false;
  // A file name that would lead outside the user folder is never deleted.
  std::string fileName = entry.firstChild().text();
  if (isSafePathComponent(fileName)) {
    std::error_code ec;
    fs::remove(folder + fileName, ec);
  }
  entry.remove();
  doc.save(path);
  return true;
}

// ---- Repair ---------------------------------------------------------------------

namespace {

bool sameVersion(const std::string& a, const std::string& b) {
  try {
    return versionNumber(a, "") == versionNumber(b, "");
  } catch (const Error&) {
    return a == b;
  }
}

// A free name for a file moved aside: "<name>.unindexed", numbered when taken.
std::string asideName(const std::string& folder, const std::string& name) {
  std::error_code ec;
  std::string aside = name + ".unindexed";
  for (int n = 2; fs::exists(folder + aside, ec); ++n) aside = name + ".unindexed" + std::to_string(n);
  return aside;
}

}  // namespace

IndexRepair repairIndex(const std::string& userId, const MaterialFactsReader& read) {
  const std::string folder = userFolder(userId);
  const std::string path = folder + "INFO.xml";
  std::error_code ec;
  const fs::file_time_type indexTime = fs::last_write_time(path, ec);
  if (ec) return {};  // no index yet: nothing to agree with
  xml::Document doc = xml::Document::load(path);
  IndexRepair out;
  bool changed = false;

  // Entries whose file was written after the index was last saved: a save
  // ended between the two, and the file holds what was saved.
  std::set<std::string> ids, files;
  for (xml::Node maintain : doc.root().children("maintain"))
    for (xml::Node cls = maintain.firstChild(); cls; cls = cls.nextSibling())
      for (xml::Node type = cls.firstChild(); type; type = type.nextSibling()) {
        if (!type.is("MaterialType")) continue;
        const bool statement = isStatement(type.firstAttributeValue());
        for (xml::Node m : type.children("Material")) {
          const std::string id = m.firstAttributeValue();
          const std::string fileName = m.childText("FileName");
          ids.insert(id);
          files.insert(fileName);
          if (!isSafePathComponent(fileName)) continue;
          const fs::file_time_type fileTime = fs::last_write_time(folder + fileName, ec);
          if (ec || fileTime < indexTime) continue;
          std::optional<MaterialFacts> f;
          try {
            f = read(folder + fileName);
          } catch (const Error&) {
            continue;  // unreadable: opening it tells the operator so
          }
          if (!f || f->MaterialId != id || f->Version.empty() ||
              sameVersion(f->Version, m.childText("Version")))
            continue;
          // What the save would have set: the version, the day, and a return's
          // amount (a statement's state is not in its file and stays as it was).
          setField(m, "Version", f->Version);
          if (!f->DeclareDate.empty()) setField(m, "DeclareDate", f->DeclareDate);
          if (f->hasTaxFinal && !statement) setField(m, "TaxFinal", f->TaxFinal);
          ++out.entriesUpdated;
          changed = true;
        }
      }

  // Material files no entry names: a new material whose save ended before the
  // index was saved. Indexed when they can be; otherwise moved aside, never removed.
  std::vector<std::string> unnamed;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code fileEc;
    if (name == "INFO.xml" || name.starts_with(".") || !name.ends_with(".xml") || files.count(name) ||
        !it->is_regular_file(fileEc))
      continue;
    unnamed.push_back(name);
  }
  std::sort(unnamed.begin(), unnamed.end());
  for (const std::string& name : unnamed) {
    std::optional<MaterialFacts> f;
    try {
      f = read(folder + name);
    } catch (const Error&) {
      continue;  // not a readable material: not ours to touch
    }
    if (!f) continue;  // another kind of file (a dictionary)
    bool indexed = false;
    if (!f->MaterialId.empty() && !ids.count(f->MaterialId) && isSafePathComponent(name)) {
      RSimpleInfo info;
      info.MaterialId = f->MaterialId;
      info.DataClassCode = f->DataClassCode;
      info.MaterialTypeCode = f->MaterialTypeCode;
      for (const IndexMaterialType& t : initialMaterialTypes())
        if (info.MaterialTypeCode == t.code) info.MaterialTypeName = t.name;
      info.FileName = name;
      info.TaxTermBegin = f->TaxTermBegin;
      info.TaxTermEnd = f->TaxTermEnd;
      info.TaxFinal = f->TaxFinal;
      info.TaxStutasCode = kStatusEntered.code;
      info.TaxStutasName = kStatusEntered.name;
      info.UserId = userId;
      info.BankCode = f->BankCode;
      info.BankAccount = f->BankAccount;
      info.DeclareDate = f->DeclareDate;
      info.Version = f->Version.empty() ? "1" : f->Version;
      try {
        appendEntry(findOrAddType(doc, info, path), info);
        ids.insert(info.MaterialId);
        ++out.orphansIndexed;
        changed = indexed = true;
      } catch (const Error&) {
        // a data class the index does not hold: moved aside below
      }
    }
    if (!indexed) {
      const std::string aside = asideName(folder, name);
      std::error_code mvEc;
      fs::rename(folder + name, folder + aside, mvEc);
      if (!mvEc) out.movedAside.push_back(aside);
    }
  }
  if (changed) doc.save(path);
  return out;
}

// ---- Queries ------------------------------------------------------------------

namespace {

std::string RSimpleInfo::*fieldFor(std::string_view element) {
  for (const EntryField& f : kEntryFields)
    if (element == f.element) return f.member;
  return nullptr;
}

// Streams the index and hands every entry of one data class to `take`, in
// document order. Only what the query needs is turned into strings.
template <class Take>
void scanClass(const std::string& userId, const std::string& dataClass, Take&& take) {
  xml::Reader r(indexPath(userId));
  std::string classCode, typeCode, typeName;
  bool have = r.read();
  while (have) {
    if (!r.isStartElement()) {
      have = r.read();
      continue;
    }
    const int depth = r.depth();
    const std::string_view name = r.name();
    bool enter = false;
    switch (depth) {
      case 0:  // root
        enter = true;
        break;
      case 1:
        enter = name == "maintain";
        break;
      case 2:  // an empty data class takes every class
        classCode = r.attribute("DataClassCode");
        enter = dataClass.empty() || classCode == dataClass;
        break;
      case 3:
        enter = name == "MaterialType";
        if (enter) {
          typeCode = r.attribute("MaterialTypeCode");
          typeName = r.attribute("MaterialTypeName");
        }
        break;
      case 4:
        if (name == "Material") {
          RSimpleInfo info;
          info.MaterialId = r.attribute("MaterialId");
          info.DataClassCode = classCode;
          info.MaterialTypeCode = typeCode;
          info.MaterialTypeName = typeName;
          if (!r.isEmptyElement()) {
            std::string* field = nullptr;
            while ((have = r.read())) {
              if (r.isStartElement() && r.depth() == 5) {
                auto member = fieldFor(r.name());
                field = member ? &(info.*member) : nullptr;
              } else if (r.isText() && field) {
                field->append(r.value());
              } else if (r.isEndElement()) {
                if (r.depth() == 4) break;
                field = nullptr;
              }
            }
          }
          take(std::move(info));
          have = have && r.read();
          continue;
        }
        break;
      default:
        break;
    }
    if (enter || r.isEmptyElement())
      have = r.read();
    else
      have = r.skip();
  }
}

}  // namespace

InfoList listByDeclareDate(const std::string& from, const std::string& to,
                           const std::string& userId, const std::string& dataClass) {
  InfoList out;
  scanClass(userId, dataClass, [&](RSimpleInfo&& info) {
    if (from <= info.DeclareDate && info.DeclareDate <= to) out.push_back(std::move(info));
  });
  return out;
}

InfoList searchIndex(const std::string& userId, const std::string& dataClass,
                     const std::string& from, const std::string& statusCode,
                     const std::string& typeCode, const std::string& to) {
  InfoList out;
  scanClass(userId, dataClass, [&](RSimpleInfo&& info) {
    if (!typeCode.empty() && info.MaterialTypeCode != typeCode) return;
    if (!from.empty() && !(from <= info.DeclareDate && info.DeclareDate <= to)) return;
    if (!statusCode.empty() && info.TaxStutasCode != statusCode) return;
    out.push_back(std::move(info));
  });
  return out;
}

namespace {

InfoList monthList(const Date& date, const std::string& userId, const char* dataClass) {
  return listByDeclareDate(isoText(firstDayOfMonth(date)), isoText(lastDayOfMonth(date)), userId,
                           dataClass);
}

InfoList withStatus(InfoList list, const char* code) {
  std::erase_if(list, [&](const RSimpleInfo& i) { return i.TaxStutasCode != code; });
  return list;
}

}  // namespace

SplitList taxTableListGet(const Date& date, const std::string& userId) {
  SplitList out;
  for (RSimpleInfo& info : monthList(date, userId, kClassReturns))
    (info.TaxStutasCode == kStatusEntered.code ? out.entered : out.others).push_back(std::move(info));
  return out;
}

InfoList taxTableListGetNotUploaded(const Date& date, const std::string& userId) {
  return withStatus(monthList(date, userId, kClassReturns), kStatusEntered.code);
}

std::array<std::optional<RSimpleInfo>, 3> financeInfoListGet(const Date& date,
                                                             const std::string& userId) {
  static const char* const slots[3] = {"CW001", "CW002", "CW003"};
  std::array<std::optional<RSimpleInfo>, 3> out;
  for (RSimpleInfo& info : monthList(date, userId, kClassStatements))
    for (int i = 0; i < 3; ++i)
      if (info.MaterialTypeCode == slots[i]) out[i] = std::move(info);
  return out;
}

InfoList personalTaxDetailListGet(const Date& date, const std::string& userId) {
  return monthList(date, userId, kClassPersonalTax);
}

SplitList insuranceListGet(const Date& date, const std::string& userId) {
  SplitList out;
  // As in the return lists: whatever the server answered an upload with
  // (uploaded, pending, booked, ...) is declared, so it stays in view.
  for (RSimpleInfo& info : monthList(date, userId, kClassInsurance))
    (info.TaxStutasCode == kStatusEntered.code ? out.entered : out.others).push_back(std::move(info));
  return out;
}

InfoList insuranceListGetNotUploaded(const Date& date, const std::string& userId) {
  return withStatus(monthList(date, userId, kClassInsurance), kStatusEntered.code);
}

RSimpleInfo savedIndexEntry(const SavedMaterial& m, const Session& session, const Date& today) {
  RSimpleInfo e;
  e.MaterialId = m.materialId;
  e.DataClassCode = m.dataClass;
  e.MaterialTypeCode = m.typeCode;
  e.MaterialTypeName = m.typeName;
  e.TaxTermBegin = isoText(m.period.begin);
  e.TaxTermEnd = isoText(m.period.end);
  e.TaxFinal = m.taxFinal;
  e.TaxStutasCode = m.status.code;
  e.TaxStutasName = m.status.name;
  e.UserId = session.UserID;
  if (const RBankInfo* bank = session.dictionaries.BankInfoList.first()) {
    e.BankCode = bank->BankCode;
    e.BankAccount = bank->BankAccount;
  }
  e.DeclareDate = isoText(today);
  return e;
}

}  // namespace quill
