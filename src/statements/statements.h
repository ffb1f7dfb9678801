#pragma once
// The financial statements (balance sheet CW001, income and profit
// distribution statement CW002, annual cash-flow statement CW003): one family
// declared by tables on the fixed-line sheet. Each statement is its lines
// (label, indent, line number), its amount columns, its computed lines, the
// lines that are headings, and the main record it stores. One validation,
// one record mapping, one save and one delete serve all three.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/session.h"
#include "engine/grid_table.h"
#include "statements/statement_lines.h"
#include "store/material_types.h"
#include "store/doc_index.h"

namespace quill {

namespace statement {
// Columns of the sheets: the label, the line number, then one or two amounts.
enum Column { kLabel, kLine, kFirst, kSecond, kColumns };
}  // namespace statement

// A formula over line numbers; see LineFormula (always "at least one input").
struct StatementFormula {
  int line;
  std::vector<std::pair<int, int>> terms;  // (coefficient, line)
};

struct StatementDefinition {
  std::string typeCode;        // "CW001"
  std::string caption;         // the window's caption
  std::string title;           // the title label
  std::string typeName;        // MaterialTypeName in the index and the lists
  bool yearly = false;         // CW003: the previous calendar year, else the previous month
  std::string unitText;        // "金额单位：元"
  std::string periodLabel;     // "月份："
  // The header fields (read-only) and the signatories (free text): label and
  // main-record field.
  struct Field {
    std::string label;
    std::string field;
  };
  std::vector<Field> headerFields;
  std::vector<Field> signatories;
  // The amount columns with the names the messages use ("年初数").
  std::vector<std::string> amountNames;
  std::vector<int> columnWidths;  // label, line number, amounts
  std::vector<std::string> headings;
  std::vector<StatementLine> lines;  // line n is row n - 1
  std::vector<StatementFormula> formulas;  // in the order they are applied
  // Lines without an amount cell (headings); a heading's fixed amount text.
  std::vector<int> headingLines;
  int fixedAmountLine = 0;          // CW003 line 47 shows "金额" and is centred
  std::string fixedAmountText;
  // Whether a filled line needs every amount (CW001, CW002) or each amount
  // is checked on its own and blanks are skipped (CW003).
  bool pairedAmounts = true;
  std::string mainRecord;           // RCW001Main
  std::string lineRecord;           // RCW001Detail
  GridDefinition grid;

  int lastLine() const { return static_cast<int>(lines.size()); }
  bool isHeading(int line) const;
  bool isComputed(int line) const;
  // The lines that are validated and stored, in order: all but the headings.
  std::vector<int> examinedLines() const;
  // The statement's period as of `today`: the previous calendar month or year.
  Period period(const Date& today) const;
  // The period field's text for a date of the period ("2024年03月", "2024年").
  std::string periodText(const Date& begin) const;
};

// The three statements; nullptr for any other type code.
const StatementDefinition* statementDefinition(const std::string& typeCode);
const std::array<const StatementDefinition*, 3>& statementDefinitions();

// The status a statement gets when saved, from the status it had when its
// form opened: "0" and "1" give "1" "已录入未上传"; "2" "已上传", "3" and the
// states the server set after an upload ("4" and above) give "3"
// "上传过已修改"; anything that is no number counts as never uploaded.
TaxStatus statusAfterSave(const std::string& statusWhenOpened);

// What the form holds besides the sheet.
struct StatementFields {
  std::vector<std::string> header;       // by headerFields
  std::vector<std::string> signatories;  // by signatories
  Period period;                         // the period it is stored with
  std::string periodText;
  Date fillInDate;
};

// The first fault that stops a save, as the operator's message; nullopt
// when the statement may be saved.
std::optional<std::string> checkStatement(const StatementDefinition& def, const GridData& sheet);

// The stored content: main record and the line records ("0.00" amounts).
MaterialContent statementContent(const StatementDefinition& def, const GridData& sheet,
                                 const StatementFields& fields, const Date& today);
// Validates nothing: saves a checked statement of the fields' period under
// `materialId` with the status that follows from `statusWhenOpened`. Returns
// the file name; throws quill::Error when the save fails.
std::string saveStatement(const StatementDefinition& def, const GridData& sheet,
                          const StatementFields& fields, const std::string& materialId,
                          const std::string& statusWhenOpened, const Session& session,
                          const Date& today);
// Fills the fields (the stored period among them) and the sheet from a
// stored statement; computes nothing.
void restoreStatement(const StatementDefinition& def, const MaterialContent& content,
                      StatementFields& fields, GridData& sheet);
// Removes a stored statement's entry and file; nothing when none is stored.
void deleteStatement(const StatementDefinition& def, const std::string& materialId,
                     const std::string& fileName, const std::string& userId);
// Empties every amount cell but a heading's fixed text.
void clearStatement(const StatementDefinition& def, GridData& sheet);

// A new statement's fields: the header from the session (the registration
// code and the first taxpayer record), the period of today (or the one
// given), today.
StatementFields newStatementFields(const StatementDefinition& def, const Session& session,
                                   const Date& today,
                                   const std::optional<Period>& period = std::nullopt);

// What a new statement takes from the stored ones. A balance sheet takes
// its 年初数 from the newest balance sheet of the same year (their 年初数), or
// when there is none (as in January) from last December's (its 期末数). An income statement's
// 本年累计数 follows its 本月数: last month's 本年累计数 of the same year plus
// this month's 本月数, or in January the 本月数 alone. The cash-flow
// statement takes nothing.
struct StatementStart {
  std::optional<RSimpleInfo> source;  // the stored statement the figures come from
  int sourceColumn = statement::kFirst;  // its column they are taken from
  bool yearToDate = false;            // the 本年累计数 follows the 本月数
  std::string note;                   // where the figures come from, for the status bar
};
StatementStart statementStart(const StatementDefinition& def, const std::string& userId,
                              const Period& next);
// The message when the source cannot be read: the statement starts empty.
std::string statementStartFailed(const StatementDefinition& def, const RSimpleInfo& source,
                                 const std::string& reason);

// A new balance sheet's 年初数 from its source's content; every amount line
// of the source column, computed lines recomputed.
void fillYearBegin(const StatementDefinition& def, const StatementStart& start,
                   const MaterialContent& source, GridData& sheet);

// An income statement's running 本年累计数: on a line whose 本月数 has changed
// to a number, 本年累计数 := the year's figure before this month + 本月数. The
// operator may overwrite it; it follows the 本月数 again on its next change.
class YearToDate {
 public:
  // `source`: last month's statement, or nothing in January.
  YearToDate(const StatementDefinition& def, const MaterialContent* source);
  // A new sheet: each amount line's 本年累计数 is the year's figure before
  // this month until its 本月数 is typed; computed lines recomputed.
  void start(GridData& sheet);
  // After an edit of a line (its grid row): follows its 本月数.
  void follow(GridData& sheet, int row);

 private:
  const StatementDefinition& def_;
  std::vector<std::string> before_;   // by row: the year's figure before this month
  std::vector<std::string> monthly_;  // by row: the 本月数 last followed
};
// The statement's sheet whose recalculation follows `ytd` before its formulas.
GridDefinition yearToDateSheet(const StatementDefinition& def, std::shared_ptr<YearToDate> ytd);

}  // namespace quill
