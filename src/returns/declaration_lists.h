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

// The online declaration list: the returns of the month not yet uploaded.
// Cells: check box (empty), 资料名称, 实纳税额, 所属期, MaterialId, FileName,
// MaterialTypeCode.
std::vector<ListRow> declareListRows(const Date& today, const std::string& userId);
// The upload entries of the ticked rows, in row order.
InfoList uploadEntries(const std::vector<ListRow>& rows, const std::vector<bool>& ticked);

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
                                             const std::string& userId, bool viewing);
// Deletes the entered return of an input-list row (its file and index entry).
void deleteListedReturn(const ListRow& row, const std::string& typeCode, const std::string& userId);

// Height of a list grid of `rows` rows (heading and footer included).
int listGridHeight(int rows, int rowHeight);

// Column numbers of the input list grids.
namespace input_list {
enum Column { kNumber, kName, kTaxFinal, kDateOrStatus, kActionOrDate, kMaterialId, kTypeCode };
}

}  // namespace quill
