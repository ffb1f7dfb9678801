#pragma once
// The per-user document index xml/<user id>/INFO.xml: one entry per stored
// material under its data class and material type. Every operation loads the
// file, works on it and, where it changes something, writes it back whole and
// atomically. Nothing is cached between operations.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/dates.h"

namespace quill {

// One index entry; every field holds the text of the element of that name.
struct RSimpleInfo {
  std::string MaterialId;
  std::string DataClassCode;
  std::string MaterialTypeCode;
  std::string MaterialTypeName;
  std::string FileName;
  std::string TaxTermBegin;
  std::string TaxTermEnd;
  std::string TaxFinal;
  std::string TaxStutasCode;
  std::string TaxStutasName;
  std::string UserId;
  std::string BankCode;
  std::string BankAccount;
  std::string DeclareDate;
  std::string OccurTime;
  std::string Version;

  friend bool operator==(const RSimpleInfo&, const RSimpleInfo&) = default;
};

using InfoList = std::vector<RSimpleInfo>;

// Data classes.
inline constexpr const char* kClassReturns = "01";
inline constexpr const char* kClassStatements = "02";
inline constexpr const char* kClassPersonalTax = "03";
inline constexpr const char* kClassInsurance = "04";

// Tax status codes and the names stored beside them.
struct TaxStatus {
  const char* code;
  const char* name;
};
inline constexpr TaxStatus kStatusNotEntered{"0", "未录入"};
inline constexpr TaxStatus kStatusEntered{"1", "已录入"};
inline constexpr TaxStatus kStatusEnteredNotUploaded{"1", "已录入未上传"};
inline constexpr TaxStatus kStatusUploaded{"2", "已上传"};
inline constexpr TaxStatus kStatusChangedAfterUpload{"3", "上传过已修改"};
inline constexpr TaxStatus kStatusPendingLevy{"4", "待征"};
inline constexpr TaxStatus kStatusPendingRemittance{"5", "待解"};
inline constexpr TaxStatus kStatusInTransit{"6", "在途"};
inline constexpr TaxStatus kStatusBooked{"7", "入库"};

struct Period;
struct Session;

// What identifies a material saved by this client in the index.
struct SavedMaterial {
  std::string materialId, dataClass, typeCode, typeName;
  const Period& period;
  std::string taxFinal;
  TaxStatus status = kStatusEntered;
};
// Its index record: the material, its period and total payable, its state,
// today as its declare date, the user and the bank of the first bank record.
RSimpleInfo savedIndexEntry(const SavedMaterial& m, const Session& session, const Date& today);
inline constexpr TaxStatus kStatusNilReturn{"8", "零申报"};

// A material type of the initial index: its data class, code and name.
struct IndexMaterialType {
  const char* dataClass;
  const char* code;
  const char* name;
};
// The seventeen material types a new index holds, in their order.
const std::vector<IndexMaterialType>& initialMaterialTypes();

// Path of a user's index, "xml/<user id>/INFO.xml"; checks the user id.
std::string indexPath(const std::string& userId);

// Writes the initial index of a new user into xml/<user id>/INFO.xml. An index
// that is already there is kept as it is. Returns true when the index exists
// afterwards.
bool createUserIndex(const std::string& userId);

// Result of registering a save in the index.
struct IndexSave {
  std::string fileName;  // the file to write the material to, inside the user folder
  std::string version;   // the material's new version number
};

// Writes a material's content given its file name (inside the user folder) and
// version; it must replace the file atomically.
using MaterialWriter = std::function<void(const std::string& path, const std::string& version)>;

// Registers a material being saved. A new material (its MaterialId is not in
// the index) gets an entry with version "1" and the next file name of its
// type; an existing one keeps its file name and gets the version in its file
// plus one, with DeclareDate and TaxFinal updated (statements: DeclareDate
// and their state, never TaxFinal). When `writer` is given it writes the
// material before the index is saved, so a failed write leaves the index as it
// was; a save that ends after the write leaves the new file under the old
// entry (or none), which repairIndex mends.
IndexSave addOrReplaceIndexEntry(const RSimpleInfo& info, const MaterialWriter& writer = {});

// Stores a batch of one user's materials received from the server or an
// import, reading and saving the index once. With `replace` and an entry of
// the same MaterialId, that entry's file name is kept and the entry is
// replaced by the received values; otherwise a new entry gets the type code,
// the period's first day as "yyyymmdd" and the next sequence number. Each
// `writer` writes its material (atomically) before its entry changes. When a
// material fails, the index is saved with the materials stored before it and
// the failure is rethrown. Returns the file names.
struct ReceivedEntry {
  RSimpleInfo info;
  bool replace = false;
  MaterialWriter writer;
};
std::vector<std::string> storeReceivedEntries(const std::string& userId,
                                              const std::vector<ReceivedEntry>& entries);

// What a material file says about itself, for repairing its index entry.
struct MaterialFacts {
  std::string MaterialId;
  std::string DataClassCode;
  std::string MaterialTypeCode;
  std::string Version;  // the file's own version
  std::string TaxTermBegin;
  std::string TaxTermEnd;
  std::string TaxFinal;
  bool hasTaxFinal = false;  // the file states the amount the index shows
  std::string BankCode;
  std::string BankAccount;
  std::string DeclareDate;  // the day the file was written
};
// Reads a file's facts; nothing when the file is not a material. Throws
// quill::Error when the file cannot be read.
using MaterialFactsReader = std::function<std::optional<MaterialFacts>(const std::string& path)>;

// What a repair of the index did.
struct IndexRepair {
  int entriesUpdated = 0;               // entries that took their file's version and amount
  int orphansIndexed = 0;               // material files that had no entry and got one
  std::vector<std::string> movedAside;  // material files that could not be indexed, renamed
                                        // to "<name>.unindexed"
};

// Makes a user's index agree with the material files after a save that was cut
// short between writing a material and saving the index (the save writes the
// material first). An entry whose file was written after the index and holds
// another version takes what the save would have set: the file's version, the
// day it was written as DeclareDate and, but for statements, its amount as
// TaxFinal; a material file
// whose id no entry has is indexed as entered, or moved aside when it cannot
// be. Saves the index only when something changed; does nothing without an index.
// When files newer than the index were read and nothing changed (a folder
// restored or copied), the index's time is moved to when the check began, its
// content untouched, so those files are not read again at the next opening.
// With `temporaryFilesRemoved`, the same pass over the folder also removes the
// temporary files killed writes left there and counts them.
IndexRepair repairIndex(const std::string& userId, const MaterialFactsReader& read,
                        size_t* temporaryFilesRemoved = nullptr);

// Records the server's processing state of a material: TaxStutasCode,
// TaxStutasName, DeclareDate and OccurTime. Returns true when the entry was found.
bool setMaterialState(const RSimpleInfo& info);

// Deletes a material's file and removes its entry. A missing file does not stop
// the removal. Returns true when an entry was removed.
bool deleteMaterial(const RSimpleInfo& info);

// Entries of one data class whose DeclareDate lies in [from, to] (text
// comparison of "yyyy-mm-dd"), in document order.
InfoList listByDeclareDate(const std::string& from, const std::string& to,
                           const std::string& userId, const std::string& dataClass);

// The fields of an index entry, as bits, for a scan that needs only some.
enum IndexField : unsigned {
  kIndexMaterialId = 1u << 0,
  kIndexDataClassCode = 1u << 1,
  kIndexMaterialTypeCode = 1u << 2,
  kIndexMaterialTypeName = 1u << 3,
  // The child elements, in their stored order.
  kIndexFileName = 1u << 4,
  kIndexTaxTermBegin = 1u << 5,
  kIndexTaxTermEnd = 1u << 6,
  kIndexTaxFinal = 1u << 7,
  kIndexTaxStutasCode = 1u << 8,
  kIndexTaxStutasName = 1u << 9,
  kIndexUserId = 1u << 10,
  kIndexBankCode = 1u << 11,
  kIndexBankAccount = 1u << 12,
  kIndexDeclareDate = 1u << 13,
  kIndexOccurTime = 1u << 14,
  kIndexVersion = 1u << 15,
  kIndexAllFields = (1u << 16) - 1,
};
// Streams the entries of one data class (every class when it is empty) in
// document order, filling only the fields asked for; the others are empty.
// The entry handed to `visit` is reused for the next one: copy what is kept.
void scanIndex(const std::string& userId, const std::string& dataClass, unsigned fields,
               const std::function<void(const RSimpleInfo&)>& visit);

// Entries of one data class (every class when it is empty) filtered by each
// non-empty argument: material type, date range (applied when `from` is not
// empty), tax status.
InfoList searchIndex(const std::string& userId, const std::string& dataClass,
                     const std::string& from, const std::string& statusCode,
                     const std::string& typeCode, const std::string& to);

// Month lists: entries whose DeclareDate lies in the calendar month of `date`.
struct SplitList {
  InfoList entered;  // tax status "1"
  InfoList others;   // every other state (uploaded, or as the server answered)
};
SplitList taxTableListGet(const Date& date, const std::string& userId);
InfoList taxTableListGetNotUploaded(const Date& date, const std::string& userId);
// Three slots, CW001, CW002 and CW003: the last entry of that type in the month.
std::array<std::optional<RSimpleInfo>, 3> financeInfoListGet(const Date& date,
                                                             const std::string& userId);
InfoList personalTaxDetailListGet(const Date& date, const std::string& userId);
SplitList insuranceListGet(const Date& date, const std::string& userId);
InfoList insuranceListGetNotUploaded(const Date& date, const std::string& userId);

}  // namespace quill
