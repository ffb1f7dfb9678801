/*
 * Holds the cell texts of a grid described by a GridDefinition, either a sheet of fixed lines or
 * free rows, and keeps column sums, stale-code marks and destruction watchers in step with the
 * cells. Every write goes through setCell, which drops any mark on the cell and moves the old and
 * new amounts out of and into the column's running sum; edit adds entry formatting, pick copies
 * and recalculation of the row. gridRecords and restoreGrid translate between rows and stored
 * records, converting rate columns between percent and fraction and writing money cells with two
 * decimals. The picks functions build pick lists from the dictionaries.
 */
#include "engine/grid_table.h"

#include <algorithm>
#include <cctype>

#include "base/decimal.h"
#include "base/error.h"
#include "base/utf8.h"

namespace quill {

namespace {

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Whether a number read without GMP lies below 10^15 in magnitude.
bool belowAmountLimit(const SmallDecimal& d) {
  // |units| < 10^(15 + scale); past 10^18 every 64-bit value is.
  if (d.scale > 3) return true;
  // The limit is 10^15 scaled by 10^scale. Example: 1234.56 has scale 2, so units 123456 is
  // checked against 10^17.
  int64_t limit = 1000000000000000;
  for (int i = 0; i < d.scale; ++i) limit *= 10;
  return d.units < limit && d.units > -limit;
}

// An amount a cell may hold: a number below 10^15 in magnitude. Larger
// numbers are typing errors and are refused like any other non-number.
bool isAmount(const std::string& text) {
  // Numbers that SmallDecimal holds are checked in 64-bit arithmetic; others are parsed as
  // rationals and compared exactly.
  if (const std::optional<SmallDecimal> d = smallDecimal(text)) return belowAmountLimit(*d);
  if (!quill::isNumber(text)) return false;
  static const mpq_class limit(mpz_class("1000000000000000"));
  return abs(parseNumber(text)) < limit;
}

}  // namespace

// ---- Rows ---------------------------------------------------------------------

const std::string& RowRef::text(int column) const { return grid_.cell(row_, column); }
void RowRef::set(int column, std::string text) { grid_.setCell(row_, column, std::move(text)); }
// A cell that is empty or holds only whitespace counts as blank.
bool RowRef::blank(int column) const {
  const std::string& t = text(column);
  return std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}
// Numbers at or above 10^15 in magnitude are not numbers here, exactly as isAmount defines it.
bool RowRef::isNumber(int column) const { return isAmount(text(column)); }

namespace {
bool contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}
}  // namespace

// ---- Definitions --------------------------------------------------------------

bool GridDefinition::hasFooter() const {
  // A sheet uses its flag; a free-row grid has a footer as soon as any column's footer kind is
  // other than Empty.
  if (isSheet()) return sheetFooter;
  for (const ColumnDefinition& c : columns)
    if (c.footer != FooterKind::Empty) return true;
  return false;
}

int GridDefinition::lineRow(int number) const {
  // The first line with the number wins; -1 when there is none.
  for (size_t r = 0; r < lines.size(); ++r)
    if (lines[r].number == number) return static_cast<int>(r);
  return -1;
}

std::vector<ColumnDefinition> columnTable(const std::string& grid, int count,
                                          std::vector<ColumnDefinition> columns) {
  // The table must have exactly `count` entries, each at the index equal to its id. Example: ids
  // 0, 2, 1 throw at column 1.
  if (static_cast<int>(columns.size()) != count)
    throw Error("表格 " + grid + " 的列表不完整");
  for (int c = 0; c < count; ++c)
    if (columns[static_cast<size_t>(c)].id != c)
      throw Error("表格 " + grid + " 的第" + std::to_string(c) + "列不在其位置");
  return columns;
}

// ---- Grid data ----------------------------------------------------------------

// A column's sum: the amounts of up to nine decimals added as whole
// nanounits (exact, and without GMP), the others as rationals.
struct GridData::Sums {
  std::vector<mpq_class> total;
  // Per column, the sum of units times 10^(9 - scale) for amounts of up to nine decimals; all
  // other amounts go into `total`.
  std::vector<__int128> nanos;
  mpq_class sum(size_t column) const {
    __int128 n = nanos[column];
    const bool negative = n < 0;
    // The magnitude is split into high and low 64-bit halves because mpz_class is built here from
    // unsigned long pieces.
    unsigned __int128 m = negative ? static_cast<unsigned __int128>(-n) : static_cast<unsigned __int128>(n);
    mpz_class whole(static_cast<unsigned long>(static_cast<uint64_t>(m >> 64)));
    whole <<= 64;
    whole += mpz_class(static_cast<unsigned long>(static_cast<uint64_t>(m)));
    if (negative) whole = -whole;
    // Example: 12.34 was added as 12340000000 nanounits, which divided by 10^9 is 12.34 again.
    return total[column] + mpq_class(whole, mpz_class(1000000000));
  }
};

GridData::GridData(const GridDefinition& def) : def_(&def), sums_(std::make_unique<Sums>()) {
  sums_->total.resize(def.columns.size());
  sums_->nanos.resize(def.columns.size());
  if (def.isSheet()) {
    // A sheet's lines, with their fixed texts.
    rows_.assign(def.lines.size(), std::vector<std::string>(def.columns.size()));
    for (size_t r = 0; r < def.lines.size(); ++r)
      for (size_t c = 0; c < def.lines[r].texts.size() && c < def.columns.size(); ++c)
        rows_[r][c] = def.lines[r].texts[c];
  } else {
    // setRowCount keeps at least one row even when initialRows is 0.
    setRowCount(def.initialRows);
  }
  refreshFooter();
}

GridData::~GridData() {
  // Whoever still shows these cells lets go of them before they are freed.
  const auto watches = std::move(watches_.list);
  for (const auto& w : watches) w.second();
}
GridData::GridData(GridData&&) noexcept = default;
GridData& GridData::operator=(GridData&&) noexcept = default;

// Adds (sign 1) or removes (sign -1) a cell's amount from its column's sum.
void GridData::account(int column, const std::string& text, int sign) {
  // Only Sum columns keep totals; text that is not an amount below 10^15 adds nothing on either
  // path.
  if (def_->columns[static_cast<size_t>(column)].footer != FooterKind::Sum) return;
  if (const std::optional<SmallDecimal> d = smallDecimal(text); d && d->scale <= 9) {
    if (!belowAmountLimit(*d)) return;
    static constexpr int64_t kNanos[] = {1000000000, 100000000, 10000000, 1000000, 100000,
                                         10000,      1000,      100,      10,      1};
    // kNanos[scale] is 10^(9 - scale). Example: 5.5 is units 55 at scale 1, so 55 × 10^8
    // nanounits.
    const __int128 nanos = static_cast<__int128>(d->units) * kNanos[d->scale];
    sums_->nanos[static_cast<size_t>(column)] += sign > 0 ? nanos : -nanos;
    return;
  }
  if (!isAmount(text)) return;
  if (sign > 0)
    sums_->total[static_cast<size_t>(column)] += parseNumber(text);
  else
    sums_->total[static_cast<size_t>(column)] -= parseNumber(text);
}

void GridData::setCell(int row, int column, std::string text) {
  // at() throws std::out_of_range for a row or column outside the grid.
  std::string& cell = rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
  // Writing the same text returns early and keeps any stale mark; any change removes it.
  if (cell == text) return;
  if (!stale_.empty()) std::erase(stale_, std::pair{row, column});
  // The old amount leaves the sum before the new one enters, so the sum always matches the cells.
  account(column, cell, -1);
  account(column, text, 1);
  cell = std::move(text);
}

bool GridData::editable(int row, int column) const {
  if (def_->isSheet()) {
    const LineDefinition& line = def_->lines.at(static_cast<size_t>(row));
    // On a sheet only entered columns and the line's pick column are editable; a free-row grid
    // allows Pick and Entry columns.
    return contains(line.entered, column) || (line.pick && line.pickColumn == column);
  }
  const CellKind kind = def_->columns.at(static_cast<size_t>(column)).kind;
  return kind == CellKind::Pick || kind == CellKind::Entry;
}

bool GridData::amountCell(int row, int column) const {
  if (def_->isSheet()) {
    const LineDefinition& line = def_->lines.at(static_cast<size_t>(row));
    // The pick column and plain columns are never amounts, even when they are also listed as
    // computed or entered.
    if (contains(line.plain, column) || line.pickColumn == column) return false;
    return contains(line.computed, column) || contains(line.entered, column);
  }
  const ColumnDefinition& col = def_->columns.at(static_cast<size_t>(column));
  return col.amount && !col.rate;
}

bool GridData::moneyCell(int row, int column) const {
  if (!amountCell(row, column)) return false;
  if (def_->isSheet())
    return !contains(def_->lines.at(static_cast<size_t>(row)).measures, column);
  return !def_->columns.at(static_cast<size_t>(column)).measure;
}

std::string GridData::entryText(int row, int column, std::string text) const {
  // A code picked from a list is stored as the list holds it.
  if (pickSource(row, column)) return text;
  // Text that is not a number is stored as typed, spaces included. Example: " 12.5 " becomes
  // "12.50" in a money cell and "12.5" in a measure cell.
  std::string plain = trimmed(text);
  if (!quill::isNumber(plain)) return text;
  if (moneyCell(row, column) && isAmount(plain)) return fixedText(parseNumber(plain), 2);
  return plain;
}

void GridData::normaliseMoney() {
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < static_cast<int>(def_->columns.size()); ++c) {
      const std::string& text = cell(r, c);
      // The rewrite goes through setCell, so the sums follow.
      if (std::string shown = filedText(r, c); shown != text) setCell(r, c, std::move(shown));
    }
}

std::string GridData::filedText(int row, int column) const {
  const std::string& text = cell(row, column);
  // Computed cells are filed as they stand; only editable money cells are written with two
  // decimals.
  if (editable(row, column) && moneyCell(row, column) && isAmount(text))
    return fixedText(parseNumber(text), 2);
  return text;
}

int GridData::watch(std::function<void()> destroyed) const {
  // Ids start at 1 and only grow within one grid.
  const int id = ++watches_.next;
  watches_.list.emplace_back(id, std::move(destroyed));
  return id;
}

void GridData::unwatch(int id) const {
  auto& list = watches_.list;
  // An unknown id removes nothing.
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& w) { return w.first == id; }),
             list.end());
}

PickSource GridData::pickSource(int row, int column) const {
  if (def_->isSheet()) {
    const LineDefinition& line = def_->lines.at(static_cast<size_t>(row));
    return line.pickColumn == column ? line.pick : nullptr;
  }
  const ColumnDefinition& col = def_->columns.at(static_cast<size_t>(column));
  return col.kind == CellKind::Pick ? col.pick : nullptr;
}

bool GridData::centred(int row, int column) const {
  // Free-row grids never centre a cell.
  if (def_->isSheet()) return contains(def_->lines.at(static_cast<size_t>(row)).centred, column);
  return false;
}

bool GridData::dateCell(int row, int column) const {
  if (def_->isSheet()) return contains(def_->lines.at(static_cast<size_t>(row)).dates, column);
  return def_->columns.at(static_cast<size_t>(column)).date;
}

bool GridData::rowIsEmpty(int row) const {
  if (def_->rowIsEmpty) {
    // RowRef needs a non-const grid; the definition's predicate only reads through it.
    RowRef r(const_cast<GridData&>(*this), row);
    return def_->rowIsEmpty(r);
  }
  const auto& cells = rows_.at(static_cast<size_t>(row));
  for (size_t c = 0; c < cells.size(); ++c)
    if (def_->columns[c].kind != CellKind::Number && !trimmed(cells[c]).empty()) return false;
  return true;
}

void GridData::renumber(int from) {
  // Numbers are written directly, bypassing setCell, so they never enter sums or clear marks.
  // Example: from 3, rows 3 onward get "4", "5", and so on.
  for (size_t c = 0; c < def_->columns.size(); ++c)
    if (def_->columns[c].kind == CellKind::Number)
      for (size_t r = static_cast<size_t>(std::max(from, 0)); r < rows_.size(); ++r)
        rows_[r][c] = std::to_string(r + 1);
}

void GridData::appendRow() {
  if (def_->isSheet()) return;
  rows_.emplace_back(def_->columns.size());
  renumber(rowCount() - 1);
}

bool GridData::deleteRow(int row) {
  // The last remaining row cannot be deleted, and sheets never delete rows.
  if (def_->isSheet() || rows_.size() <= 1 || row < 0 || row >= rowCount()) return false;
  for (size_t c = 0; c < rows_[static_cast<size_t>(row)].size(); ++c)
    account(static_cast<int>(c), rows_[static_cast<size_t>(row)][c], -1);
  rows_.erase(rows_.begin() + row);
  // Marks follow their rows up.
  std::erase_if(stale_, [row](const std::pair<int, int>& m) { return m.first == row; });
  for (auto& m : stale_)
    if (m.first > row) --m.first;
  renumber(row);
  refreshFooter();
  return true;
}

void GridData::setRowCount(int rows) {
  if (def_->isSheet()) return;
  // At least one row is always kept.
  const size_t wanted = static_cast<size_t>(std::max(rows, 1));
  // Amounts of rows about to be dropped leave the sums before the resize discards them.
  for (size_t r = wanted; r < rows_.size(); ++r)
    for (size_t c = 0; c < rows_[r].size(); ++c) account(static_cast<int>(c), rows_[r][c], -1);
  const int from = rowCount();
  std::erase_if(stale_, [wanted](const std::pair<int, int>& m) {
    return static_cast<size_t>(m.first) >= wanted;
  });
  rows_.resize(wanted, std::vector<std::string>(def_->columns.size()));
  // New rows are numbered from the old count; when shrinking, `from` lies past the end and nothing
  // is renumbered.
  renumber(from);
}

GridData::Duplicate GridData::duplicateOf(int row) const {
  Duplicate out;
  const int column = def_->uniqueColumn;
  if (def_->isSheet() || column < 0 || row < 0 || row >= rowCount()) return out;
  const std::string key = trimmed(cell(row, column));
  if (key.empty()) return out;
  // The first other row with the same trimmed key is reported.
  for (int r = 0; r < rowCount() && out.otherRow < 0; ++r)
    if (r != row && trimmed(cell(r, column)) == key) out.otherRow = r;
  if (out.otherRow < 0) return out;
  const auto& cells = rows_[static_cast<size_t>(row)];
  bool rest = false;
  for (size_t c = 0; c < cells.size(); ++c)
    if (static_cast<int>(c) != column && def_->columns[c].kind != CellKind::Number &&
        !trimmed(cells[c]).empty())
      rest = true;
  // onlyKey is true when the row holds nothing besides its key and its number, as a freshly picked
  // duplicate would.
  out.onlyKey = !rest;
  return out;
}

std::vector<PickEntry> GridData::pickEntries(int row, int column, const RecalcContext& context) {
  const PickSource source = pickSource(row, column);
  if (!source) return {};
  RowRef r(*this, row);
  return source({context.dictionaries, context.materialType, r,
                 def_->columns.at(static_cast<size_t>(column))});
}

int GridData::missingDependency(int row, int column) const {
  if (def_->isSheet()) return -1;
  const ColumnDefinition& col = def_->columns.at(static_cast<size_t>(column));
  if (col.dependsOn < 0) return -1;
  // The column a cell depends on is returned while that cell is blank; -1 once it holds text or
  // when there is no dependency.
  return trimmed(cell(row, col.dependsOn)).empty() ? col.dependsOn : -1;
}

void GridData::markStale(int row, int column) {
  // Positions outside the grid and positions already marked are ignored, so the list holds each
  // mark once.
  if (row < 0 || row >= rowCount() || column < 0 ||
      static_cast<size_t>(column) >= def_->columns.size() || stale(row, column))
    return;
  stale_.emplace_back(row, column);
}

bool GridData::stale(int row, int column) const {
  return std::find(stale_.begin(), stale_.end(), std::pair{row, column}) != stale_.end();
}

void GridData::edit(int row, int column, std::string text, const RecalcContext& context) {
  // Entry formatting comes first, so the copies and the name below see the stored form of the
  // code.
  setCell(row, column, entryText(row, column, std::move(text)));
  if (!def_->isSheet()) {
    const ColumnDefinition& col = def_->columns.at(static_cast<size_t>(column));
    const std::string& code = cell(row, column);
    if (col.kind == CellKind::Pick && !trimmed(code).empty()) {
      // A code picked here is also written where the column says.
      if (col.copyTo >= 0) setCell(row, col.copyTo, code);
      if (col.nameTo >= 0) {
        std::string name;
        for (const PickEntry& e : pickEntries(row, column, context))
          if (e.code == code) name = e.name;
        // A code not in the list writes an empty name.
        setCell(row, col.nameTo, std::move(name));
      }
    }
  }
  recalculate(row, context);
}

void GridData::recalculate(int row, const RecalcContext& context) {
  if (def_->recalc) {
    RowRef r(*this, row);
    def_->recalc(r, context);
  }
  // The sums follow the cells at all times, so the footer never shows a
  // total of cells that a recalculation has since cleared.
  refreshFooter();
}

void GridData::refreshFooter() {
  // The footer is rebuilt from scratch, so a column whose footer kind is Empty always shows an
  // empty text.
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
        footer_[c] = fixedText(sums_->sum(c), 2);
        break;
      case FooterKind::Label:
        footer_[c] = def_->columns[c].footerText;
        break;
    }
  }
}

std::optional<std::string> validateGrids(const std::vector<const GridData*>& grids,
                                         bool atLeastOneRow) {
  int declared = 0;
  for (const GridData* grid : grids) {
    // Sheets are not checked here; empty rows in free-row grids are skipped.
    if (grid->definition().isSheet()) continue;
    // Checking never changes a cell; the row view only reads.
    GridData& data = const_cast<GridData&>(*grid);
    for (int row = 0; row < grid->rowCount(); ++row) {
      if (grid->rowIsEmpty(row)) continue;
      RowRef r(data, row);
      for (const RowRule& rule : grid->definition().rules)
        if (!rule.passes(r))
          return (rule.prefix.empty() ? grid->definition().rowPrefix : rule.prefix) +
                 std::to_string(row + 1) + rule.text;
      // Only non-empty rows that pass every rule count toward atLeastOneRow.
      ++declared;
    }
  }
  if (atLeastOneRow && declared == 0) return std::string("至少有一条申报数据！");
  return std::nullopt;
}

// ---- Records ------------------------------------------------------------------

std::string percentToFraction(const std::string& shown) {
  // Example: "12.5" is stored as 0.125; text that is not an amount below 10^15 is stored empty.
  return isAmount(shown) ? numberText(parseNumber(shown) / 100) : std::string();
}

std::string fractionToPercent(const std::string& stored) {
  return isAmount(stored) ? numberText(parseNumber(stored) * 100) : std::string();
}

namespace {
// The record field of a column, or -1 when the column is not stored.
int fieldOf(const GridDefinition& def, size_t column) {
  const int f = def.columns[column].field;
  if (f == kNotStored) return -1;
  // Example: column 2 with recordOffset 1 maps to field 3; a field outside the record layout
  // counts as not stored.
  const int at = f == kSameField ? static_cast<int>(column) + def.recordOffset : f;
  return at >= 0 && static_cast<size_t>(at) < def.record->size() ? at : -1;
}
}  // namespace

Rows gridRecords(const GridData& grid) {
  const GridDefinition& def = grid.definition();
  // A definition's own converter replaces the column mapping entirely.
  if (def.toRecords) return def.toRecords(grid);
  if (!def.record) throw Error("表格 " + def.name + " 没有对应的记录");
  Rows out;
  for (int row = 0; row < grid.rowCount(); ++row) {
    if (grid.rowIsEmpty(row)) continue;
    Record rec(*def.record);
    for (size_t c = 0; c < def.columns.size(); ++c) {
      const int f = fieldOf(def, c);
      if (f < 0) continue;
      // Filed text means editable money cells are saved with two decimals.
      const std::string text = grid.filedText(row, static_cast<int>(c));
      rec.at(static_cast<size_t>(f)) = def.columns[c].rate ? percentToFraction(text) : text;
    }
    if (def.fillRecord) def.fillRecord(RowRef(const_cast<GridData&>(grid), row), rec);
    out.push_back(std::move(rec));
  }
  return out;
}

void restoreGrid(GridData& grid, const Rows& records) {
  const GridDefinition& def = grid.definition();
  if (def.fromRecords) {
    def.fromRecords(grid, records);
    // Even a custom restore is followed by money formatting and a footer rebuild.
    grid.normaliseMoney();
    grid.refreshFooter();
    return;
  }
  // No records leaves the rows as the new grid made them.
  if (!records.empty()) {
    grid.setRowCount(static_cast<int>(records.size()));
    for (size_t r = 0; r < records.size(); ++r) {
      for (size_t c = 0; c < def.columns.size(); ++c) {
        // Number columns are skipped because renumbering fills them.
        if (def.columns[c].kind == CellKind::Number) continue;
        const int f = def.record ? fieldOf(def, c) : -1;
        // A field beyond a record's own layout restores as empty.
        const bool stored = f >= 0 && static_cast<size_t>(f) < records[r].layout().size();
        const std::string value = stored ? records[r].at(static_cast<size_t>(f)) : std::string();
        grid.setCell(static_cast<int>(r), static_cast<int>(c),
                     def.columns[c].rate ? fractionToPercent(value) : value);
      }
      if (def.restoreRecord) {
        RowRef row(grid, static_cast<int>(r));
        def.restoreRecord(row, records[r]);
      }
    }
  }
  grid.normaliseMoney();
  grid.refreshFooter();
}

// ---- Pick sources -------------------------------------------------------------

namespace picks {

std::vector<PickEntry> articleItemsOf(const Dictionaries& d, const std::string& section,
                                      const std::string& taxItem) {
  std::vector<PickEntry> out;
  // An empty section gives an empty list without consulting the dictionaries.
  if (section.empty()) return out;
  for (const RArticleItem* a : listArticleItems(d, section, taxItem))
    out.push_back({a->ArticleItemCode, a->ArticleItemName});
  return out;
}

std::vector<PickEntry> reliefItemsOf(const Dictionaries& d, const std::string& section) {
  std::vector<PickEntry> out;
  if (section.empty()) return out;
  for (const RDerateTaxItem* t : listDerateTaxItems(d, section))
    out.push_back({t->DerateTaxItemCode, t->DerateTaxItemName});
  return out;
}

std::vector<PickEntry> taxItems(const PickRequest& q) {
  std::vector<PickEntry> out;
  for (const RTaxItem* t : listTaxItems(q.dictionaries, q.materialType))
    out.push_back({t->TaxItemCode, t->TaxItemName});
  return out;
}

std::vector<PickEntry> scopes(const PickRequest& q) {
  const std::string& item = q.row.text(q.column.pickKey);
  // A blank cell in the pickKey column gives an empty list, so the scope list waits until the tax
  // item is chosen.
  return item.empty() ? std::vector<PickEntry>{} : articleItemsOf(q.dictionaries, q.materialType, item);
}

std::vector<PickEntry> reliefItems(const PickRequest& q) {
  return reliefItemsOf(q.dictionaries, q.materialType);
}

std::vector<PickEntry> articleItems(const PickRequest& q) {
  return articleItemsOf(q.dictionaries, q.materialType, "");
}

}  // namespace picks

}  // namespace quill
