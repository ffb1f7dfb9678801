/*
 * Fills a newly made grid from the same grid of an earlier material. carryGrid accepts only a grid
 * built from the very same definition object, then sends free-row grids through carryRows and
 * sheets through carryCells. carryRows clears the new rows, copies the carried columns while
 * moving period-boundary dates, settles each picked code against today's dictionaries,
 * recalculates the row and fills any blank flat rate. Codes that are no longer in the lists stay
 * in their cells but are marked stale, and staleCodeMessage later turns the first such mark into
 * the operator's message.
 */
#include "engine/carry.h"

#include <algorithm>

#include "engine/row_math.h"

namespace quill {

namespace {

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// A date that marked the earlier period's first or last day marks the new
// period's; any other date belongs to the earlier period alone.
std::string movedDate(const std::string& text, const CarryPeriods& p) {
  // A date that matches neither boundary of the earlier period comes back empty, so the carried
  // cell starts blank.
  const std::string t = trimmed(text);
  if (t == isoText(p.earlier.begin)) return isoText(p.next.begin);
  if (t == isoText(p.earlier.end)) return isoText(p.next.end);
  return {};
}

// A picked code as a pick in the form would leave it: its copy and its name
// written, both from today's dictionaries; a code they no longer hold is
// marked and gets no name.
void settlePick(GridData& grid, int row, int column, const RecalcContext& context) {
  // Cells without a pick list are left as they were carried.
  if (!grid.pickSource(row, column)) return;
  const std::string code = trimmed(grid.cell(row, column));
  if (code.empty()) return;
  std::optional<std::string> name;
  for (const PickEntry& e : grid.pickEntries(row, column, context))
    if (e.code == code) name = e.name;
  if (!name) grid.markStale(row, column);
  // Sheets have no copy or name columns, so they are only marked.
  if (grid.definition().isSheet()) return;
  const ColumnDefinition& col = grid.definition().columns.at(static_cast<size_t>(column));
  if (col.copyTo >= 0) grid.setCell(row, col.copyTo, grid.cell(row, column));
  // For a stale code the name cell is cleared, not left with the old name.
  if (col.nameTo >= 0) grid.setCell(row, col.nameTo, name.value_or(std::string()));
}

int carryRows(GridData& grid, const GridData& from, const RecalcContext& context,
              const CarryPeriods& periods) {
  const GridDefinition& def = grid.definition();
  const CarryDefinition& carry = def.carry;
  std::vector<int> kept;
  // A row is kept when any carried column holds text; rows whose values are all in uncarried
  // columns are dropped.
  for (int r = 0; r < from.rowCount(); ++r)
    for (int c : carry.columns)
      if (!trimmed(from.cell(r, c)).empty()) {
        kept.push_back(r);
        break;
      }
  // Returning before anything is cleared leaves the new grid untouched when nothing carries.
  if (kept.empty()) return 0;

  // Clearing through setCell takes the old amounts out of the column sums before the rows are
  // resized; number columns are skipped because renumbering owns them.
  for (int r = 0; r < grid.rowCount(); ++r)
    for (int c = 0; c < static_cast<int>(def.columns.size()); ++c)
      if (def.columns[static_cast<size_t>(c)].kind != CellKind::Number) grid.setCell(r, c, "");
  // Example: 3 kept rows with 10 initial rows gives 10 rows; 12 kept rows gives 12.
  grid.setRowCount(std::max(static_cast<int>(kept.size()), def.initialRows));
  for (size_t i = 0; i < kept.size(); ++i) {
    const int row = static_cast<int>(i);
    for (int c : carry.columns) {
      const std::string& text = from.cell(kept[i], c);
      grid.setCell(row, c, contains(carry.periodDates, c) ? movedDate(text, periods) : text);
    }
    // Picks after every carried cell, since a list may depend on another cell of the row.
    for (int c : carry.columns) settlePick(grid, row, c, context);
    grid.recalculate(row, context);
    RowRef ref(grid, row);
    // A rate is filled only where it is still blank after recalculation and the item is present
    // and not stale, so no rate is derived from a code that has been removed.
    for (const auto& [item, rate] : carry.flatRates)
      if (ref.blank(rate) && !ref.blank(item) && !grid.stale(row, item))
        if (std::string shown = flatRateFor(context, ref.text(item)); !shown.empty())
          ref.set(rate, std::move(shown));
  }
  grid.refreshFooter();
  return static_cast<int>(kept.size());
}

int carryCells(GridData& sheet, const GridData& from, const RecalcContext& context) {
  const GridDefinition& def = sheet.definition();
  int carried = 0;
  for (const auto& [line, column] : def.carry.cells) {
    // Carried sheet cells are keyed by line number; a line the sheet does not have maps to -1 and
    // is skipped.
    const int row = def.lineRow(line);
    if (row < 0 || trimmed(from.cell(row, column)).empty()) continue;
    sheet.setCell(row, column, from.cell(row, column));
    settlePick(sheet, row, column, context);
    ++carried;
  }
  // Shifted pairs copy the earlier value of `source` into a different column, and only into cells
  // the operator could edit.
  for (const auto& [source, column] : def.carry.shifted)
    for (int row = 0; row < sheet.rowCount() && row < from.rowCount(); ++row) {
      if (!sheet.editable(row, column) || trimmed(from.cell(row, source)).empty()) continue;
      sheet.setCell(row, column, from.cell(row, source));
      ++carried;
    }
  // The sheet is recalculated once, through row 0, and only when something was carried.
  if (carried > 0) sheet.recalculate(0, context);
  return carried;
}

}  // namespace

int carryGrid(GridData& grid, const GridData& earlier, const RecalcContext& context,
              const CarryPeriods& periods) {
  const GridDefinition& def = grid.definition();
  // Definitions are compared by address, so an earlier grid built from a different definition
  // carries nothing.
  if (!def.carry.any() || &earlier.definition() != &def) return 0;
  return def.isSheet() ? carryCells(grid, earlier, context)
                       : carryRows(grid, earlier, context, periods);
}

std::optional<std::string> staleCodeMessage(const std::vector<const GridData*>& grids) {
  for (const GridData* grid : grids) {
    if (grid->staleCells().empty()) continue;
    // Marks are (row, column) pairs, so the smallest is the lowest row and then the lowest column:
    // marks (3,2) and (1,5) report (1,5), shown as row 2.
    const auto first = *std::min_element(grid->staleCells().begin(), grid->staleCells().end());
    const std::string code = "“" + trimmed(grid->cell(first.first, first.second)) + "”";
    const GridDefinition& def = grid->definition();
    if (def.isSheet()) {
      const LineDefinition& line = def.lines.at(static_cast<size_t>(first.first));
      // A sheet names the line by its first fixed text, trimmed; a line without texts gives only
      // the quoted code.
      const std::string label = line.texts.empty() ? std::string() : trimmed(line.texts.front());
      return label + code + "已不在代码字典中，请重新选择！";
    }
    return def.rowPrefix + std::to_string(first.first + 1) + "行的代码" + code +
           "已不在代码字典中，请重新选择！";
  }
  return std::nullopt;
}

std::string flatRateFor(const RecalcContext& context, const std::string& item) {
  bool found = false;
  // Every record with the item's code must have type "1" or "2"; one of any other type makes the
  // result empty, and an item with no record is empty too.
  for (const RArticleItem& a : context.dictionaries.ArticleItemList.records) {
    if (a.ArticleItemCode != item) continue;
    if (a.CalculateType != "1" && a.CalculateType != "2") return {};
    found = true;
  }
  return found ? rateFor(context, item, "0", "1") : std::string();
}

}  // namespace quill
