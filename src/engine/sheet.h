#pragma once
// Fixed-line sheets: lines found by their line numbers, computed lines
// declared as formulas over line numbers, line rules, and line records.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/decimal.h"
#include "engine/grid_table.h"

namespace quill {

// A sheet's cells by line number and column.
class SheetRef {
 public:
  explicit SheetRef(GridData& grid) : grid_(grid) {}
  const std::string& text(int line, int column) const;
  void set(int line, int column, std::string text);
  bool blank(int line, int column) const;
  bool isNumber(int line, int column) const;
  mpq_class number(int line, int column) const;  // only after isNumber
  // Writes an amount with "0.00", halves away from zero.
  void setAmount(int line, int column, const mpq_class& value);
  GridData& grid() const { return grid_; }

 private:
  int row(int line) const;
  GridData& grid_;
};

// line := the sum of coefficient x line over its terms. By default it is
// rewritten only when every input holds a number; with `anyInput` it is
// rewritten when at least one does, a term without a number counting as 0.
// Otherwise the line keeps its text.
struct LineFormula {
  int line;
  std::vector<std::pair<int, int>> terms;  // (coefficient, line)
  bool anyInput = false;
};
void applyFormula(SheetRef& sheet, int column, const LineFormula& formula);

// Checks lines: each line of `lines` must hold a number (>= 0 when
// `nonNegative`) in `column`; the message is "第" + line + the text.
struct LineCheck {
  int column;
  std::string notNumberText;
  std::string negativeText;
};
std::optional<std::string> checkLines(const GridData& sheet, const std::vector<int>& lines,
                                      const std::vector<LineCheck>& checks);

// Line records: one record per line from `first` to `last` (lines that
// exist), its line number first, then the value columns in order; the rate
// lines stored as fractions and shown in percent again on restore.
struct LineRecords {
  const RecordLayout* record;
  std::vector<int> columns;
  int first;
  int last;
  std::vector<int> rateLines;
};
Rows lineRecords(const GridData& sheet, const LineRecords& mapping);
void restoreLines(GridData& sheet, const Rows& records, const LineRecords& mapping);

// A sheet line: its label in the label columns, its number in the number
// column, the value columns entered or computed.
LineDefinition sheetLine(int number, std::string label, int labelSpan, int numberColumn,
                         std::vector<int> entered, std::vector<int> computed = {});

}  // namespace quill
