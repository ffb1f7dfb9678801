#pragma once
// The grid-form engine's logic: a return form is declared by tables (its
// grids' columns, pick sources, recalculation, validation rules and record
// mapping) and these operations do the rest, without a window.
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
  Pick,   // a code chosen from a choose-only list
  Entry,  // typed by the operator
  Calc,   // computed, never edited
};

// What the footer row shows under a column.
enum class FooterKind { Empty, Total /* "合计" */, Dash /* "——" */, Sum };

// Where a pick list takes its codes from.
enum class PickSource {
  None,
  TaxItems,     // listTaxItems of the form's material type
  Scopes,       // listArticleItems of the material type and the row's tax item
  ReliefItems,  // listDerateTaxItems of the material type
};

struct ColumnDefinition {
  std::string heading;
  int width = 80;
  CellKind kind = CellKind::Entry;
  bool editable = false;
  bool amount = false;        // shown with "%.2f"
  FooterKind footer = FooterKind::Dash;
  bool footerCentred = false;
  PickSource pick = PickSource::None;
  int pickKeyColumn = -1;     // Scopes: the column holding the row's tax item
  bool rate = false;          // shown in percent, stored as a fraction
  bool date = false;          // "yyyy-mm-dd", edited with a date editor
  bool hidden = false;        // kept in the row, not shown
};

class GridData;

// A row being recomputed or checked: reads and writes cells by column.
// Exact arithmetic on cells is in returns/row_math.h.
class RowRef {
 public:
  RowRef(GridData& grid, int row) : grid_(grid), row_(row) {}
  const std::string& text(int column) const;
  void set(int column, std::string text);
  bool blank(int column) const;  // empty or only blanks
  bool isNumber(int column) const;
  int row() const { return row_; }

 private:
  GridData& grid_;
  int row_;
};

// What a recalculation may look up.
struct RecalcContext {
  const Dictionaries& dictionaries;
  std::string materialType;
};

// A validation rule: passes or fails for one row, with its message text.
struct RowRule {
  std::function<bool(const RowRef&)> passes;
  std::string text;
  std::string prefix;  // empty: the grid's prefix
};

struct GridDefinition {
  std::string name;                // objectName of the grid in the form
  std::vector<ColumnDefinition> columns;
  int initialRows = 3;             // data rows of a new form
  int visibleRows = 5;             // rows (heading + data + footer) before it scrolls
  int maxCellLength = 0;           // 0: no limit
  std::string rowPrefix = "第";    // before the row number of a message
  const RecordLayout* record = nullptr;  // the detail record of a row
  // Recomputes a row after an edit, in the form's fixed order.
  std::function<void(RowRef&, const RecalcContext&)> recalc;
  // The column whose text, once the row holds it, makes the footer refresh.
  int finalColumn = -1;
  std::vector<RowRule> rules;
};

// The cells of one detail grid: data rows and the footer. The sums of the
// summed columns are kept up to date cell by cell, so an edit costs the same
// whatever the number of rows.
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

  bool rowIsEmpty(int row) const;
  void appendRow();
  // Removes a data row; the only data row is kept. Returns whether it was removed.
  bool deleteRow(int row);
  void setRowCount(int rows);

  // Recomputes one row after an edit and, when its final column holds text,
  // the footer sums.
  void recalculate(int row, const RecalcContext& context);
  // Recomputes the footer: labels, and the sums of the summed columns.
  void refreshFooter();

 private:
  struct Sums;
  void account(int column, const std::string& text, int sign);
  const GridDefinition* def_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::string> footer_;
  std::unique_ptr<Sums> sums_;
};

// ---- Rules: the building blocks of the validation tables.
namespace rules {
RowRule notBlank(int column, std::string text);
RowRule isNumber(int column, std::string text);
RowRule nonNegative(int column, std::string text);            // a number >= 0
RowRule nonNegativeWhenNumber(int column, std::string text);  // >= 0 when it is a number
RowRule startsWithColumn(int scopeColumn, int itemColumn, std::string text);
RowRule requiredWhenNonZero(int column, int required, std::string text);
RowRule alphanumeric(int column, size_t length, std::string text);
}  // namespace rules

// The first failing rule of the grids (rows in which every cell is empty are
// skipped), as the operator's message; "至少有一条申报数据！" when no row of any
// grid is declared; nullopt when the grids may be saved.
std::optional<std::string> validateGrids(const std::vector<const GridData*>& grids);

// Rates: the shown percent as the stored fraction and back ("3" <-> "0.03");
// empty when the text is not a number.
std::string percentToFraction(const std::string& shown);
std::string fractionToPercent(const std::string& stored);

// The detail records of a grid: one per non-empty data row, fields in column
// order, rate columns as fractions.
Rows gridRecords(const GridData& grid);
// Fills a grid from stored records (rates shown in percent again) and its footer.
void restoreGrid(GridData& grid, const Rows& records);

}  // namespace quill
