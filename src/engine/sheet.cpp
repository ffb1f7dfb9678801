/*
 * Gives fixed-line sheets cell access by line number. SheetRef turns each line into its grid row
 * through the definition and throws when the sheet has no such line. The free functions build on
 * this: they compute formula lines, check lines in order, and copy a range of lines into records
 * and back. Rate lines are turned into fraction text on the way out and into percent text on the
 * way in.
 */
#include "engine/sheet.h"

#include <algorithm>

#include "base/error.h"

namespace quill {

int SheetRef::row(int line) const {
  const int r = grid_.definition().lineRow(line);
  // Throwing here means text, set, blank, isNumber and number never index a row for a line the
  // definition lacks.
  if (r < 0) throw Error("表格 " + grid_.definition().name + " 没有第" + std::to_string(line) + "行");
  return r;
}

const std::string& SheetRef::text(int line, int column) const {
  return grid_.cell(row(line), column);
}
void SheetRef::set(int line, int column, std::string text) {
  grid_.setCell(row(line), column, std::move(text));
}
bool SheetRef::blank(int line, int column) const {
  return RowRef(grid_, row(line)).blank(column);
}
bool SheetRef::isNumber(int line, int column) const {
  return RowRef(grid_, row(line)).isNumber(column);
}
mpq_class SheetRef::number(int line, int column) const { return parseNumber(text(line, column)); }
void SheetRef::setAmount(int line, int column, const mpq_class& value) {
  set(line, column, fixedText(value, 2));
}

void applyFormula(SheetRef& sheet, int column, const LineFormula& formula) {
  mpq_class sum = 0;
  bool anyNumber = false;
  for (const auto& [coefficient, line] : formula.terms) {
    if (!sheet.isNumber(line, column)) {
      if (formula.anyInput) continue;
      // Without anyInput, one non-numeric input abandons the formula and leaves the target line's
      // text as it was.
      return;
    }
    anyNumber = true;
    sum += coefficient * sheet.number(line, column);
  }
  // With anyInput and no numeric input at all, nothing is written, so the line keeps its text
  // instead of showing 0.00.
  if (anyNumber || !formula.anyInput) sheet.setAmount(formula.line, column, sum);
}

std::optional<std::string> checkLines(const GridData& sheet, const std::vector<int>& lines,
                                      const std::vector<LineCheck>& checks) {
  SheetRef s(const_cast<GridData&>(sheet));  // only read
  for (int line : lines)
    for (const LineCheck& c : checks) {
      const std::string prefix = "第" + std::to_string(line);
      // Lines are scanned in the order given, with each line's checks in order, and only the first
      // failure is returned. An empty negativeText skips the sign test for that check.
      if (!s.isNumber(line, c.column)) return prefix + c.notNumberText;
      if (!c.negativeText.empty() && s.number(line, c.column) < 0) return prefix + c.negativeText;
    }
  return std::nullopt;
}

namespace {
bool isRateLine(const LineRecords& m, int line) {
  return std::find(m.rateLines.begin(), m.rateLines.end(), line) != m.rateLines.end();
}
}  // namespace

Rows lineRecords(const GridData& sheet, const LineRecords& m) {
  Rows out;
  const GridDefinition& def = sheet.definition();
  for (int line = m.first; line <= m.last; ++line) {
    const int row = def.lineRow(line);
    // Lines the definition lacks are skipped, so there may be fewer records than last − first + 1.
    if (row < 0) continue;
    Record rec(*m.record);
    rec.at(0) = std::to_string(line);
    // The loop stops at the shorter of the mapped columns and the layout's fields after the line
    // number. Extra columns are dropped.
    for (size_t i = 0; i < m.columns.size() && i + 1 < m.record->size(); ++i) {
      const std::string text = sheet.filedText(row, m.columns[i]);
      rec.at(i + 1) = isRateLine(m, line) ? percentToFraction(text) : text;
    }
    out.push_back(std::move(rec));
  }
  return out;
}

void restoreLines(GridData& sheet, const Rows& records, const LineRecords& m) {
  const GridDefinition& def = sheet.definition();
  for (const Record& rec : records) {
    int line = 0;
    try {
      // Field 0 holds the line number written by lineRecords.
      line = std::stoi(rec.at(0));
    } catch (const std::exception&) {
      continue;  // a record without a line number belongs nowhere
    }
    const int row = def.lineRow(line);
    // Records for missing lines or lines outside first..last are ignored. If two records share a
    // line, the later one's values overwrite the earlier's.
    if (row < 0 || line < m.first || line > m.last) continue;
    for (size_t i = 0; i < m.columns.size() && i + 1 < rec.layout().size(); ++i) {
      const std::string& value = rec.at(i + 1);
      sheet.setCell(row, m.columns[i], isRateLine(m, line) ? fractionToPercent(value) : value);
    }
  }
}

LineDefinition sheetLine(int number, std::string label, int labelSpan, int numberColumn,
                         std::vector<int> entered, std::vector<int> computed) {
  LineDefinition line;
  line.number = number;
  // The texts reach exactly to the number column. For example, numberColumn 3 gives four texts:
  // the label in 0 and the number in 3. A number of 0 or below leaves the number column empty.
  line.texts.assign(static_cast<size_t>(numberColumn + 1), std::string());
  line.texts[0] = std::move(label);
  if (number > 0) line.texts[static_cast<size_t>(numberColumn)] = std::to_string(number);
  if (labelSpan > 1) line.spans.push_back({0, labelSpan});
  line.centred.push_back(numberColumn);
  line.entered = std::move(entered);
  line.computed = std::move(computed);
  return line;
}

}  // namespace quill
