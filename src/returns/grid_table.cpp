/*
 * Implements the grid engine's row access, footer sums, rule builders, validation and the mapping
 * between grid rows and stored records. GridData keeps an exact running sum per summed column,
 * updated by account on every cell change, row deletion and shrink. refreshFooter only formats
 * those sums, so setCell never changes the footer text by itself. Records are written and read
 * column by column in definition order, with rate columns converted between the shown percent and
 * the stored fraction.
 */
#include "returns/grid_table.h"

#include <cctype>

#include "base/decimal.h"
#include "base/error.h"
#include "base/utf8.h"
#include "returns/row_math.h"

namespace quill {

namespace {

// Trims whitespace byte by byte at both ends; a cell of only blanks becomes empty, which is what
// blank and rowIsEmpty test.
std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// An amount a cell may hold: a number below 10^15 in magnitude. Larger
// numbers are typing errors and are refused like any other non-number.
bool isAmount(const std::string& text) {
  if (!quill::isNumber(text)) return false;
  // The limit is built once; a magnitude of exactly 10^15 is refused because the comparison is
  // strict.
  static const mpq_class limit(mpz_class("1000000000000000"));
  return abs(parseNumber(text)) < limit;
}

}  // namespace

// ---- Rows ---------------------------------------------------------------------

const std::string& RowRef::text(int column) const { return grid_.cell(row_, column); }
void RowRef::set(int column, std::string text) { grid_.setCell(row_, column, std::move(text)); }
bool RowRef::blank(int column) const { return trimmed(text(column)).empty(); }
// A cell counts as a number only when it is an amount below the limit, so rules and recalculation
// treat a larger number like any other text.
bool RowRef::isNumber(int column) const { return isAmount(text(column)); }

mpq_class numberAt(const RowRef& row, int column) { return parseNumber(row.text(column)); }

// Every computed amount is written with two decimals.
void setAmount(RowRef& row, int column, const mpq_class& value) {
  row.set(column, fixedText(value, 2));
}

// ---- Grid data ----------------------------------------------------------------

struct GridData::Sums {
  std::vector<mpq_class> total;
};

// The sums vector is sized before setRowCount and refreshFooter, which index it by column, so a
// new grid's Sum footers show a zero sum.
GridData::GridData(const GridDefinition& def) : def_(&def), sums_(std::make_unique<Sums>()) {
  sums_->total.resize(def.columns.size());
  setRowCount(def.initialRows);
  refreshFooter();
}

GridData::~GridData() = default;
GridData::GridData(GridData&&) noexcept = default;
GridData& GridData::operator=(GridData&&) noexcept = default;

// Adds (sign 1) or removes (sign -1) a cell's amount from its column's sum.
void GridData::account(int column, const std::string& text, int sign) {
  // Only Sum columns holding an amount count; blank or non-numeric text adds nothing, which keeps
  // each removal symmetric with its earlier addition.
  if (def_->columns[static_cast<size_t>(column)].footer != FooterKind::Sum || !isAmount(text))
    return;
  if (sign > 0)
    sums_->total[static_cast<size_t>(column)] += parseNumber(text);
  else
    sums_->total[static_cast<size_t>(column)] -= parseNumber(text);
}

void GridData::setCell(int row, int column, std::string text) {
  std::string& cell = rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
  // Unchanged text returns early; otherwise the old text leaves the sum before the new one enters.
  // Example: a Sum cell going from 10 to 12.5 moves its column's sum by +2.5.
  if (cell == text) return;
  account(column, cell, -1);
  account(column, text, 1);
  cell = std::move(text);
}

bool GridData::rowIsEmpty(int row) const {
  for (const std::string& c : rows_.at(static_cast<size_t>(row)))
    if (!trimmed(c).empty()) return false;
  return true;
}

void GridData::appendRow() { rows_.emplace_back(def_->columns.size()); }

// Before the erase, the deleted row's amounts are taken out of the sums, then the footer text is
// rebuilt from them.
bool GridData::deleteRow(int row) {
  if (rows_.size() <= 1 || row < 0 || row >= rowCount()) return false;
  for (size_t c = 0; c < rows_[static_cast<size_t>(row)].size(); ++c)
    account(static_cast<int>(c), rows_[static_cast<size_t>(row)][c], -1);
  rows_.erase(rows_.begin() + row);
  refreshFooter();
  return true;
}

void GridData::setRowCount(int rows) {
  // At least one row is always kept. Rows being cut off are subtracted from the sums first; added
  // rows are empty and need no accounting. The footer text is not refreshed here.
  const size_t wanted = static_cast<size_t>(std::max(rows, 1));
  for (size_t r = wanted; r < rows_.size(); ++r)
    for (size_t c = 0; c < rows_[r].size(); ++c) account(static_cast<int>(c), rows_[r][c], -1);
  rows_.resize(wanted, std::vector<std::string>(def_->columns.size()));
}

void GridData::recalculate(int row, const RecalcContext& context) {
  if (def_->recalc) {
    RowRef r(*this, row);
    def_->recalc(r, context);
  }
  const int final = def_->finalColumn;
  // With finalColumn left at -1 the footer text is never refreshed here; the running sums are
  // current either way.
  if (final >= 0 && !trimmed(cell(row, final)).empty()) refreshFooter();
}

void GridData::refreshFooter() {
  footer_.assign(def_->columns.size(), std::string());
  for (size_t c = 0; c < def_->columns.size(); ++c) {
    switch (def_->columns[c].footer) {
      case FooterKind::Empty:
        break;
      case FooterKind::Total:
        footer_[c] = "合计";
        break;
      case FooterKind::Dash:
        footer_[c] = "——";
        break;
      case FooterKind::Sum:
        footer_[c] = fixedText(sums_->total[c], 2);
        break;
    }
  }
}

// ---- Rules --------------------------------------------------------------------

namespace rules {

RowRule notBlank(int column, std::string text) {
  return {[column](const RowRef& r) { return !r.blank(column); }, std::move(text), {}};
}

RowRule isNumber(int column, std::string text) {
  return {[column](const RowRef& r) { return r.isNumber(column); }, std::move(text), {}};
}

RowRule nonNegative(int column, std::string text) {
  return {[column](const RowRef& r) { return r.isNumber(column) && numberAt(r, column) >= 0; },
          std::move(text), {}};
}

RowRule nonNegativeWhenNumber(int column, std::string text) {
  return {[column](const RowRef& r) { return !r.isNumber(column) || numberAt(r, column) >= 0; },
          std::move(text), {}};
}

RowRule startsWithColumn(int scopeColumn, int itemColumn, std::string text) {
  return {[=](const RowRef& r) { return leftChars(r.text(scopeColumn), 4) == r.text(itemColumn); },
          std::move(text), {}};
}

RowRule requiredWhenNonZero(int column, int required, std::string text) {
  return {[=](const RowRef& r) {
            return !(r.isNumber(column) && numberAt(r, column) != 0) || !r.blank(required);
          },
          std::move(text), {}};
}

RowRule alphanumeric(int column, size_t length, std::string text) {
  return {[=](const RowRef& r) {
            const std::string& t = r.text(column);
            if (t.size() != length) return false;
            for (unsigned char c : t)
              if (!std::isalnum(c)) return false;
            return true;
          },
          std::move(text), {}};
}

}  // namespace rules

std::optional<std::string> validateGrids(const std::vector<const GridData*>& grids) {
  int declared = 0;
  for (const GridData* grid : grids) {
    // Checking never changes a cell; the row view only reads.
    GridData& data = const_cast<GridData&>(*grid);
    for (int row = 0; row < grid->rowCount(); ++row) {
      // Rows left fully blank are neither checked nor counted toward the at-least-one-row rule.
      if (grid->rowIsEmpty(row)) continue;
      RowRef r(data, row);
      // Rules run in table order and the first failure returns at once. Example: rule text
      // 行项目不能为空！ failing on row index 2 with the default prefix gives 第3行项目不能为空！.
      for (const RowRule& rule : grid->definition().rules)
        if (!rule.passes(r))
          return (rule.prefix.empty() ? grid->definition().rowPrefix : rule.prefix) +
                 std::to_string(row + 1) + rule.text;
      ++declared;
    }
  }
  // declared counts non-empty rows across all grids together, so one filled row in any grid is
  // enough.
  if (declared == 0) return std::string("至少有一条申报数据！");
  return std::nullopt;
}

// ---- Records ------------------------------------------------------------------

std::string percentToFraction(const std::string& shown) {
  // Division by 100 is exact on the rational value; a number of 10^15 or more is not an amount and
  // gives empty text.
  return isAmount(shown) ? numberText(parseNumber(shown) / 100) : std::string();
}

std::string fractionToPercent(const std::string& stored) {
  return isAmount(stored) ? numberText(parseNumber(stored) * 100) : std::string();
}

Rows gridRecords(const GridData& grid) {
  const GridDefinition& def = grid.definition();
  // A grid without a detail record layout cannot be turned into records and throws.
  if (!def.record) throw Error("表格 " + def.name + " 没有对应的记录");
  Rows out;
  for (int row = 0; row < grid.rowCount(); ++row) {
    if (grid.rowIsEmpty(row)) continue;
    Record rec(*def.record);
    // Fields are copied up to the shorter of columns and record fields; extra columns are dropped,
    // and extra fields keep what the Record constructor gave them.
    for (size_t c = 0; c < def.columns.size() && c < def.record->fields.size(); ++c) {
      const std::string& text = grid.cell(row, static_cast<int>(c));
      rec.at(c) = def.columns[c].rate ? percentToFraction(text) : text;
    }
    out.push_back(std::move(rec));
  }
  return out;
}

void restoreGrid(GridData& grid, const Rows& records) {
  const GridDefinition& def = grid.definition();
  // With no records the grid keeps its current rows and only the footer is redone. Otherwise the
  // row count matches the record count, and columns past the record's fields are cleared.
  if (!records.empty()) {
    grid.setRowCount(static_cast<int>(records.size()));
    for (size_t r = 0; r < records.size(); ++r)
      for (size_t c = 0; c < def.columns.size(); ++c) {
        const bool stored = c < records[r].layout().fields.size();
        const std::string value = stored ? records[r].at(c) : std::string();
        grid.setCell(static_cast<int>(r), static_cast<int>(c),
                     def.columns[c].rate ? fractionToPercent(value) : value);
      }
  }
  // setCell has already moved the sums; this turns them into footer text.
  grid.refreshFooter();
}

}  // namespace quill
