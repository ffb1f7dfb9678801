#pragma once
// Material files: one writer and one reader for every material type, driven by
// a layout per type. A file holds the versions it was made under, a summary
// for the server (Abstract) and the form's content (UploadDataContent).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/dictionaries.h"
#include "store/doc_index.h"

namespace quill {

// The field names of one record type, e.g. RSB001Main or RSB001Detail_1.
struct RecordLayout {
  std::string name;
  std::vector<std::string> fields;
  // Fields carried by the record for the summary only: never written to the
  // content; read back from `readFrom` (elements an older file may hold).
  struct Extra {
    std::string field;
    std::string readFrom;
  };
  std::vector<Extra> extras;

  size_t size() const { return fields.size() + extras.size(); }
  // Position of a field or extra; throws quill::Error for an unknown name.
  size_t indexOf(std::string_view field) const;
};

// A record of text fields named by its layout.
class Record {
 public:
  explicit Record(const RecordLayout& layout);
  const RecordLayout& layout() const { return *layout_; }
  std::string& operator[](std::string_view field);
  const std::string& operator[](std::string_view field) const;
  // Fields by position: the layout's fields, then its extras.
  std::string& at(size_t i) { return values_.at(i); }
  const std::string& at(size_t i) const { return values_.at(i); }
  const std::vector<std::string>& values() const { return values_; }
  friend bool operator==(const Record& a, const Record& b) {
    return a.layout_ == b.layout_ && a.values_ == b.values_;
  }

 private:
  const RecordLayout* layout_;
  std::vector<std::string> values_;
};

using Rows = std::vector<Record>;

// One block of content: UploadDataContent of most types, one Table of SB016.
struct TableContent {
  std::optional<Record> main;  // absent for blocks without a main element
  std::vector<Rows> details;   // one list per detail table, in table order
  friend bool operator==(const TableContent&, const TableContent&) = default;
};

// A material's content: one block, or eleven for SB016.
struct MaterialContent {
  std::vector<TableContent> tables;
  friend bool operator==(const MaterialContent&, const MaterialContent&) = default;
};

// The layout of a block and of a whole material type.
struct DetailLayout {
  std::string element;        // DetailTable_1, DetailTable
  const RecordLayout* row;    // the record of its Detail elements
};
struct BlockLayout {
  std::string attribute;      // SB016: the Table attribute ("1".."11"); empty otherwise
  const RecordLayout* main;   // nullptr when the block has no main element
  std::string mainElement;    // MainTable or Remark
  bool mainIsText = false;    // the main element is one text (Remark) rather than a parent
  std::vector<DetailLayout> details;
};
enum class AbstractKind { TaxLines, FlatTaxPay, FlatTaxFinal };
struct MaterialLayout {
  std::string code;       // root element and material type code
  std::string dataClass;  // "01".."04"
  AbstractKind abstract;
  std::vector<BlockLayout> blocks;
};

// The layout of a material type (SB013 has SB009's), or nullptr when the data
// class and type have no writer.
const MaterialLayout* materialLayout(const std::string& dataClass, const std::string& typeCode);
// Every material type's layout.
std::vector<const MaterialLayout*> materialLayouts();
// An empty content shaped for a type: main records present, detail lists empty.
MaterialContent emptyContent(const MaterialLayout& layout);
// A record layout by its name (RSB001Main, RCW002Detail, RSB016_Table4_Detail_1...).
const RecordLayout& recordLayout(std::string_view name);

// Saves a material: registers it in the index (new file name or re-save), then
// writes the file atomically with the dictionaries' versions, the summary and
// the content. Returns the file name; nullopt for a data class and type that
// have no writer (nothing is done). Throws quill::Error when the content does
// not fit the layout, the dictionaries are incomplete, or a file fails. A
// failure before the material file is renamed into place leaves the index and
// the files as they were; one after it (the index could not be saved, or the
// process was killed) leaves the new file under the old entry, or without one,
// until recoverUserFolder repairs the index from the file.
std::optional<std::string> saveMaterial(const MaterialContent& content, const RSimpleInfo& entry,
                                        const Dictionaries& dictionaries);

// What a material file says about itself near its top (version, summary);
// nothing when its root is no material type. Throws quill::Error when the file
// cannot be read or is malformed. A return's amount is the total of its lines.
std::optional<MaterialFacts> readMaterialFacts(const std::string& path);

// Opening a user folder: removes the temporary files killed saves left behind
// and repairs the index from the material files (see repairIndex).
struct FolderRecovery {
  size_t temporaryFilesRemoved = 0;
  IndexRepair index;
};
FolderRecovery recoverUserFolder(const std::string& userId);

// Reads a material's content back; nullopt for a data class and type that have
// no reader. Missing elements read as empty fields. Throws quill::Error naming
// the file when it is missing, malformed or not a material of that type.
std::optional<MaterialContent> readMaterial(const std::string& fileName, const std::string& userId,
                                            const std::string& dataClass,
                                            const std::string& typeCode);

}  // namespace quill
