#pragma once
// The rules of the declaration lists apart from their windows: the return
// kinds the chooser offers, which kinds open from which list, the rows of the
// input list and of the online declaration list, and their link cells.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "store/doc_index.h"
#include "store/materials.h"

namespace quill {

struct ChooserKind {
  int kind;
  const char* text;
};
// The twelve kinds offered for new entry, in the chooser's order.
const std::vector<ChooserKind>& chooserKinds();

// Kinds that may be reopened for editing from the entered grid, and kinds
// that may be viewed from the declared grid.
bool reopenableKind(int kind);
bool viewableKind(int kind);

// A link cell: one centred paragraph wrapping one anchor.
std::string linkCell(const std::string& href, const std::string& text);
// The anchor of a link cell; false for a cell that holds none.
bool parseLinkCell(const std::string& cell, std::string& href, std::string& text);

// One row of a list grid: 7 cells, the row number first.
using ListRow = std::array<std::string, 7>;

// The input list of the current month: entered returns (status "1") with
// their reopen and delete links, and the declared ones with their view link.
struct InputListRows {
  std::vector<ListRow> entered;
  std::vector<ListRow> declared;
};
InputListRows inputListRows(const Date& today, const std::string& userId);
// The same for the social insurance returns: the entered rows leave the date
// cell empty (the grid hides it), the declared ones the upload date.
InputListRows insuranceInputListRows(const Date& today, const std::string& userId);

// The online declaration list: the returns of the month not yet uploaded.
// Cells: check box (empty), 资料名称, 实纳税额, 所属期, MaterialId, FileName,
// MaterialTypeCode.
std::vector<ListRow> declareListRows(const Date& today, const std::string& userId);
// The same for the social insurance returns (所属期 "yyyy年mm月" of the period's start).
std::vector<ListRow> insuranceDeclareListRows(const Date& today, const std::string& userId);
// The upload entries of the ticked rows, in row order.
InfoList uploadEntries(const std::vector<ListRow>& rows, const std::vector<bool>& ticked,
                       const std::string& dataClass = kClassReturns);

// A stored return opened from a list row: its type, identity and content.
struct ListedReturn {
  std::string typeCode;
  std::string materialId;
  std::string fileName;
  MaterialContent content;
};
// Reads the return of an input-list row (entered or declared grid) for its
// form; nullopt when its kind does not open from that list (reopening needs a
// reopenable kind, viewing a viewable one). Throws quill::Error naming the
// file when it cannot be read.
std::optional<ListedReturn> openListedReturn(const ListRow& row, const std::string& fileName,
                                             const std::string& userId, bool viewing,
                                             const std::string& dataClass = kClassReturns);
// Deletes the entered return of an input-list row (its file and index entry).
void deleteListedReturn(const ListRow& row, const std::string& typeCode, const std::string& userId,
                        const std::string& dataClass = kClassReturns);

// What sets one input list apart from another: its texts, grid headings and
// widths (a width of 0 hides the column), data class and rows.
struct InputListKind {
  const char* objectName;
  const char* caption;     // caption and title
  const char* newButton;   // the button that opens the chooser
  const char* dataClass;
  std::array<const char*, 7> enteredHeadings;
  std::array<int, 7> enteredWidths;
  std::array<const char*, 7> declaredHeadings;
  std::array<int, 7> declaredWidths;
  InputListRows (*rows)(const Date& today, const std::string& userId);
};
const InputListKind& returnInputList();
const InputListKind& insuranceInputList();

// The same for the upload lists.
struct DeclareListKind {
  const char* objectName;
  const char* caption;
  const char* title;
  const char* dataClass;
  std::array<const char*, 7> headings;
  std::vector<ListRow> (*rows)(const Date& today, const std::string& userId);
};
const DeclareListKind& returnDeclareList();
const DeclareListKind& insuranceDeclareList();

// Height of a list grid of `rows` rows (heading and footer included).
int listGridHeight(int rows, int rowHeight);

// Column numbers of the input list grids.
namespace input_list {
enum Column { kNumber, kName, kTaxFinal, kDateOrStatus, kActionOrDate, kMaterialId, kTypeCode };
}

}  // namespace quill
