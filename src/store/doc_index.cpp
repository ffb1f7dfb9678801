#include "store/doc_index.h"

#include <charconv>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "base/error.h"
#include "base/names.h"
#include "base/session.h"
#include "store/material_types.h"
#include "store/xml.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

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

static_assert(std::size(kEntryFields) == 12 && kIndexVersion == kIndexFileName << 11,
              "the index field bits follow the stored order of the child elements");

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

  // The material and the index share the folder: each file is synced before
  // its rename, the folder once after both, and the material comes first.
  xml::FolderSyncBatch batch;
  if (writer) writer(folder + result.fileName, result.version);
  doc.save(path);
  batch.sync();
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
  // The materials and the index share the folder, synced once after the index.
  xml::FolderSyncBatch batch;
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
  batch.sync();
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

namespace {

// What the folder holds, seen in one pass: the name of each entry, whether it
// is a regular file, and whether an index entry names it.
struct FolderEntry {
  std::string name;
  bool regular = false;
  bool named = false;
};

// Lists a folder in one pass, removing the temporary files killed writes left
// there when asked (only those, and only regular files).
std::vector<FolderEntry> listFolder(const std::string& folder, bool removeTemporaries,
                                    size_t& removed) {
  std::vector<FolderEntry> out;
#ifndef _WIN32
  // The file types come with the names where the file system gives them.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  const int fd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool regular = e->d_type == DT_REG, link = e->d_type == DT_LNK;
    if (e->d_type == DT_UNKNOWN || link) {
      struct stat st {};
      regular = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
      if (e->d_type == DT_UNKNOWN && ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        link = S_ISLNK(st.st_mode);
    }
    if (xml::isTemporaryFileName(name)) {
      if (removeTemporaries && regular && !link && ::unlinkat(fd, e->d_name, 0) == 0) ++removed;
      continue;
    }
    out.push_back({std::string(name), regular, false});
  }
  ::closedir(dir);
#else
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code fileEc;
    const bool regular = it->is_regular_file(fileEc);
    if (xml::isTemporaryFileName(name)) {
      if (removeTemporaries && regular && !it->is_symlink(fileEc) && fs::remove(it->path(), fileEc))
        ++removed;
      continue;
    }
    out.push_back({std::move(name), regular, false});
  }
#endif
  return out;
}

// The folder's entries by name: an open-addressed table of positions, compact
// enough to stay in cache while every index entry looks its file up.
class NameTable {
 public:
  explicit NameTable(const std::vector<FolderEntry>& listing) {
    size_t size = 16;
    while (size < 2 * listing.size()) size *= 2;
    mask_ = size - 1;
    slots_.assign(size, 0);
    hashes_.reserve(listing.size());
    for (size_t i = 0; i < listing.size(); ++i) {
      const size_t h = std::hash<std::string_view>()(listing[i].name);
      hashes_.push_back(h);
      size_t at = h & mask_;
      while (slots_[at] != 0) at = (at + 1) & mask_;
      slots_[at] = static_cast<uint32_t>(i + 1);
    }
  }
  // The entry of that name; nullptr when the folder has none.
  FolderEntry* find(std::vector<FolderEntry>& listing, std::string_view name) const {
    const size_t h = std::hash<std::string_view>()(name);
    for (size_t at = h & mask_; slots_[at] != 0; at = (at + 1) & mask_) {
      const size_t i = slots_[at] - 1;
      if (hashes_[i] == h && listing[i].name == name) return &listing[i];
    }
    return nullptr;
  }

 private:
  std::vector<uint32_t> slots_;  // position + 1; 0 is free
  std::vector<size_t> hashes_;
  size_t mask_ = 0;
};

// The modification times of a folder's files, in nanoseconds of the clock
// the file system stamps them with, read relative to the open folder.
class FolderTimes {
 public:
  explicit FolderTimes(const std::string& folder) : folder_(folder) {
#ifndef _WIN32
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
  }
  ~FolderTimes() {
#ifndef _WIN32
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  FolderTimes(const FolderTimes&) = delete;
  FolderTimes& operator=(const FolderTimes&) = delete;

  std::optional<int64_t> modified(const std::string& name) const {
#ifndef _WIN32
    struct stat st {};
    if (fd_ < 0 || ::fstatat(fd_, name.c_str(), &st, 0) != 0) return std::nullopt;
    return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
#else
    std::error_code ec;
    const auto t = fs::last_write_time(folder_ + name, ec);
    if (ec) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
#endif
  }
  int64_t now() const {
#ifndef _WIN32
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               fs::file_time_type::clock::now().time_since_epoch())
        .count();
#endif
  }
  void setModified(const std::string& name, int64_t ns) const {
#ifndef _WIN32
    const timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
    if (fd_ >= 0) ::utimensat(fd_, name.c_str(), times, 0);
#else
    std::error_code ec;
    fs::last_write_time(folder_ + name,
                        fs::file_time_type(std::chrono::duration_cast<fs::file_time_type::duration>(
                            std::chrono::nanoseconds(ns))),
                        ec);
#endif
  }

 private:
  std::string folder_;
  int fd_ = -1;
};

// An index entry as the repair sees it: read by streaming, in the order the
// tree walk of the repair visits them.
struct IndexedFile {
  std::string id;
  std::string fileName;
  std::string version;
  bool statement = false;
};

// The Material entries under root/maintain/<class>/MaterialType, in document
// order, read without building a tree; each level is matched as the tree walk
// of the repair matches it: an entry's id is its first attribute, its file
// name and version the text of its first FileName and Version children.
class IndexedFiles : public xml::FileEvents {
 public:
  std::vector<IndexedFile> entries;

  void start(int depth, std::string_view name, const std::vector<xml::Attribute>& attributes) override {
    if (skipping_ >= 0) return;
    capture_ = nullptr;
    bool enter = false;
    switch (depth) {
      case 0:
      case 2:
        enter = true;
        break;
      case 1:
        enter = name == "maintain";
        break;
      case 3:
        enter = name == "MaterialType";
        if (enter) statement_ = isStatement(firstValue(attributes));
        break;
      case 4:
        enter = name == "Material";
        if (enter) {
          IndexedFile& f = entries.emplace_back();
          f.id = firstValue(attributes);
          f.statement = statement_;
          haveFile_ = haveVersion_ = false;
        }
        break;
      case 5:
        if (name == "FileName" && !haveFile_) {
          haveFile_ = true;
          capture_ = &entries.back().fileName;
        } else if (name == "Version" && !haveVersion_) {
          haveVersion_ = true;
          capture_ = &entries.back().version;
        }
        enter = capture_ != nullptr;
        break;
      default:
        break;
    }
    if (!enter) skipping_ = depth;
  }
  void text(int depth, std::string_view text) override {
    if (capture_ && depth == 5 && skipping_ < 0) capture_->append(text);
  }
  void end(int depth) override {
    if (skipping_ == depth) skipping_ = -1;
    if (depth == 5) capture_ = nullptr;
  }

 private:
  static std::string firstValue(const std::vector<xml::Attribute>& attributes) {
    return attributes.empty() ? std::string() : std::string(attributes.front().value);
  }
  int skipping_ = -1;  // the depth of an element whose content is passed over
  bool statement_ = false;
  bool haveFile_ = false, haveVersion_ = false;
  std::string* capture_ = nullptr;
};

std::vector<IndexedFile> indexedFiles(const std::string& path) {
  IndexedFiles files;
  xml::parseFileEvents(path, files);
  return std::move(files.entries);
}

// What a file newer than the index said that the index must take.
struct PendingUpdate {
  size_t entry;  // position in document order
  MaterialFacts facts;
};

// Records that the files were checked against the index by giving the index
// the time the check began (less a second, for file systems whose clocks run
// coarser than this one), so that only files written since are read again.
// An index saved meanwhile keeps its own time.
void recordChecked(const FolderTimes& times, int64_t indexTime, int64_t checkStart) {
  const int64_t checked = checkStart - 1000000000;
  if (checked > indexTime && times.modified("INFO.xml") == indexTime)
    times.setModified("INFO.xml", checked);
}

IndexRepair repairFolder(const std::string& userId, const MaterialFactsReader& read,
                         bool removeTemporaries, size_t& temporariesRemoved) {
  const std::string folder = userFolder(userId);
  const std::string path = folder + "INFO.xml";
  std::vector<FolderEntry> listing = listFolder(folder, removeTemporaries, temporariesRemoved);
  const FolderTimes times(folder);
  const std::optional<int64_t> indexTime = times.modified("INFO.xml");
  if (!indexTime) return {};  // no index yet: nothing to agree with
  // Files written from here on are newer than the check, whatever it records.
  const int64_t checkStart = times.now();
  const NameTable byName(listing);

  // Entries whose file was written after the index was last saved: a save
  // ended between the two, and the file holds what was saved.
  const std::vector<IndexedFile> entries = indexedFiles(path);
  std::vector<PendingUpdate> updates;
  bool checkedNewer = false;
  for (size_t k = 0; k < entries.size(); ++k) {
    const IndexedFile& e = entries[k];
    FolderEntry* listed = byName.find(listing, e.fileName);
    if (!listed) continue;
    listed->named = true;
    if (!isSafePathComponent(e.fileName)) continue;
    const std::optional<int64_t> fileTime = times.modified(e.fileName);
    if (!fileTime || *fileTime < *indexTime) continue;
    checkedNewer = true;
    std::optional<MaterialFacts> f;
    try {
      f = read(folder + e.fileName);
    } catch (const Error&) {
      continue;  // unreadable: opening it tells the operator so
    }
    if (!f || f->MaterialId != e.id || f->Version.empty() || sameVersion(f->Version, e.version))
      continue;
    updates.push_back({k, std::move(*f)});
  }

  // Material files no entry names: a new material whose save ended before the
  // index was saved. Indexed when they can be; otherwise moved aside, never removed.
  std::vector<const FolderEntry*> unnamed;
  for (const FolderEntry& f : listing)
    if (!f.named && f.regular && f.name != "INFO.xml" && !f.name.starts_with(".") &&
        f.name.ends_with(".xml"))
      unnamed.push_back(&f);
  std::sort(unnamed.begin(), unnamed.end(),
            [](const FolderEntry* a, const FolderEntry* b) { return a->name < b->name; });
  // Read before the tree is loaded: most of them are the user's own
  // dictionaries, which leave the index as it is.
  struct Orphan {
    const FolderEntry* file;
    MaterialFacts facts;
  };
  std::vector<Orphan> orphans;
  for (const FolderEntry* file : unnamed) {
    std::optional<MaterialFacts> f;
    try {
      f = read(folder + file->name);
    } catch (const Error&) {
      continue;  // not a readable material: not ours to touch
    }
    if (f) orphans.push_back({file, std::move(*f)});  // otherwise another kind of file
  }

  IndexRepair out;
  if (updates.empty() && orphans.empty()) {
    // Files newer than the index that hold what it says (a folder restored or
    // copied): the index's time records that they were checked, so the next
    // opening does not read them again. Its content stays as it is.
    if (checkedNewer) recordChecked(times, *indexTime, checkStart);
    return out;
  }

  xml::Document doc = xml::Document::load(path);
  bool changed = false;
  size_t k = 0;
  auto pending = updates.begin();
  for (xml::Node maintain : doc.root().children("maintain"))
    for (xml::Node cls = maintain.firstChild(); cls; cls = cls.nextSibling())
      for (xml::Node type = cls.firstChild(); type; type = type.nextSibling()) {
        if (!type.is("MaterialType")) continue;
        for (xml::Node m : type.children("Material")) {
          const size_t at = k++;
          if (pending == updates.end() || pending->entry != at) continue;
          const MaterialFacts& f = (pending++)->facts;
          // The tree is the file the stream read; an entry that differs was
          // changed in between and is left to the next opening.
          if (at >= entries.size() || m.firstAttributeValue() != entries[at].id ||
              m.childText("FileName") != entries[at].fileName)
            continue;
          // What the save would have set: the version, the day, and a return's
          // amount (a statement's state is not in its file and stays as it was).
          setField(m, "Version", f.Version);
          if (!f.DeclareDate.empty()) setField(m, "DeclareDate", f.DeclareDate);
          if (f.hasTaxFinal && !entries[at].statement) setField(m, "TaxFinal", f.TaxFinal);
          ++out.entriesUpdated;
          changed = true;
        }
      }

  std::unordered_set<std::string_view> ids;
  if (!orphans.empty()) {
    ids.reserve(entries.size() + orphans.size());
    for (const IndexedFile& e : entries) ids.insert(e.id);
  }
  std::vector<std::string> orphanIds;  // ids indexed here, owned while `ids` views them
  orphanIds.reserve(orphans.size());
  for (Orphan& orphan : orphans) {
    const std::string& name = orphan.file->name;
    const MaterialFacts* f = &orphan.facts;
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
        ids.insert(orphanIds.emplace_back(info.MaterialId));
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
  if (changed)
    doc.save(path);
  else if (checkedNewer)
    recordChecked(times, *indexTime, checkStart);
  return out;
}

}  // namespace

IndexRepair repairIndex(const std::string& userId, const MaterialFactsReader& read,
                        size_t* temporaryFilesRemoved) {
  size_t removed = 0;
  IndexRepair out = repairFolder(userId, read, temporaryFilesRemoved != nullptr, removed);
  if (temporaryFilesRemoved) *temporaryFilesRemoved = removed;
  return out;
}

// ---- Queries ------------------------------------------------------------------

namespace {

// The child element's field and its bit among the fields a scan fills.
struct FieldSlot {
  std::string RSimpleInfo::*member = nullptr;
  unsigned bit = 0;
};
FieldSlot fieldFor(std::string_view element) {
  constexpr unsigned kFirstChildBit = kIndexFileName;
  for (size_t i = 0; i < std::size(kEntryFields); ++i)
    if (element == kEntryFields[i].element) return {kEntryFields[i].member, kFirstChildBit << i};
  return {};
}

// The value of the attribute of that name; empty when there is none.
std::string_view attributeOf(const std::vector<xml::Attribute>& attributes, std::string_view name) {
  for (const xml::Attribute& a : attributes)
    if (a.name == name) return a.value;
  return {};
}

// Streams the index without building a tree and hands every entry of one
// data class to `take`, in document order. Only the fields in `fields` are
// filled; the entry handed over is the same object each time, its strings
// keeping their memory, so a scan that copies little allocates little.
template <class Take>
class ClassScan : public xml::FileEvents {
 public:
  ClassScan(const std::string& dataClass, unsigned fields, Take& take)
      : dataClass_(dataClass), fields_(fields), take_(take) {}

  void start(int depth, std::string_view name, const std::vector<xml::Attribute>& attributes) override {
    if (skipping_ >= 0) return;
    bool enter = false;
    switch (depth) {
      case 0:  // root
        enter = true;
        break;
      case 1:
        enter = name == "maintain";
        break;
      case 2:  // an empty data class takes every class
        classCode_ = attributeOf(attributes, "DataClassCode");
        enter = dataClass_.empty() || classCode_ == dataClass_;
        break;
      case 3:
        enter = name == "MaterialType";
        if (enter) {
          typeCode_ = attributeOf(attributes, "MaterialTypeCode");
          typeName_ = attributeOf(attributes, "MaterialTypeName");
        }
        break;
      case 4:
        enter = name == "Material";
        if (enter) {
          for (const EntryField& f : kEntryFields) (info_.*f.member).clear();
          if (fields_ & kIndexMaterialId) info_.MaterialId = attributeOf(attributes, "MaterialId");
          if (fields_ & kIndexDataClassCode) info_.DataClassCode = classCode_;
          if (fields_ & kIndexMaterialTypeCode) info_.MaterialTypeCode = typeCode_;
          if (fields_ & kIndexMaterialTypeName) info_.MaterialTypeName = typeName_;
        }
        break;
      case 5: {
        const FieldSlot slot = fieldFor(name);
        field_ = (slot.bit & fields_) ? &(info_.*slot.member) : nullptr;
        enter = true;
        break;
      }
      default:
        enter = true;  // text below a field's element is not its own
        break;
    }
    if (!enter) skipping_ = depth;
  }
  void text(int depth, std::string_view text) override {
    if (field_ && depth == 5 && skipping_ < 0) field_->append(text);
  }
  void end(int depth) override {
    if (skipping_ == depth) {
      skipping_ = -1;
    } else if (skipping_ < 0 && depth == 4) {
      field_ = nullptr;
      take_(info_);
    }
    if (depth == 5) field_ = nullptr;
  }

 private:
  const std::string& dataClass_;
  unsigned fields_;
  Take& take_;
  int skipping_ = -1;  // the depth of an element whose content is passed over
  std::string classCode_, typeCode_, typeName_;
  RSimpleInfo info_;
  std::string* field_ = nullptr;
};

template <class Take>
void scanClass(const std::string& userId, const std::string& dataClass, unsigned fields,
               Take&& take) {
  ClassScan<std::remove_reference_t<Take>> scan(dataClass, fields, take);
  xml::parseFileEvents(indexPath(userId), scan);
}

}  // namespace

void scanIndex(const std::string& userId, const std::string& dataClass, unsigned fields,
               const std::function<void(const RSimpleInfo&)>& visit) {
  scanClass(userId, dataClass, fields, visit);
}

InfoList listByDeclareDate(const std::string& from, const std::string& to,
                           const std::string& userId, const std::string& dataClass) {
  InfoList out;
  scanClass(userId, dataClass, kIndexAllFields, [&](RSimpleInfo& info) {
    if (from <= info.DeclareDate && info.DeclareDate <= to) out.push_back(std::move(info));
  });
  return out;
}

InfoList searchIndex(const std::string& userId, const std::string& dataClass,
                     const std::string& from, const std::string& statusCode,
                     const std::string& typeCode, const std::string& to) {
  InfoList out;
  scanClass(userId, dataClass, kIndexAllFields, [&](RSimpleInfo& info) {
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
