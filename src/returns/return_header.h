#pragma once
// The header bases of the periodic returns: the monthly one (TGeneral2Form2)
// and the half-yearly one (TGeneral3Form3). Their taxpayer header, their
// declaration block, the default period, the period check and the main record.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/session.h"
#include "store/material_types.h"
#include "store/materials.h"

namespace quill {

enum class HeaderKind { Monthly, HalfYearly };

// The taxpayer values shown in the header grid.
struct HeaderValues {
  std::string TaxRegCode;
  std::string TaxpayerName;
  std::string TaxpayerId;
  std::string BankAccount;
};

// 3 x 6 texts of a header or declaration grid (the fourth row is never shown).
using HeaderCells = std::array<std::array<std::string, 6>, 3>;

struct CellSpan {
  int row;
  int column;
  int columnSpan;
};

// From the session: the logged-in taxpayer code, the first taxpayer record's
// name and registration number, the first bank record's account.
HeaderValues defaultHeaderValues(const Session& session);
// Previous month (monthly) or current half year (half-yearly).
Period defaultPeriod(HeaderKind kind, const Date& today);

// The header grid: bold labels, values and the fixed texts; and its merged cells.
HeaderCells headerCells(HeaderKind kind, const HeaderValues& values);
std::vector<CellSpan> headerSpans(HeaderKind kind);
// Which header cells are labels (shown bold, centred).
bool isHeaderLabel(HeaderKind kind, int row, int column);

// The declaration grid with its labels and empty entries; its column widths;
// which cells the operator may edit; at most this many characters per cell.
HeaderCells declarationCells();
std::array<int, 6> declarationWidths(HeaderKind kind);
bool declarationEditable(int row, int column);
inline constexpr int kDeclarationMaxLength = 20;

// The period check before a save: nullopt when the period may be saved,
// otherwise the message ("税款所属期范围不对！", "税款所属期必须在本年内！").
std::optional<std::string> checkPeriod(HeaderKind kind, const Period& period, const Date& today);

// The main record: RSB001Main (monthly) or RSB009Main (half-yearly).
const RecordLayout& mainRecordLayout(HeaderKind kind);
Record mainRecord(HeaderKind kind, const Period& period, const HeaderValues& values,
                  const HeaderCells& declaration, const Date& today);
// Restores the period, the header values and the declaration entries from a
// stored main record (of any record type holding those fields). Throws
// quill::Error when its period is not a date.
void restoreHeader(const Record& main, Period& period, HeaderValues& values,
                   HeaderCells& declaration);

// ---- A header of a return's own, for the returns that use no header base.
// Its blocks are tables of cells; the value cells name the main-record field
// they are stored in, so saving and restoring need no code of the return's.

// The texts of a block, row by row.
using BlockCells = std::vector<std::vector<std::string>>;

struct BlockField {
  int row;
  int column;
  std::string field;  // main-record field
};

struct OwnBlock {
  std::vector<int> widths;
  BlockCells labels;              // the fixed texts; one vector per row
  std::vector<CellSpan> spans;
  std::vector<BlockField> fields;  // the value cells
  int rows() const { return static_cast<int>(labels.size()); }
  // Whether (row, column) is a value cell.
  bool isField(int row, int column) const;
};

struct OwnHeader {
  std::string title;      // empty: the caption
  std::string unitText = "金额单位：元";
  int blockWidth = 712;   // the width of the blocks and grids
  bool registrationEdit = false;  // "纳税人识别号：" with the taxpayer code (TaxRegCode)
  bool fillDate = false;          // "填表日期：": the DeclareDate, today when opened
  bool bankAccountAtSave = false;  // BankAccount: the first bank record's when saved
  OwnBlock header;        // never editable
  OwnBlock declaration;   // its value cells are typed, up to kDeclarationMaxLength
  // The header's values by field, from the session's dictionaries.
  std::function<std::map<std::string, std::string>(const Session&)> values;
};

// The current month: the period a return with a header of its own proposes.
Period ownDefaultPeriod(const Date& today);
// A block's labels with the values of its fields filled in.
BlockCells ownBlockCells(const OwnBlock& block, const std::map<std::string, std::string>& values);
// Writes a block's value cells into a main record (fields it lacks are skipped)
// and reads them back into a block (labels and stored values).
void fillFromBlock(Record& main, const OwnBlock& block, const BlockCells& cells);
BlockCells blockFromRecord(const OwnBlock& block, const Record& main);

}  // namespace quill
