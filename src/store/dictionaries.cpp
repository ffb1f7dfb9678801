#include "store/dictionaries.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <set>
#include <string_view>
#include <unordered_map>

#include "base/decimal.h"
#include "base/error.h"
#include "base/names.h"
#include "store/material_types.h"
#include "store/xml.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace quill {

namespace {

// ---- Schemas ------------------------------------------------------------------

template <class R>
struct Field {
  const char* element;
  std::string R::*member;
};

// File, record element and fields of a dictionary; the first field is the key
// attribute, the others child elements.
template <class R>
struct Schema {
  const char* listName;
  const char* file;
  bool userFile;
  const char* recordElement;
  std::vector<Field<R>> fields;
};

template <class R>
const Schema<R>& schema();

#define QUILL_FIELD(R, name) Field<R>{#name, &R::name}
#define QUILL_SCHEMA(R, list, file, user, element, ...)           \
  template <>                                                     \
  const Schema<R>& schema<R>() {                                  \
    static const Schema<R> s{list, file, user, element, {__VA_ARGS__}}; \
    return s;                                                     \
  }

#define F(name) QUILL_FIELD(RTaxpayerBasicInfo, name)
QUILL_SCHEMA(RTaxpayerBasicInfo, "TaxpayerBasicInfoList", "ZD_TaxpayerBasicInfo.xml", true,
             "TaxpayerBasicInfo", F(TaxRegCode), F(TaxpayerName), F(ShortName), F(TaxpayerOrgId),
             F(TaxpayerId), F(JurpName), F(IdTypeCode), F(JurpId), F(RegTypeCode),
             F(SubjectRelationCode), F(GbTradeCode), F(ManageCode), F(BudgetLevelCode),
             F(CantonCode), F(AccountingModeCode), F(IsSingleTax), F(EnterpriseSortCode),
             F(TownsFlag), F(PracticeDate), F(EaDate), F(TaxpayerTypeCode), F(TaxpayerStatusCode),
             F(MainBusiDesc), F(SideBusiDesc), F(EmployeeQty), F(IncomeResideCode), F(LevyCode),
             F(TaxOfficialCode), F(RegAddress), F(RegAddressPostcode), F(RegSiteTel),
             F(SocTaxpayerFlag), F(SubstituteOrg), F(InsertDeptCode), F(InsertStaffCode),
             F(AcceptDate), F(SocTaxpayerStatus), F(SocTaxpayerAppDate), F(TaxpayerVer))
#undef F
// The third field of a levy authorisation is never filled from the file.
#define F(name) QUILL_FIELD(RLevyAuthInfo, name)
QUILL_SCHEMA(RLevyAuthInfo, "LevyAuthInfoList", "ZD_LevyAuthInfo.xml", true, "LevyAuthInfo",
             F(TaxRegCode), F(TaxFileId), F(DeclareMethodCode), F(LevyMethodCode),
             F(ConsumableAmortizeCode), F(HiredArea), F(MonthHiredSum), F(HireUnitName),
             F(HireUnitTaxpayerId), F(HireUnitAdress), F(HireUnitTel), F(InsertDeptCode),
             F(InsertStaffCode), F(InsertDate), F(Version))
#undef F
#define F(name) QUILL_FIELD(RLevyAuthDetail, name)
QUILL_SCHEMA(RLevyAuthDetail, "LevyAuthDetailList", "ZD_LevyAuthDetail.xml", true,
             "LevyAuthDetail", F(LevyAuthDetailId), F(TaxRegCode), F(BudgetItemCode),
             F(TaxTypeCode), F(TaxItemCode), F(ArticleItemCode), F(CalculateTaxGist),
             F(BudgetDistrScaleCode), F(CostomTermCode), F(PayAddress), F(SuitTax), F(OrgCode),
             F(SocCode))
#undef F
#define F(name) QUILL_FIELD(RBankInfo, name)
QUILL_SCHEMA(RBankInfo, "BankInfoList", "ZD_BankInfo.xml", true, "BankInfo",
             F(TaxpayerBankInfoId), F(TaxRegCode), F(BankTypeCode), F(BankCode), F(BankAccount),
             F(BankAccountTypeCode), F(AccountStauts))
#undef F
#define F(name) QUILL_FIELD(RTaxItem, name)
QUILL_SCHEMA(RTaxItem, "TaxItemList", "ZD_TaxItem.xml", false, "TaxItem", F(TaxItemCode),
             F(TaxItemName), F(TaxTypeCode))
#undef F
#define F(name) QUILL_FIELD(RDerateTaxItem, name)
QUILL_SCHEMA(RDerateTaxItem, "DerateTaxItemList", "ZD_DerateTaxItem.xml", false,
             "DerateTaxItem", F(DerateTaxItemCode), F(DerateTaxItemName), F(PurviewClass),
             F(TaxTypeCode), F(DerateReasonCode))
#undef F
#define F(name) QUILL_FIELD(RArticleItem, name)
QUILL_SCHEMA(RArticleItem, "ArticleItemList", "ZD_ArticleItem.xml", false, "ArticleItem",
             F(ArticleItemCode), F(ArticleItemName), F(TaxItemCode), F(TaxRate), F(CalculateType),
             F(BudgetItemCode))
#undef F
#define F(name) QUILL_FIELD(RTaxCalculateFormula, name)
QUILL_SCHEMA(RTaxCalculateFormula, "TaxCalculateFormulaList", "ZD_TaxCalculateFormula.xml", false,
             "TaxCalculateFormula", F(NumId), F(TaxItemCode), F(LevelNum), F(LevyPoint),
             F(LevelStart), F(LevelEnd), F(TaxRate), F(QuickDeduction), F(ExemptRate))
#undef F
#define F(name) QUILL_FIELD(RPubBankInfo, name)
QUILL_SCHEMA(RPubBankInfo, "PubBankInfoList", "ZD_PubBankInfo.xml", false, "BankInfo",
             F(BankCode), F(BankName), F(BankTypeCode))
#undef F
#define F(name) QUILL_FIELD(RPubBankType, name)
QUILL_SCHEMA(RPubBankType, "PubBankTypeList", "ZD_PubBankType.xml", false, "BankType",
             F(BankTypeCode), F(BankTypeName))
#undef F
#define F(name) QUILL_FIELD(RGbTrade, name)
QUILL_SCHEMA(RGbTrade, "GbTradeList", "ZD_GbTrade.xml", false, "GbTrade", F(GbTradeCode),
             F(GbTradeName))
#undef F
#define F(name) QUILL_FIELD(RLvyCustomTerm, name)
QUILL_SCHEMA(RLvyCustomTerm, "LvyCustomTermList", "ZD_LvyCustomTerm.xml", false, "LvyCustomTerm",
             F(NumId), F(TaxTermStart), F(TaxTermEnd), F(LvyTermDate), F(CustomTermDate),
             F(TaxTypeCode), F(LvyCustomTermCode), F(OrgDeptCode))
#undef F
#define F(name) QUILL_FIELD(RNationSpec, name)
QUILL_SCHEMA(RNationSpec, "NationSpecList", "ZD_NationSpec.xml", false, "NationSpec",
             F(NationCode), F(NationName), F(NationNamePre))
#undef F
#define F(name) QUILL_FIELD(RTaxType, name)
QUILL_SCHEMA(RTaxType, "TaxTypeList", "ZD_TaxType.xml", false, "TaxType", F(TaxTypeCode),
             F(TaxTypeName), F(TaxTypeShortName), F(FundTaxFlag), F(FiscFlag))
#undef F
#define F(name) QUILL_FIELD(RLevyTaxZBFMap, name)
QUILL_SCHEMA(RLevyTaxZBFMap, "LevyTaxZBFMapList", "ZD_LevyTaxZBFMap.xml", false, "LevyTaxZBFMap",
             F(LevyTaxZbfMapId), F(TaxTypeCode), F(TaxItemCode), F(ArticleItemCode), F(ZbfType))
#undef F
#define F(name) QUILL_FIELD(RManageTrade, name)
QUILL_SCHEMA(RManageTrade, "ManageTradeList", "ZD_ManageTrade.xml", false, "ManageTrade",
             F(ManageCode), F(GbTradeCode), F(ManageTradeName))
#undef F
#define F(name) QUILL_FIELD(RRegisterationType, name)
QUILL_SCHEMA(RRegisterationType, "RegisterationTypeList", "ZD_RegisterationType.xml", false,
             "RegisterationType", F(RegTypeCode), F(RegTypeName), F(EconomyKindCode))
#undef F
#define F(name) QUILL_FIELD(RSocLevyTaxZBFMap, name)
QUILL_SCHEMA(RSocLevyTaxZBFMap, "SocLevyTaxZBFMapList", "ZD_SocLevyTaxZBFMap.xml", false,
             "SocLevyTaxZBFMap", F(LevyTaxZbfMapId), F(TaxTypeCode), F(ArticleItemPre),
             F(ArticleItemCode), F(ZbfType))
#undef F
#define F(name) QUILL_FIELD(RSocTaxpayerFlag, name)
QUILL_SCHEMA(RSocTaxpayerFlag, "SocTaxpayerFlagList", "ZD_SocTaxpayerFlag.xml", false,
             "SocTaxpayerFlag", F(SocTaxpayerFlag), F(SocTaxpayerName))
#undef F
#define F(name) QUILL_FIELD(RTaxpayerStatus, name)
QUILL_SCHEMA(RTaxpayerStatus, "TaxpayerStatusList", "ZD_TaxpayerStatus.xml", false,
             "TaxpayerStatus", F(TaxpayerStatusCode), F(TaxpayerStatusName))
#undef F
#define F(name) QUILL_FIELD(RTaxpayerType, name)
QUILL_SCHEMA(RTaxpayerType, "TaxpayerTypeList", "ZD_TaxpayerType.xml", false, "TaxpayerType",
             F(TaxpayerTypeCode), F(TaxpayerTypeName))
#undef F
#define F(name) QUILL_FIELD(RLevyType, name)
QUILL_SCHEMA(RLevyType, "LevyTypeList", "ZD_LevyType.xml", false, "LevyType", F(LevyTypeCode),
             F(LevyTypeName))
#undef F
#define F(name) QUILL_FIELD(RGSTradeCode, name)
QUILL_SCHEMA(RGSTradeCode, "GSTradeCodeList", "ZD_GSTradeCode.xml", false, "GSTradeCode",
             F(GsTradeCode), F(GsTradeName))
#undef F
#undef QUILL_SCHEMA
#undef QUILL_FIELD

// Calls f(schema, list) for the 23 lists in the order of their version records.
template <class D, class Fn>
void forEachList(D& d, Fn&& f) {
  auto call = [&](auto& list) {
    using R = typename std::remove_cvref_t<decltype(list)>::value_type;
    f(schema<R>(), list);
  };
  call(d.TaxpayerBasicInfoList);
  call(d.LevyAuthInfoList);
  call(d.LevyAuthDetailList);
  call(d.BankInfoList);
  call(d.TaxItemList);
  call(d.DerateTaxItemList);
  call(d.ArticleItemList);
  call(d.TaxCalculateFormulaList);
  call(d.PubBankInfoList);
  call(d.PubBankTypeList);
  call(d.GbTradeList);
  call(d.LvyCustomTermList);
  call(d.NationSpecList);
  call(d.TaxTypeList);
  call(d.LevyTaxZBFMapList);
  call(d.ManageTradeList);
  call(d.RegisterationTypeList);
  call(d.SocLevyTaxZBFMapList);
  call(d.SocTaxpayerFlagList);
  call(d.TaxpayerStatusList);
  call(d.TaxpayerTypeList);
  call(d.LevyTypeList);
  call(d.GSTradeCodeList);
}

}  // namespace

template <class R>
DictList<R> loadDictionary(const std::string& path) {
  DictList<R> out;
  std::error_code ec;
  if (!fs::exists(path, ec)) return out;

  const Schema<R>& s = schema<R>();
  const std::vector<Field<R>>& fields = s.fields;
  xml::Reader r(path);
  bool have = r.read();
  while (have && !r.isStartElement()) have = r.read();
  if (!have) return out;
  const std::string root(r.name());
  if (r.isEmptyElement()) return out;

  have = r.read();
  while (have) {
    if (!(r.isStartElement() && r.depth() == 1)) {
      have = r.read();
      continue;
    }
    const std::string_view name = r.name();
    if (name == "version") {
      std::string version = r.elementText();
      if (!out.version) out.version = RVersionRecord{root, std::move(version)};
      have = r.read();
    } else if (name == s.recordElement) {
      R& rec = out.records.emplace_back();
      rec.*fields[0].member = r.attribute(fields[0].element);
      if (!r.isEmptyElement()) {
        // Fields usually come in schema order: try the next one first.
        size_t next = 1;
        uint64_t seen = 0;
        std::string* field = nullptr;
        while ((have = r.read())) {
          const int depth = r.depth();
          if (r.isStartElement() && depth == 2) {
            field = nullptr;
            const std::string_view child = r.name();
            size_t i = next < fields.size() && child == fields[next].element ? next : 0;
            if (i == 0)
              for (size_t k = 1; k < fields.size(); ++k)
                if (child == fields[k].element) {
                  i = k;
                  break;
                }
            // The first child of a name gives the field; a repeated one is ignored.
            if (i != 0 && !(seen & (uint64_t{1} << i))) {
              seen |= uint64_t{1} << i;
              field = &(rec.*fields[i].member);
              next = i + 1;
            }
          } else if (r.isText() && depth == 3) {
            if (field) field->append(r.value());
          } else if (r.isEndElement()) {
            if (depth == 1) break;
            if (depth == 2) field = nullptr;
          }
        }
      }
      have = have && r.read();
    } else {
      have = r.skip();
    }
  }
  return out;
}

// The 23 record types of the dictionaries, for the code written once per type.
#define QUILL_FOR_EACH_DICTIONARY(X)                                          \
  X(RTaxpayerBasicInfo) \
  X(RLevyAuthInfo) \
  X(RLevyAuthDetail) \
  X(RBankInfo) \
  X(RTaxItem) \
  X(RDerateTaxItem) \
  X(RArticleItem) \
  X(RTaxCalculateFormula) \
  X(RPubBankInfo) \
  X(RPubBankType) \
  X(RGbTrade) \
  X(RLvyCustomTerm) \
  X(RNationSpec) \
  X(RTaxType) \
  X(RLevyTaxZBFMap) \
  X(RManageTrade) \
  X(RRegisterationType) \
  X(RSocLevyTaxZBFMap) \
  X(RSocTaxpayerFlag) \
  X(RTaxpayerStatus) \
  X(RTaxpayerType) \
  X(RLevyType) \
  X(RGSTradeCode)

// The loader exists for exactly the 23 record types.
#define QUILL_INSTANTIATE(R) template DictList<R> loadDictionary<R>(const std::string&);
QUILL_FOR_EACH_DICTIONARY(QUILL_INSTANTIATE)
#undef QUILL_INSTANTIATE

const std::vector<DictionaryInfo>& dictionaryInfos() {
  static const std::vector<DictionaryInfo> infos = [] {
    std::vector<DictionaryInfo> out;
    const Dictionaries none;
    forEachList(none, [&](const auto& s, const auto&) {
      DictionaryInfo info{s.listName, s.file, s.userFile, s.recordElement, {}};
      for (const auto& f : s.fields) info.fields.push_back(f.element);
      out.push_back(std::move(info));
    });
    return out;
  }();
  return infos;
}

std::string dictionaryPath(const DictionaryInfo& info, const std::string& userId) {
  return info.userFile ? userFolder(userId) + info.file : std::string("xml/ZD_Pub/") + info.file;
}

// ---- The binary cache ---------------------------------------------------------
//
// What the loader made of each folder's dictionaries is kept beside them in
// dictionaries.cache, so that a login does not parse tens of megabytes it has
// parsed before. The XML files stay the only truth: an entry is used only
// while its file has the size, times, inode and version it was made from, a
// file written within the last seconds is not cached (its time may not yet
// tell a later change apart), and a cache that cannot be read whole, whose
// check sum or shape does not hold, or that was made by another build of the
// schemas is ignored and made again. Nothing in it is trusted beyond its
// bounds: every count and length is checked against what is left.
//
// Layout, little-endian: "QDC1", format version (u32), schema fingerprint
// (u64), payload length (u64), payload check sum (u64); the payload is an
// entry count (u32) and per entry the file name, its key (size, modification
// and change times in ns, inode, the version text at the head of the file)
// and the list: a version record flag with its name and text, the record
// count (u64), the field count (u32) and every field as a length and bytes.

namespace {

constexpr char kCacheFile[] = "dictionaries.cache";
constexpr char kCacheMagic[4] = {'Q', 'D', 'C', '1'};
constexpr uint32_t kCacheFormat = 1;
constexpr size_t kCacheHeader = 4 + 4 + 8 + 8 + 8;
// A cache larger than this is not read: the largest real sets take tens of MB.
constexpr uint64_t kMaxCacheBytes = 256ull * 1024 * 1024;
// Records reserved ahead of decoding them; more grow as they come.
constexpr uint64_t kMaxReserve = 1u << 20;
// Files written more recently than this are read but not cached.
constexpr std::chrono::seconds kSettle{2};
// How much of a file's head is searched for its version text.
constexpr size_t kVersionHead = 4096;

// A 64-bit check sum of four interleaved lanes, fast enough to cover tens of
// megabytes at every login. It finds damage, not forgery.
uint64_t checkSum(std::string_view data) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                      0x082EFA98EC4E6C89ull};
  const char* p = data.data();
  size_t n = data.size();
  auto mix = [](uint64_t h, uint64_t w) {
    h = (h ^ w) * kMul;
    return h ^ (h >> 29);
  };
  for (; n >= 32; p += 32, n -= 32)
    for (int i = 0; i < 4; ++i) {
      uint64_t w;
      std::memcpy(&w, p + 8 * i, 8);
      lane[i] = mix(lane[i], w);
    }
  uint64_t h = data.size();
  for (uint64_t l : lane) h = mix(h, l);
  for (; n > 0; ++p, --n) h = mix(h, static_cast<unsigned char>(*p));
  return mix(h, kMul);
}

// Appends numbers and texts to a byte string.
class CacheWriter {
 public:
  explicit CacheWriter(std::string& out) : out_(out) {}
  void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u32(uint32_t v) { fixed(v, 4); }
  void u64(uint64_t v) { fixed(v, 8); }
  void varint(uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<char>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
  }
  void text(std::string_view s) {
    varint(s.size());
    out_.append(s);
  }

 private:
  void fixed(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
  }
  std::string& out_;
};

// Reads them back; any read past the end, or a length longer than what is
// left, makes the reader fail and stay failed.
class CacheReader {
 public:
  explicit CacheReader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  size_t left() const { return in_.size() - at_; }
  uint8_t u8() { return static_cast<uint8_t>(fixed(1)); }
  uint32_t u32() { return static_cast<uint32_t>(fixed(4)); }
  uint64_t u64() { return fixed(8); }
  uint64_t varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64 && ok_; shift += 7) {
      if (at_ >= in_.size()) break;
      const auto b = static_cast<unsigned char>(in_[at_++]);
      v |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return v;
    }
    ok_ = false;
    return 0;
  }
  std::string_view text() { return bytes(varint()); }
  std::string_view bytes(uint64_t n) {
    if (!ok_ || n > left()) {
      ok_ = false;
      return {};
    }
    std::string_view s = in_.substr(at_, static_cast<size_t>(n));
    at_ += static_cast<size_t>(n);
    return s;
  }

 private:
  uint64_t fixed(int bytes) {
    if (!ok_ || left() < static_cast<size_t>(bytes)) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= uint64_t{static_cast<unsigned char>(in_[at_ + static_cast<size_t>(i)])} << (8 * i);
    at_ += static_cast<size_t>(bytes);
    return v;
  }
  std::string_view in_;
  size_t at_ = 0;
  bool ok_ = true;
};

// What identifies the state of a dictionary file.
struct FileKey {
  uint64_t size = 0;
  int64_t modified = 0;  // ns since the epoch
  int64_t changed = 0;   // ns since the epoch; 0 where the system keeps none
  uint64_t inode = 0;
  std::string version;   // the text of the first <version> element in the file's head
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

// The version text at the head of a file, as bytes; empty when it is not there.
std::string headVersion(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kVersionHead, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  const size_t open = head.find("<version>");
  if (open == std::string::npos) return {};
  const size_t from = open + 9, close = head.find("</version>", from);
  return close == std::string::npos ? std::string() : head.substr(from, close - from);
}

// The key of a regular file; nullopt when it is missing or not a regular file.
std::optional<FileKey> fileKey(const std::string& path) {
  FileKey k;
#ifndef _WIN32
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  k.size = static_cast<uint64_t>(st.st_size);
  k.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  k.changed = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  k.inode = static_cast<uint64_t>(st.st_ino);
#else
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  k.size = fs::file_size(path, ec);
  k.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   fs::last_write_time(path, ec).time_since_epoch())
                   .count();
  if (ec) return std::nullopt;
#endif
  k.version = headVersion(path);
  return k;
}

// Whether a file was last written long enough ago for its key to tell any
// later write apart: a write within the same tick of a coarse file system
// clock could leave size and times as they were. (Its change time, in the key
// too, moves whenever the modification time is set back by hand.)
bool settled(const FileKey& k) {
#ifndef _WIN32
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return k.modified <= now - std::chrono::nanoseconds(kSettle).count();
#else
  (void)k;
  return false;  // without a change time in the key, nothing is cached
#endif
}

// A fingerprint of the 23 schemas, so a cache made by a build that reads
// other fields is not taken for this one's.
uint64_t schemaFingerprint() {
  static const uint64_t fingerprint = [] {
    std::string all;
    for (const DictionaryInfo& info : dictionaryInfos()) {
      all += info.file;
      all += '|';
      all += info.recordElement;
      for (const char* f : info.fields) {
        all += ',';
        all += f;
      }
      all += ';';
    }
    return checkSum(all);
  }();
  return fingerprint;
}

}  // namespace

template <class R>
std::string encodeCachedList(const DictList<R>& list) {
  std::string out;
  CacheWriter w(out);
  w.u8(list.version ? 1 : 0);
  if (list.version) {
    w.text(list.version->Name);
    w.text(list.version->Version);
  }
  const auto& fields = schema<R>().fields;
  w.u64(list.records.size());
  w.u32(static_cast<uint32_t>(fields.size()));
  for (const R& rec : list.records)
    for (const Field<R>& f : fields) w.text(rec.*f.member);
  return out;
}

template <class R>
bool decodeCachedList(std::string_view bytes, DictList<R>& out) {
  CacheReader r(bytes);
  const uint8_t hasVersion = r.u8();
  if (hasVersion > 1) return false;
  if (hasVersion) {
    RVersionRecord v;
    v.Name = r.text();
    v.Version = r.text();
    out.version = std::move(v);
  }
  const auto& fields = schema<R>().fields;
  const uint64_t count = r.u64();
  // Each field takes at least its length byte: the count cannot promise more.
  if (!r.ok() || r.u32() != fields.size() || count > r.left() / fields.size()) return false;
  out.records.reserve(static_cast<size_t>(std::min(count, kMaxReserve)));
  for (uint64_t i = 0; i < count && r.ok(); ++i) {
    R& rec = out.records.emplace_back();
    for (const Field<R>& f : fields) rec.*f.member = r.text();
  }
  return r.ok() && r.left() == 0;
}

#define QUILL_INSTANTIATE(R)                                                  \
  template std::string encodeCachedList<R>(const DictList<R>&);              \
  template bool decodeCachedList<R>(std::string_view, DictList<R>&);
QUILL_FOR_EACH_DICTIONARY(QUILL_INSTANTIATE)
#undef QUILL_INSTANTIATE

namespace {

// One folder's cache: the entries read from its file, and the entries the
// load now leaves, written back when they differ.
class FolderCache {
 public:
  explicit FolderCache(std::string folder) : folder_(std::move(folder)) { read(); }

  const std::string& folder() const { return folder_; }

  // The cached bytes of a file in the state `key` describes; nullptr when none.
  const std::string_view* find(const std::string& file, const FileKey& key) const {
    for (const Entry& e : read_)
      if (e.file == file && e.key == key) return &e.bytes;
    return nullptr;
  }
  // The entries the cache is to hold: one found, or one made from a fresh parse.
  void keep(const std::string& file, const FileKey& key, std::string_view bytes) {
    kept_.push_back({file, key, bytes, {}});
  }
  void add(const std::string& file, const FileKey& key, std::string bytes) {
    kept_.push_back({file, key, {}, std::move(bytes)});
  }

  // Writes the cache again when what it should hold differs from what it
  // held. A cache that cannot be written is left out: the files still load.
  void store() const {
    bool same = kept_.size() == read_.size();
    for (size_t i = 0; same && i < kept_.size(); ++i)
      same = kept_[i].file == read_[i].file && kept_[i].key == read_[i].key;
    if (same) return;
    std::string payload;
    CacheWriter w(payload);
    w.u32(static_cast<uint32_t>(kept_.size()));
    for (const Entry& e : kept_) {
      w.text(e.file);
      w.u64(e.key.size);
      w.u64(static_cast<uint64_t>(e.key.modified));
      w.u64(static_cast<uint64_t>(e.key.changed));
      w.u64(e.key.inode);
      w.text(e.key.version);
      w.text(e.owned.empty() ? e.bytes : std::string_view(e.owned));
    }
    std::string file(kCacheMagic, sizeof kCacheMagic);
    CacheWriter h(file);
    h.u32(kCacheFormat);
    h.u64(schemaFingerprint());
    h.u64(payload.size());
    h.u64(checkSum(payload));
    file += payload;
    // Through a temporary file of its own renamed over the cache, so two
    // clients writing at once never mix their bytes.
    try {
      xml::writeFileAtomically(folder_ + kCacheFile, file);
    } catch (const std::exception&) {
    }
  }

 private:
  struct Entry {
    std::string file;
    FileKey key;
    std::string_view bytes;  // into data_
    std::string owned;       // a fresh entry's bytes
  };

  void read() {
    const std::string path = folder_ + kCacheFile;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size < kCacheHeader || size > kMaxCacheBytes) return;
    std::ifstream in(path, std::ios::binary);
    data_.resize(static_cast<size_t>(size));
    in.read(data_.data(), static_cast<std::streamsize>(data_.size()));
    if (static_cast<size_t>(in.gcount()) != data_.size()) return;
    CacheReader h{std::string_view(data_)};
    const std::string_view magic = h.bytes(sizeof kCacheMagic);
    if (magic != std::string_view(kCacheMagic, sizeof kCacheMagic) || h.u32() != kCacheFormat ||
        h.u64() != schemaFingerprint())
      return;
    const uint64_t length = h.u64();
    const uint64_t sum = h.u64();
    if (!h.ok() || length != h.left()) return;
    const std::string_view payload = h.bytes(length);
    if (checkSum(payload) != sum) return;
    CacheReader r(payload);
    const uint32_t count = r.u32();
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < count && r.ok() && i < dictionaryInfos().size(); ++i) {
      Entry e;
      e.file = r.text();
      e.key.size = r.u64();
      e.key.modified = static_cast<int64_t>(r.u64());
      e.key.changed = static_cast<int64_t>(r.u64());
      e.key.inode = r.u64();
      e.key.version = r.text();
      e.bytes = r.text();
      entries.push_back(std::move(e));
    }
    if (r.ok() && r.left() == 0 && entries.size() == count) read_ = std::move(entries);
  }

  std::string folder_;
  std::string data_;
  std::vector<Entry> read_;
  std::vector<Entry> kept_;
};

}  // namespace

Dictionaries loadDictionaries(const std::string& userId, std::vector<std::string>& errors,
                              DictionaryLoadReport* report) {
  Dictionaries d;
  std::string folder;
  try {
    folder = userFolder(userId);
  } catch (const std::exception& e) {
    errors.push_back(e.what());  // the user's own dictionaries stay empty
  }
  FolderCache pub("xml/ZD_Pub/");
  std::optional<FolderCache> own;
  if (!folder.empty()) own.emplace(folder);
  DictionaryLoadReport counts;
  forEachList(d, [&](const auto& s, auto& list) {
    using R = typename std::remove_cvref_t<decltype(list)>::value_type;
    if (s.userFile && !own) return;
    FolderCache& cache = s.userFile ? *own : pub;
    const std::string path = cache.folder() + s.file;
    // The key is taken before the file is read, so a file replaced meanwhile
    // never stands in the cache under the key of its successor.
    const std::optional<FileKey> key = fileKey(path);
    if (key)
      if (const std::string_view* bytes = cache.find(s.file, *key)) {
        bool decoded = false;
        try {
          decoded = decodeCachedList(*bytes, list);
        } catch (const std::exception&) {  // more than memory allows
        }
        if (decoded) {
          cache.keep(s.file, *key, *bytes);
          ++counts.fromCache;
          return;
        }
        list = {};  // an entry that does not decode is not trusted
      }
    try {
      list = loadDictionary<R>(path);
      if (key) ++counts.parsed;
      if (key && settled(*key)) {
        cache.add(s.file, *key, encodeCachedList(list));
      }
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  pub.store();
  if (own) own->store();
  if (report) *report = counts;
  return d;
}

bool Dictionaries::complete() const {
  bool all = true;
  forEachList(*this, [&](const auto&, const auto& list) { all = all && !list.empty(); });
  return all;
}

std::vector<RVersionRecord> Dictionaries::versions() const {
  std::vector<RVersionRecord> out;
  forEachList(*this, [&](const auto&, const auto& list) {
    out.push_back(list.version.value_or(RVersionRecord{}));
  });
  return out;
}

// ---- Lookups ------------------------------------------------------------------

namespace {

// The named field of the last record whose key equals the code; "" when none.
template <class R>
std::string lastName(const DictList<R>& list, std::string R::*key, std::string R::*name,
                     const std::string& code) {
  std::string out;
  for (const R& r : list.records)
    if (r.*key == code) out = r.*name;
  return out;
}

// The named field of the first record whose key equals the code; "" when none.
template <class R>
std::string firstName(const DictList<R>& list, std::string R::*key, std::string R::*name,
                      const std::string& code) {
  for (const R& r : list.records)
    if (r.*key == code) return r.*name;
  return {};
}

}  // namespace

std::string GetManageTrade(const Dictionaries& d, const std::string& code) {
  return lastName(d.ManageTradeList, &RManageTrade::ManageCode, &RManageTrade::ManageTradeName, code);
}
std::string GetGbTrade(const Dictionaries& d, const std::string& code) {
  return lastName(d.GbTradeList, &RGbTrade::GbTradeCode, &RGbTrade::GbTradeName, code);
}
std::string GetRegisterationType(const Dictionaries& d, const std::string& code) {
  return lastName(d.RegisterationTypeList, &RRegisterationType::RegTypeCode,
                  &RRegisterationType::RegTypeName, code);
}
std::string GetTaxpayerStatus(const Dictionaries& d, const std::string& code) {
  return lastName(d.TaxpayerStatusList, &RTaxpayerStatus::TaxpayerStatusCode,
                  &RTaxpayerStatus::TaxpayerStatusName, code);
}
std::string GetTaxpayerType(const Dictionaries& d, const std::string& code) {
  return lastName(d.TaxpayerTypeList, &RTaxpayerType::TaxpayerTypeCode,
                  &RTaxpayerType::TaxpayerTypeName, code);
}
std::string GetSocTaxpayerFlag(const Dictionaries& d, const std::string& code) {
  return lastName(d.SocTaxpayerFlagList, &RSocTaxpayerFlag::SocTaxpayerFlag,
                  &RSocTaxpayerFlag::SocTaxpayerName, code);
}
std::string GetPubBankInfoName(const Dictionaries& d, const std::string& code) {
  return lastName(d.PubBankInfoList, &RPubBankInfo::BankCode, &RPubBankInfo::BankName, code);
}
std::string GetPubBankTypeName(const Dictionaries& d, const std::string& code) {
  return lastName(d.PubBankTypeList, &RPubBankType::BankTypeCode, &RPubBankType::BankTypeName,
                  code);
}
std::string taxTypeName(const Dictionaries& d, const std::string& code) {
  return firstName(d.TaxTypeList, &RTaxType::TaxTypeCode, &RTaxType::TaxTypeName, code);
}
std::string taxItemName(const Dictionaries& d, const std::string& code) {
  return firstName(d.TaxItemList, &RTaxItem::TaxItemCode, &RTaxItem::TaxItemName, code);
}
std::string articleItemName(const Dictionaries& d, const std::string& code) {
  return firstName(d.ArticleItemList, &RArticleItem::ArticleItemCode,
                   &RArticleItem::ArticleItemName, code);
}

// ---- Selection lists ----------------------------------------------------------

std::vector<const RTaxItem*> listTaxItems(const Dictionaries& d, const std::string& materialType) {
  // Only the business and stamp tax returns choose tax items by their tax type.
  const std::string taxType =
      (materialType == "SB001" || materialType == "SB004") ? taxTypeOf(materialType) : "";
  std::set<std::string> excluded;
  for (const RLevyTaxZBFMap& m : d.LevyTaxZBFMapList.records) excluded.insert(m.TaxItemCode);
  std::vector<const RTaxItem*> out;
  for (const RTaxItem& t : d.TaxItemList.records)
    if (t.TaxTypeCode == taxType && !excluded.count(t.TaxItemCode)) out.push_back(&t);
  return out;
}

std::vector<const RArticleItem*> listArticleItems(const Dictionaries& d,
                                                  const std::string& materialType,
                                                  const std::string& taxItemCode) {
  std::vector<const RArticleItem*> out;
  const std::string fixed = fixedArticleItemOf(materialType);
  if (!fixed.empty()) {
    for (const RArticleItem& a : d.ArticleItemList.records)
      if (a.ArticleItemCode == fixed) out.push_back(&a);
    return out;
  }
  std::set<std::string> excluded;
  for (const RLevyTaxZBFMap& m : d.LevyTaxZBFMapList.records) excluded.insert(m.ArticleItemCode);
  const std::string taxType = taxTypeOf(materialType);
  for (const RArticleItem& a : d.ArticleItemList.records) {
    bool matches = taxItemCode.empty() ? a.TaxItemCode.starts_with(taxType)
                                       : a.TaxItemCode == taxItemCode;
    if (matches && !excluded.count(a.ArticleItemCode)) out.push_back(&a);
  }
  return out;
}

std::vector<const RDerateTaxItem*> listDerateTaxItems(const Dictionaries& d,
                                                      const std::string& materialType) {
  const std::string taxType = materialType == "SB005" ? "" : taxTypeOf(materialType);
  std::vector<const RDerateTaxItem*> out;
  for (const RDerateTaxItem& r : d.DerateTaxItemList.records)
    if (r.TaxTypeCode == taxType) out.push_back(&r);
  return out;
}

std::vector<const RTaxType*> listSocialFeeTypes(const Dictionaries& d) {
  std::set<std::string> authorised;
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records) authorised.insert(a.TaxTypeCode);
  std::vector<const RTaxType*> out;
  for (const RTaxType& t : d.TaxTypeList.records)
    if (t.FundTaxFlag == "4" && authorised.count(t.TaxTypeCode)) out.push_back(&t);
  return out;
}

std::vector<const RArticleItem*> listSocialArticleItems(const Dictionaries& d,
                                                        const std::string& taxTypeCode) {
  std::set<std::string> excluded;
  for (const RSocLevyTaxZBFMap& m : d.SocLevyTaxZBFMapList.records)
    excluded.insert(m.ArticleItemCode);
  std::vector<const RArticleItem*> out;
  for (const RArticleItem& a : d.ArticleItemList.records)
    if (a.TaxItemCode.starts_with(taxTypeCode) && !excluded.count(a.ArticleItemCode))
      out.push_back(&a);
  return out;
}

std::optional<std::string> getSocCode(const Dictionaries& d, const std::string& taxTypeCode) {
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records)
    if (a.TaxTypeCode == taxTypeCode) return a.SocCode;
  return std::nullopt;
}

std::optional<std::string> getArticleItemRatePercent(const Dictionaries& d,
                                                     const std::string& articleItemCode) {
  for (const RArticleItem& a : d.ArticleItemList.records)
    if (a.ArticleItemCode == articleItemCode)
      return isNumber(a.TaxRate) ? numberText(parseNumber(a.TaxRate) * 100) : std::string();
  return std::nullopt;
}

// ---- Rates --------------------------------------------------------------------

namespace {

// The bands of an article item: those keyed by its code or its first four characters.
bool bandApplies(const RTaxCalculateFormula& f, const std::string& articleItemCode) {
  return f.TaxItemCode == articleItemCode || f.TaxItemCode == articleItemCode.substr(0, 4);
}

bool bandedType(const std::string& calculateType) {
  return calculateType == "3" || calculateType == "5" || calculateType == "6";
}

// The amount a band compares under a banded calculate type.
mpq_class bandBase(const RTaxCalculateFormula& f, const std::string& calculateType,
                   const std::string& amountText, const std::string& divisorText) {
  const mpq_class amount = parseNumber(amountText);
  const mpq_class divisor = parseNumber(divisorText);
  if (calculateType == "3") return amount - parseNumber(f.LevyPoint);
  if (divisor == 0) throw Error("计算税率时除数不能为零");
  return calculateType == "5" ? mpq_class(amount / divisor) : mpq_class(amount / 12 / divisor);
}

std::optional<mpq_class> numberOf(const std::string& text) {
  if (!isNumber(text)) return std::nullopt;
  return parseNumber(text);
}

}  // namespace

// A band with its texts parsed once; a text that is not a number is kept as
// nothing and throws, naming the text, where a lookup needs it.
struct RateTable::Band {
  const RTaxCalculateFormula* formula;
  std::optional<mpq_class> start, end, levyPoint;
  std::optional<std::string> ratePercent;  // TaxRate x 100 as text
  explicit Band(const RTaxCalculateFormula& f)
      : formula(&f), start(numberOf(f.LevelStart)), end(numberOf(f.LevelEnd)),
        levyPoint(numberOf(f.LevyPoint)) {
    if (auto rate = numberOf(f.TaxRate)) ratePercent = numberText(*rate * 100);
  }
  const std::string& rateText() const {
    if (!ratePercent) parseNumber(formula->TaxRate);  // throws naming the text
    return *ratePercent;
  }
};

namespace {

// The amount and divisor of one lookup, parsed when the first band needs
// them, as each band compares them.
class LookupAmounts {
 public:
  LookupAmounts(const std::string& amount, const std::string& divisor)
      : amountText_(amount), divisorText_(divisor) {}
  const mpq_class& amount() {
    parse();
    return amount_;
  }
  const mpq_class& divisor() {
    parse();
    return divisor_;
  }

 private:
  void parse() {
    if (parsed_) return;
    amount_ = parseNumber(amountText_);
    divisor_ = parseNumber(divisorText_);
    parsed_ = true;
  }
  const std::string& amountText_;
  const std::string& divisorText_;
  bool parsed_ = false;
  mpq_class amount_, divisor_;
};

// Whether a band holds the amount under an article item's calculate type:
// "3" the amount less the levy point, "5" the amount / divisor, "6" the
// amount / 12 / divisor, within [start, end). Any other type matches no band,
// though its band's texts must still be numbers.
bool bandMatches(const RateTable::Band& b, const std::string& calculateType, LookupAmounts& in) {
  const mpq_class& amount = in.amount();
  const mpq_class& divisor = in.divisor();
  if (!b.start) parseNumber(b.formula->LevelStart);  // throws naming the text
  if (!b.end) parseNumber(b.formula->LevelEnd);
  mpq_class base;
  if (calculateType == "3") {
    if (!b.levyPoint) parseNumber(b.formula->LevyPoint);
    base = amount - *b.levyPoint;
  } else if (calculateType == "5" || calculateType == "6") {
    if (divisor == 0) throw Error("计算税率时除数不能为零");
    base = calculateType == "5" ? mpq_class(amount / divisor) : mpq_class(amount / 12 / divisor);
  } else {
    return false;
  }
  return *b.start <= base && base < *b.end;
}

// The rate lookup over articles and bands however they are found: `eachBand`
// calls its function with every band of the article item, in list order, until
// it returns true.
template <class EachArticle, class EachBand>
std::optional<std::string> taxRateOf(EachArticle&& eachArticle, EachBand&& eachBand,
                                     const std::string& amount, const std::string& divisor) {
  std::optional<std::string> rate;
  LookupAmounts in(amount, divisor);
  // Every article item with the code counts; the last one that gives a rate decides.
  eachArticle([&](const RArticleItem& a, const std::optional<std::string>& fixedPercent) {
    if (a.CalculateType == "1") {
      if (!fixedPercent) parseNumber(a.TaxRate);  // throws naming the text
      rate = *fixedPercent;
    } else if (a.CalculateType == "2") {
      rate = a.TaxRate;
    } else {
      // The last matching band gives the rate.
      eachBand([&](const RateTable::Band& b) {
        if (bandMatches(b, a.CalculateType, in)) rate = b.rateText();
        return false;
      });
    }
    return false;
  });
  return rate;
}

template <class EachArticle, class EachBand>
std::optional<std::string> quickDeductionOf(EachArticle&& eachArticle, EachBand&& eachBand,
                                            const std::string& amount,
                                            const std::string& divisor) {
  std::optional<std::string> out;
  LookupAmounts in(amount, divisor);
  // The first article item with the code decides, and its first matching band.
  eachArticle([&](const RArticleItem& a, const std::optional<std::string>&) {
    if (a.CalculateType == "1" || a.CalculateType == "2") {
      out = "0";
      return true;
    }
    eachBand([&](const RateTable::Band& b) {
      if (!bandMatches(b, a.CalculateType, in)) return false;
      out = b.formula->QuickDeduction;
      return true;
    });
    return true;
  });
  return out;
}

std::optional<std::string> percentOf(const std::string& fraction) {
  if (auto rate = numberOf(fraction)) return numberText(*rate * 100);
  return std::nullopt;
}

// Article items and bands straight from the lists, each band parsed as it is reached.
auto listedArticles(const Dictionaries& d, const std::string& code) {
  return [&d, &code](auto&& f) {
    for (const RArticleItem& a : d.ArticleItemList.records)
      if (a.ArticleItemCode == code && f(a, a.CalculateType == "1" ? percentOf(a.TaxRate)
                                                                   : std::optional<std::string>()))
        return;
  };
}
auto listedBands(const Dictionaries& d, const std::string& code) {
  return [&d, &code](auto&& f) {
    for (const RTaxCalculateFormula& band : d.TaxCalculateFormulaList.records)
      if (bandApplies(band, code) && f(RateTable::Band(band))) return;
  };
}

}  // namespace

std::optional<std::string> getTaxRate(const Dictionaries& d, const std::string& articleItemCode,
                                      const std::string& amount, const std::string& divisor) {
  return taxRateOf(listedArticles(d, articleItemCode), listedBands(d, articleItemCode), amount,
                   divisor);
}

std::optional<std::string> getQuickDeduction(const Dictionaries& d,
                                             const std::string& articleItemCode,
                                             const std::string& amount,
                                             const std::string& divisor) {
  return quickDeductionOf(listedArticles(d, articleItemCode), listedBands(d, articleItemCode),
                          amount, divisor);
}

// ---- The rate table: the same lookups over an index made once.

struct RateTable::Article {
  const RArticleItem* item;
  std::optional<std::string> fixedPercent;  // calculate type "1": TaxRate x 100
};

RateTable::RateTable(const Dictionaries& d) {
  articles_.reserve(d.ArticleItemList.records.size());
  for (const RArticleItem& a : d.ArticleItemList.records) {
    articles_.push_back({&a, a.CalculateType == "1" ? percentOf(a.TaxRate) : std::nullopt});
    articlesByCode_[a.ArticleItemCode].push_back(articles_.size() - 1);
  }
  bands_.reserve(d.TaxCalculateFormulaList.records.size());
  for (const RTaxCalculateFormula& f : d.TaxCalculateFormulaList.records) {
    bands_.emplace_back(f);
    bandsByKey_[f.TaxItemCode].push_back(bands_.size() - 1);
  }
}

RateTable::~RateTable() = default;
RateTable::RateTable(RateTable&&) noexcept = default;

const std::vector<size_t>* RateTable::positions(const std::unordered_map<std::string, std::vector<size_t>>& map,
                                                const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

template <class F>
void RateTable::eachArticle(const std::string& code, F&& f) const {
  if (const std::vector<size_t>* at = positions(articlesByCode_, code))
    for (size_t i : *at)
      if (f(*articles_[i].item, articles_[i].fixedPercent)) return;
}

// The bands keyed by the code and those keyed by its first four characters,
// merged back into list order.
template <class F>
void RateTable::eachBand(const std::string& code, F&& f) const {
  const std::vector<size_t>* whole = positions(bandsByKey_, code);
  const std::string prefix = code.substr(0, 4);
  const std::vector<size_t>* head = prefix == code ? nullptr : positions(bandsByKey_, prefix);
  size_t i = 0, j = 0;
  const size_t n = whole ? whole->size() : 0, m = head ? head->size() : 0;
  while (i < n || j < m) {
    const size_t next = j >= m || (i < n && (*whole)[i] < (*head)[j]) ? (*whole)[i++] : (*head)[j++];
    if (f(bands_[next])) return;
  }
}

std::optional<std::string> RateTable::taxRate(const std::string& articleItemCode,
                                              const std::string& amount,
                                              const std::string& divisor) const {
  return taxRateOf([&](auto&& f) { eachArticle(articleItemCode, f); },
                   [&](auto&& f) { eachBand(articleItemCode, f); }, amount, divisor);
}

std::optional<std::string> RateTable::quickDeduction(const std::string& articleItemCode,
                                                     const std::string& amount,
                                                     const std::string& divisor) const {
  return quickDeductionOf([&](auto&& f) { eachArticle(articleItemCode, f); },
                          [&](auto&& f) { eachBand(articleItemCode, f); }, amount, divisor);
}

bool isFixedAmount(const Dictionaries& d, const std::string& articleItemCode) {
  bool fixed = false;
  for (const RArticleItem& a : d.ArticleItemList.records)
    if (a.ArticleItemCode == articleItemCode) fixed = a.CalculateType == "2";
  return fixed;
}

bool belowFirstBand(const Dictionaries& d, const std::string& articleItemCode,
                    const std::string& amount, const std::string& divisor) {
  for (const RArticleItem& a : d.ArticleItemList.records) {
    if (a.ArticleItemCode != articleItemCode) continue;
    if (!bandedType(a.CalculateType)) return false;
    bool banded = false;
    for (const RTaxCalculateFormula& f : d.TaxCalculateFormulaList.records) {
      if (!bandApplies(f, articleItemCode)) continue;
      if (bandBase(f, a.CalculateType, amount, divisor) >= parseNumber(f.LevelStart)) return false;
      banded = true;
    }
    return banded;
  }
  return false;
}

}  // namespace quill
