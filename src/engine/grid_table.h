#pragma once
// The grid-form engine's logic: a return form is declared by tables (its
// grids' columns, pick sources, recalculation, validation rules and record
// mapping) and these operations do the rest, without a window.
//
// Two shapes of grid are declared the same way:
// - a free-row grid: data rows the operator adds and removes, a footer row
//   with sums, one column table;
// - a fixed-line sheet: labelled lines with line numbers, each line saying
//   which of its cells are entered, computed or picked, and formulas over
//   line numbers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "store/dictionaries.h"
#include "store/materials.h"

namespace quill {

// What a column holds and how it is edited.
enum class CellKind {
  Pick,    // a code chosen from a choose-only list
  Entry,   // typed by the operator
  Calc,    // computed or copied, never edited
  Number,  // the row number, renumbered after a row is added or deleted
};

// What the footer row shows under a column.
enum class FooterKind { Empty, Total /* "合计" */, Dash /* "——" */, Sum, Label /* footerText */ };

// One entry of a pick list: the code shown and stored, the name for the status bar.
struct PickEntry {
  std::string code;
  std::string name;
};

class RowRef;
struct ColumnDefinition;

// What a pick source may look at: the dictionaries, the form's material type,
// the row being edited and the column's declaration.
struct PickRequest {
  const Dictionaries& dictionaries;
  const std::string& materialType;
  const RowRef& row;
  const ColumnDefinition& column;
};
// A pick source: the codes a pick cell offers (after the blank entry), asked
// for each time its list opens. A new source is a new function.
using PickSource = std::vector<PickEntry> (*)(const PickRequest&);

// A column's record field is its own position unless it says otherwise.
inline constexpr int kSameField = -2;
inline constexpr int kNotStored = -1;

struct ColumnDefinition {
  int id = -1;                 // the grid's column enum value; tables are checked against it
  std::string heading = {};    // "\n" breaks a heading into lines
  int width = 80;
  CellKind kind = CellKind::Entry;
  bool amount = false;         // shown with "%.2f"; money is stored as shown
  // An amount-shaped quantity, area, share or rate ("%.2f" when `amount`):
  // kept as typed, never rewritten to two decimals.
  bool measure = false;
  bool rate = false;           // shown in percent, stored as a fraction
  bool date = false;           // "yyyy-mm-dd", edited with a date editor
  bool hidden = false;         // kept in the row, not shown
  FooterKind footer = FooterKind::Dash;
  bool footerCentred = false;
  std::string footerText = {}; // FooterKind::Label
  PickSource pick = nullptr;   // CellKind::Pick: where its codes come from
  int pickKey = -1;            // the row's cell the source reads (a scope's tax item)
  int copyTo = -1;             // a code picked here is also written there
  int nameTo = -1;             // the picked code's name is written there
  int dependsOn = -1;          // its list needs this cell of the row first...
  std::string dependsText = {};  // ...and says so with this hint when it is blank
  int field = kSameField;      // record field, kNotStored for none
  std::string pickInitial = {};  // the entry a pick list of a blank cell opens on
  std::string inputMask = {};    // the editor's input mask ("0000": four digits)
};

// A group heading over several columns: the first of two heading rows.
struct HeadingGroup {
  int column;
  int span;
  std::string text;
  bool bothRows = false;  // of two heading rows: covers both, over its columns' own headings
};

// Cells merged from a line's cell down over `rows` lines and right over `columns`.
struct LineArea {
  int column;
  int rows;
  int columns = 1;
};

// One line of a fixed-line sheet.
struct LineDefinition {
  int number = 0;                  // the line number formulas and rules speak of; 0 for none
  std::vector<std::string> texts = {};  // fixed texts by column: labels, the line number
  std::vector<int> entered = {};        // columns the operator types into
  std::vector<int> computed = {};       // columns shown as computed amounts
  std::vector<int> plain = {};          // cells shown as text, not as amounts
  std::vector<int> centred = {};        // columns shown centred on this line
  std::vector<std::pair<int, int>> spans = {};  // (column, span) merged on this line
  std::vector<LineArea> areas = {};     // merged over this line and the lines below it
  PickSource pick = nullptr;       // a pick list in pickColumn of this line
  int pickColumn = -1;
  int height = 1;                  // in row heights
  std::vector<int> dates = {};          // entered columns edited with a date editor
  std::vector<int> measures = {};       // entered numbers kept as typed: rates, shares
};

class GridData;

// A row being recomputed or checked: reads and writes cells by column.
// Exact arithmetic on cells is in engine/row_math.h.
class RowRef {
 public:
  RowRef(GridData& grid, int row) : grid_(grid), row_(row) {}
  const std::string& text(int column) const;
  void set(int column, std::string text);
  bool blank(int column) const;  // empty or only blanks
  bool isNumber(int column) const;
  int row() const { return row_; }
  GridData& grid() const { return grid_; }

 private:
  GridData& grid_;
  int row_;
};

// What a recalculation and a pick list may look up; the clock gives a date
// editor its today.
struct RecalcContext {
  const Dictionaries& dictionaries;
  std::string materialType;
  const Clock* clock = nullptr;
  // The rate lookups over the same dictionaries, indexed once, where many
  // rows are recomputed together; nullptr: looked up in the lists.
  const RateTable* rates = nullptr;
};

// A validation rule: passes or fails for one row, with its message text.
struct RowRule {
  std::function<bool(const RowRef&)> passes;
  std::string text;
  std::string prefix;  // empty: the grid's prefix
};

// Enter in this cell jumps there instead of moving right.
struct CellJump {
  int row, column, toRow, toColumn;
};

// What a new period takes over from the newest earlier material of its kind
// (engine/carry.h): the codes and picks and the amounts that describe what
// the taxpayer holds. Everything else starts blank and is recomputed.
struct CarryDefinition {
  std::vector<int> columns = {};                // free-row grids: the columns that carry
  std::vector<std::pair<int, int>> cells = {};  // sheets: (line number, column) cells that carry
  // Sheets: (earlier column, column): every entered cell of the column takes
  // the earlier material's figure of its line in the other column (a
  // year-end figure becoming the next year's opening one).
  std::vector<std::pair<int, int>> shifted = {};
  // Carried date columns that held the earlier period's first or last day
  // take the new period's; any other date starts blank.
  std::vector<int> periodDates = {};
  // (article item column, rate column): a rate that does not depend on the
  // amount is shown from today's dictionaries before the amount is typed.
  std::vector<std::pair<int, int>> flatRates = {};

  bool any() const { return !columns.empty() || !cells.empty() || !shifted.empty(); }
};

struct GridDefinition {
  std::string name;                // objectName of the grid in the form
  std::vector<ColumnDefinition> columns;
  // Headings: one row, or two with the groups in the top row (a column under
  // no group spans both); in one row a group merges its columns' headings.
  int headingRows = 1;
  int headingHeight = 42;          // of all heading rows together
  std::vector<HeadingGroup> headingGroups;
  int initialRows = 3;             // data rows of a new form
  int visibleRows = 5;             // rows (heading + data + footer) before it scrolls
  int maxCellLength = 0;           // 0: no limit
  int enterAppendColumn = -1;      // Enter here in the last row appends a row; -1: the last shown column
  int pickAppendColumn = -1;       // a pick here in the last row appends a row; -1: the same
  // Enter in this column of the last data row looks for an earlier row with
  // the same text (see GridData::resolveDuplicate); -1: none.
  int uniqueColumn = -1;
  std::string rowPrefix = "第";    // before the row number of a message
  const RecordLayout* record = nullptr;  // the detail record of a row
  int recordOffset = 0;            // record field of column 0 (columns follow in order)
  // Recomputes a row after an edit, in the form's fixed order. A sheet's
  // recalculation recomputes its lines through row.grid().
  std::function<void(RowRef&, const RecalcContext&)> recalc;
  std::vector<RowRule> rules;
  // The form's own emptiness test; by default a row is empty when every cell
  // but the row number is blank.
  std::function<bool(const RowRef&)> rowIsEmpty;
  // Record-only fields: filled when a row becomes a record, read back on restore.
  std::function<void(const RowRef&, Record&)> fillRecord;
  std::function<void(RowRef&, const Record&)> restoreRecord;
  // Fixed-line sheets: the lines (no rows are added or removed), the Enter jumps.
  std::vector<LineDefinition> lines;
  std::vector<CellJump> enterJumps;
  // A sheet's lines shown before it scrolls, in pixels (0: every line), and
  // whether an empty footer row stays below them; long labels wrap.
  int sheetHeight = 0;
  bool sheetFooter = false;
  bool wordWrap = false;
  // A sheet's records and their restore, when it stores lines its own way.
  std::function<Rows(const GridData&)> toRecords;
  std::function<void(GridData&, const Rows&)> fromRecords;
  // What a new period carries over from the earlier material it starts from.
  CarryDefinition carry;

  bool isSheet() const { return !lines.empty(); }
  bool hasFooter() const;
  // The row of a sheet's line number; -1 when it has none.
  int lineRow(int number) const;
};

// Checks that a column table lists every column of its enum once, in enum
// order; throws quill::Error naming the grid otherwise. Returns the table.
std::vector<ColumnDefinition> columnTable(const std::string& grid, int count,
                                          std::vector<ColumnDefinition> columns);

// The cells of one grid: data rows (or a sheet's lines) and the footer. The
// sums of the summed columns are kept up to date cell by cell, so an edit
// costs the same whatever the number of rows.
class GridData {
 public:
  explicit GridData(const GridDefinition& def);
  ~GridData();
  GridData(GridData&&) noexcept;
  GridData& operator=(GridData&&) noexcept;
  const GridDefinition& definition() const { return *def_; }

  int rowCount() const { return static_cast<int>(rows_.size()); }
  const std::string& cell(int row, int column) const { return rows_.at(row).at(column); }
  void setCell(int row, int column, std::string text);
  const std::vector<std::string>& footer() const { return footer_; }

  // What a cell is: whether the operator may edit it, whether it shows an
  // amount, its pick source (nullptr for none), whether it is centred.
  bool editable(int row, int column) const;
  bool amountCell(int row, int column) const;
  // Whether a cell holds money, stored as it is shown ("0.00"): an amount
  // cell that is not a measure.
  bool moneyCell(int row, int column) const;
  PickSource pickSource(int row, int column) const;
  bool centred(int row, int column) const;
  // Whether a cell is edited with a date editor ("yyyy-mm-dd").
  bool dateCell(int row, int column) const;

  bool rowIsEmpty(int row) const;
  void appendRow();
  // Removes a data row; the only data row is kept, and a sheet keeps its
  // lines. Returns whether it was removed.
  bool deleteRow(int row);
  void setRowCount(int rows);

  // The definition's unique column of a row: the first other row holding the
  // same text (-1 when none, or when the cell is blank), and whether nothing
  // else of the row was entered (so removing the row loses nothing).
  struct Duplicate {
    int otherRow = -1;
    bool onlyKey = false;
  };
  Duplicate duplicateOf(int row) const;

  // The operator's edit of a cell: stores the text as entryText gives it,
  // then for a pick its copy and its name, then recomputes the row.
  void edit(int row, int column, std::string text, const RecalcContext& context);
  // What an edit of a cell stores: a plain decimal typed into a money cell
  // as the form shows it ("0.00", halves away from zero); any other number
  // of an entry cell without its outer blanks; everything else as typed (a
  // "1e3" or "1,000.00" stays, and the row's rule refuses it).
  std::string entryText(int row, int column, std::string text) const;
  // Rewrites every entry cell of money holding a number as it is shown
  // ("0.00"), so a restored material shows, sums and saves one figure.
  void normaliseMoney();
  // What a file gets of a cell: an entry cell of money holding a number as
  // it is shown, whoever filled it; any other cell as it holds it.
  std::string filedText(int row, int column) const;
  // Recomputes one row after an edit and, when its final column holds text,
  // the footer sums.
  void recalculate(int row, const RecalcContext& context);
  // Recomputes the footer: labels, and the sums of the summed columns.
  void refreshFooter();

  // The entries of a pick cell's list for its row (after the blank one).
  std::vector<PickEntry> pickEntries(int row, int column, const RecalcContext& context);
  // The column a pick cell's list needs first when the row's cell is blank; -1 when none.
  int missingDependency(int row, int column) const;

  // Calls `destroyed` once when this GridData is destroyed, so that a window
  // still showing it lets go instead of reading freed cells; the id returned
  // stops it with unwatch. A watch belongs to this object: moving its cells
  // elsewhere neither takes nor fires it.
  int watch(std::function<void()> destroyed) const;
  void unwatch(int id) const;
  // A carried code that today's dictionaries no longer hold: marked until
  // the cell's text changes, and refused on save (engine/carry.h).
  void markStale(int row, int column);
  bool stale(int row, int column) const;
  const std::vector<std::pair<int, int>>& staleCells() const { return stale_; }

 private:
  struct Sums;
  void account(int column, const std::string& text, int sign);
  void renumber(int from);
  const GridDefinition* def_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::string> footer_;
  std::unique_ptr<Sums> sums_;
  // Watches stay with the object: a move neither takes nor copies them.
  struct Watches {
    Watches() = default;
    Watches(Watches&&) noexcept {}
    Watches& operator=(Watches&&) noexcept { return *this; }
    std::vector<std::pair<int, std::function<void()>>> list;
    int next = 0;
  };
  mutable Watches watches_;
  std::vector<std::pair<int, int>> stale_;  // (row, column), in no order
};

// The first failing rule of the free-row grids (rows the grid counts as
// empty are skipped), as the operator's message; "至少有一条申报数据！" when
// `atLeastOneRow` and no row of any grid is declared; nullopt when they may
// be saved. Sheets have no row rules; their checks are the form's.
std::optional<std::string> validateGrids(const std::vector<const GridData*>& grids,
                                         bool atLeastOneRow = true);

// Rates: the shown percent as the stored fraction and back ("3" <-> "0.03");
// empty when the text is not a number.
std::string percentToFraction(const std::string& shown);
std::string fractionToPercent(const std::string& stored);

// The detail records of a grid: one per non-empty data row, fields mapped
// from the columns (rate columns as fractions) and its record-only fields.
Rows gridRecords(const GridData& grid);
// Fills a grid from stored records (rates shown in percent again) and its footer.
void restoreGrid(GridData& grid, const Rows& records);

// ---- Pick sources shared by the returns: the form's material type's lists.
namespace picks {
// The article items (of one tax item, or all when it is empty) and the relief
// items of a material type or section; empty for an empty section.
std::vector<PickEntry> articleItemsOf(const Dictionaries& d, const std::string& section,
                                      const std::string& taxItem = "");
std::vector<PickEntry> reliefItemsOf(const Dictionaries& d, const std::string& section);
std::vector<PickEntry> taxItems(const PickRequest& request);     // listTaxItems
std::vector<PickEntry> scopes(const PickRequest& request);       // listArticleItems of the row's pickKey
std::vector<PickEntry> reliefItems(const PickRequest& request);  // listDerateTaxItems
std::vector<PickEntry> articleItems(const PickRequest& request); // listArticleItems, no tax item
}  // namespace picks

}  // namespace quill
