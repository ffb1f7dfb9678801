/*
 * Builds the three statement definitions (balance sheet, income statement, cash-flow statement)
 * from tables, and gives them one shared set of operations: validate the sheet, map it to stored
 * records and back, save, delete and clear. statementGrid turns each definition into a sheet whose
 * recalculation applies the definition's formulas. statementStart, fillYearBegin and YearToDate
 * seed a new statement from an earlier stored one. The definitions are built once, as
 * function-local statics, and shared by pointer. YearToDate keeps per-row state between edits and
 * reaches the sheet through yearToDateSheet's recalc hook.
 */
#include "statements/statements.h"

#include <algorithm>
#include <charconv>

#include "base/decimal.h"
#include "base/error.h"
#include "engine/sheet.h"
#include "store/earlier_materials.h"

namespace quill {

using namespace statement;

namespace {

// The label prefixed by `indent` spaces, e.g. indent 2 and "存货" give "  存货".
std::string indented(const StatementLine& l) {
  return std::string(static_cast<size_t>(l.indent), ' ') + l.label;
}

// The sheet of a statement: one line per table entry; amount cells entered,
// computed or, on a heading line, absent.
GridDefinition statementGrid(StatementDefinition& def) {
  // Builds columns label, line, then one per amount name starting at kFirst: two amounts give
  // columns 2 and 3 and a table of 4 columns. Heading lines get neither entered nor computed
  // cells; computed lines get every amount column as computed.
  GridDefinition g;
  g.name = "statementGrid";
  const int amounts = static_cast<int>(def.amountNames.size());
  std::vector<ColumnDefinition> columns = {
      {.id = kLabel, .heading = def.headings[0], .width = def.columnWidths[0], .kind = CellKind::Calc},
      {.id = kLine, .heading = def.headings[1], .width = def.columnWidths[1], .kind = CellKind::Calc},
  };
  std::vector<int> amountColumns;
  for (int a = 0; a < amounts; ++a) {
    const int c = kFirst + a;
    amountColumns.push_back(c);
    columns.push_back({.id = c, .heading = def.headings[static_cast<size_t>(c)],
                       .width = def.columnWidths[static_cast<size_t>(c)], .amount = true});
  }
  g.columns = columnTable(g.name, kFirst + amounts, std::move(columns));
  g.headingHeight = 24;
  for (const StatementLine& l : def.lines) {
    std::vector<int> entered, computed;
    if (def.isComputed(l.number))
      computed = amountColumns;
    else if (!def.isHeading(l.number))
      entered = amountColumns;
    LineDefinition line = sheetLine(l.number, indented(l), 1, kLine, entered, computed);
    if (l.number == def.fixedAmountLine) {
      line.texts.resize(static_cast<size_t>(kFirst + 1));
      line.texts[kFirst] = def.fixedAmountText;
      line.plain = {kFirst};
      line.centred = {kLabel, kLine, kFirst};
    }
    g.lines.push_back(std::move(line));
  }
  // The formulas and amount columns are copied into the lambda, so the grid does not depend on
  // `def` afterwards.
  std::vector<LineFormula> formulas;
  for (const StatementFormula& f : def.formulas) formulas.push_back({f.line, f.terms, true});
  // Whatever row changed, every formula is reapplied in every amount column, in the definition's
  // order.
  g.recalc = [formulas, amountColumns](RowRef& row, const RecalcContext&) {
    SheetRef sheet(row.grid());
    for (int c : amountColumns)
      for (const LineFormula& f : formulas) applyFormula(sheet, c, f);
  };
  return g;
}

StatementDefinition balanceSheet() {
  StatementDefinition d;
  d.typeCode = "CW001";
  d.caption = "涉税财务信息统计表（资产负债表）";
  d.title = "涉税财务信息统计表（资产负债表）";
  d.typeName = "资产负债表";
  d.unitText = "金额单位：元";
  d.periodLabel = "月份：";
  d.headerFields = {{"管理代码：", "TaxRegCode"},
                    {"纳税人代码：", "TaxpayerCode"},
                    {"纳税人名称：", "TaxpayerName"}};
  d.signatories = {{"会计主管：", "Accountant"},
                   {"财务负责人：", "Finance"},
                   {"法人代表：", "Corporation"}};
  d.amountNames = {"年初数", "期末数"};
  d.columnWidths = {441, 57, 117, 113};
  d.headings = {"项目", "行次", "年初数", "期末数"};
  d.lines = balanceSheetLines();
  // Line 44 shows the total written into line 87, under the same condition.
  d.formulas = {{87, {{1, 68}, {1, 69}, {1, 86}}}, {44, {{1, 68}, {1, 69}, {1, 86}}}};
  d.mainRecord = "RCW001Main";
  d.lineRecord = "RCW001Detail";
  // Built last, because statementGrid reads the lines, formulas, headings and widths set above.
  d.grid = statementGrid(d);
  return d;
}

StatementDefinition incomeStatement() {
  // Starts from the balance sheet, so every field not reassigned below, such as the header fields,
  // signatories, widths, unit text and main record name, is the balance sheet's.
  StatementDefinition d = balanceSheet();
  d.typeCode = "CW002";
  d.caption = "利润及利润分配表";
  d.title = "涉税财务信息统计表（利润及利润分配表类）";
  d.typeName = "利润及利润分配表";
  d.amountNames = {"本月数", "本年累计数"};
  d.headings = {"项目", "行次", "本月数", "本年累计数"};
  d.lines = incomeStatementLines();
  d.formulas = {{5, {{1, 1}, {-1, 4}}}, {43, {{1, 39}, {-1, 41}, {-1, 40}, {1, 42}}}};
  d.lineRecord = "RCW002Detail";
  // The grid must be rebuilt: the copied one was made from the balance sheet's lines and formulas.
  d.grid = statementGrid(d);
  return d;
}

StatementDefinition cashFlowStatement() {
  StatementDefinition d;
  d.typeCode = "CW003";
  d.caption = "工商企业年度现金流量表";
  d.title = "工商企业年度现金流量表";
  d.typeName = "现金流量表";
  d.yearly = true;
  d.unitText = "金额单位：千元";
  d.periodLabel = "年度：";
  d.headerFields = {{"编报单位：", "CorpName"}};
  d.signatories = {{"主管：", "Charge"}, {"复核：", "Check"}, {"制表：", "Tab"}};
  d.amountNames = {"金额"};
  d.columnWidths = {484, 57, 187};
  d.headings = {"项目", "行次", "金额"};
  d.lines = cashFlowLines();
  // Line 51 sums lines 18, 32, 49 and 50 as the statement has always done.
  d.formulas = {{51, {{1, 18}, {1, 32}, {1, 49}, {1, 50}}}};
  d.headingLines = {1, 17, 30, 47, 48, 71};
  d.fixedAmountLine = 47;
  d.fixedAmountText = "金额";
  // Each of CW003's amounts is checked and stored on its own; with one amount column this means
  // any non-blank amount makes a line count.
  d.pairedAmounts = false;
  d.mainRecord = "RCW003Main";
  d.lineRecord = "RCW003Detail";
  d.grid = statementGrid(d);
  return d;
}

int amountCount(const StatementDefinition& def) { return static_cast<int>(def.amountNames.size()); }

// e.g. 12 gives "第12行", the prefix of checkStatement's messages.
std::string lineNo(int line) { return "第" + std::to_string(line) + "行"; }

}  // namespace

bool StatementDefinition::isHeading(int line) const {
  return std::find(headingLines.begin(), headingLines.end(), line) != headingLines.end();
}

bool StatementDefinition::isComputed(int line) const {
  return std::any_of(formulas.begin(), formulas.end(),
                     [line](const StatementFormula& f) { return f.line == line; });
}

std::vector<int> StatementDefinition::examinedLines() const {
  std::vector<int> out;
  for (const StatementLine& l : lines)
    if (!isHeading(l.number)) out.push_back(l.number);
  return out;
}

Period StatementDefinition::period(const Date& today) const {
  return yearly ? previousYear(today) : previousMonth(today);
}

std::string StatementDefinition::periodText(const Date& begin) const {
  const std::string iso = isoText(begin);
  // From an ISO text such as "2024-03-01", substr(0, 4) is the year and substr(5, 2) the two-digit
  // month.
  return yearly ? iso.substr(0, 4) + "年" : iso.substr(0, 4) + "年" + iso.substr(5, 2) + "月";
}

// Each definition is built on the first call only; the returned pointers stay valid for the rest
// of the program.
const std::array<const StatementDefinition*, 3>& statementDefinitions() {
  static const StatementDefinition cw001 = balanceSheet();
  static const StatementDefinition cw002 = incomeStatement();
  static const StatementDefinition cw003 = cashFlowStatement();
  static const std::array<const StatementDefinition*, 3> all = {&cw001, &cw002, &cw003};
  return all;
}

const StatementDefinition* statementDefinition(const std::string& typeCode) {
  for (const StatementDefinition* d : statementDefinitions())
    if (d->typeCode == typeCode) return d;
  // Linear search over the three definitions.
  return nullptr;
}

TaxStatus statusAfterSave(const std::string& statusWhenOpened) {
  int code = 0;
  const char* b = statusWhenOpened.data();
  const char* e = b + statusWhenOpened.size();
  // The whole string must parse: empty text, leading spaces, a trailing character or an
  // out-of-range number leave `uploaded` false. A negative number parses but is below 2.
  const auto [p, ec] = std::from_chars(b, e, code);
  const bool uploaded = ec == std::errc() && p == e && code >= 2;
  return uploaded ? kStatusChangedAfterUpload : kStatusEnteredNotUploaded;
}

// Faults are reported in line order, then in column order; only the first is returned. Lines whose
// amounts are all blank are skipped entirely.
std::optional<std::string> checkStatement(const StatementDefinition& def, const GridData& sheet) {
  SheetRef s(const_cast<GridData&>(sheet));  // only read
  const int amounts = amountCount(def);
  bool anyFilled = false;
  // Computed lines are examined too, since only headings are excluded.
  for (int line : def.examinedLines()) {
    bool filled = false;
    for (int a = 0; a < amounts; ++a) filled = filled || !s.blank(line, kFirst + a);
    if (!filled) continue;
    anyFilled = true;
    for (int a = 0; a < amounts; ++a) {
      const int c = kFirst + a;
      const std::string& name = def.amountNames[static_cast<size_t>(a)];
      // With pairedAmounts a line filled in one column must be filled in all, e.g. CW001 with only
      // 期末数 gives "…年初数不能为空！".
      if (s.blank(line, c)) {
        if (def.pairedAmounts) return lineNo(line) + name + "不能为空！";
        continue;
      }
      if (!s.isNumber(line, c)) return lineNo(line) + name + "必须为小数！";
    }
  }
  if (!anyFilled) return std::string("至少有一条数据！");
  return std::nullopt;
}

MaterialContent statementContent(const StatementDefinition& def, const GridData& sheet,
                                 const StatementFields& fields, const Date& today) {
  // A missing layout throws before any content is built.
  const MaterialLayout* layout = materialLayout(kClassStatements, def.typeCode);
  if (!layout) throw Error("财务报表 " + def.typeCode + " 没有文件格式");
  MaterialContent content = emptyContent(*layout);
  Record& main = *content.tables.at(0).main;
  // Fields are paired by position up to the shorter of the two lists, so a short fields vector
  // leaves the remaining main-record fields untouched.
  for (size_t i = 0; i < def.headerFields.size() && i < fields.header.size(); ++i)
    main[def.headerFields[i].field] = fields.header[i];
  for (size_t i = 0; i < def.signatories.size() && i < fields.signatories.size(); ++i)
    main[def.signatories[i].field] = fields.signatories[i];
  main["TaxTermBegin"] = isoText(fields.period.begin);
  main["TaxTermEnd"] = isoText(fields.period.end);
  // The yearly statement stores its fill-in date as the declaration date; the monthly ones store
  // today.
  main["DeclareDate"] = isoText(def.yearly ? fields.fillInDate : today);

  SheetRef s(const_cast<GridData&>(sheet));  // only read
  const RecordLayout& lineLayout = recordLayout(def.lineRecord);
  const int amounts = amountCount(def);
  Rows& rows = content.tables.at(0).details.at(0);
  for (int line : def.examinedLines()) {
    bool complete = true, any = false;
    for (int a = 0; a < amounts; ++a) {
      const bool blank = s.blank(line, kFirst + a);
      complete = complete && !blank;
      any = any || !blank;
    }
    // Paired statements store only lines with every amount present; unpaired ones store lines with
    // any amount present.
    if (!(def.pairedAmounts ? complete : any)) continue;
    Record rec(lineLayout);
    // Record column 0 is the line number; columns 1 onward are the amounts in column order, each
    // written with two decimals.
    rec.at(0) = std::to_string(line);
    for (int a = 0; a < amounts; ++a)
      rec.at(static_cast<size_t>(a) + 1) = fixedText(s.number(line, kFirst + a), 2);
    rows.push_back(std::move(rec));
  }
  return content;
}

std::string saveStatement(const StatementDefinition& def, const GridData& sheet,
                          const StatementFields& fields, const std::string& materialId,
                          const std::string& statusWhenOpened, const Session& session,
                          const Date& today) {
  // The content is built first, so a missing layout throws before the index entry is prepared.
  const MaterialContent content = statementContent(def, sheet, fields, today);
  // A statement keeps the period it was begun with, also when it is saved
  // again in a later month.
  const Period& period = fields.period;
  RSimpleInfo entry;
  entry.MaterialId = materialId;
  entry.DataClassCode = kClassStatements;
  entry.MaterialTypeCode = def.typeCode;
  entry.MaterialTypeName = def.typeName;
  entry.TaxTermBegin = isoText(period.begin);
  entry.TaxTermEnd = isoText(period.end);
  entry.DeclareDate = isoText(today);
  entry.UserId = session.UserID;
  // A statement opened with status "2" is saved with the after-upload status; one opened with ""
  // or "1" is saved as entered but not uploaded.
  const TaxStatus status = statusAfterSave(statusWhenOpened);
  entry.TaxStutasCode = status.code;
  entry.TaxStutasName = status.name;
  auto fileName = saveMaterial(content, entry, session.dictionaries);
  if (!fileName) throw Error("财务报表 " + def.typeCode + " 无法保存");
  return *fileName;
}

void restoreStatement(const StatementDefinition& def, const MaterialContent& content,
                      StatementFields& fields, GridData& sheet) {
  // Only table 0 is read: its main record and, if present, its first detail table.
  if (content.tables.empty() || !content.tables[0].main)
    throw Error("财务报表 " + def.typeCode + " 的内容不完整");
  const Record& main = *content.tables[0].main;
  fields.header.clear();
  for (const auto& f : def.headerFields) fields.header.push_back(main[f.field]);
  fields.signatories.clear();
  for (const auto& f : def.signatories) fields.signatories.push_back(main[f.field]);
  const auto begin = parseIsoDate(main["TaxTermBegin"]);
  const auto end = parseIsoDate(main["TaxTermEnd"]);
  // The period and its text are replaced only when the dates parse; otherwise `fields` keeps what
  // it held before the call.
  if (begin) fields.periodText = def.periodText(*begin);
  if (begin && end) fields.period = {*begin, *end};
  if (const auto declared = parseIsoDate(main["DeclareDate"])) fields.fillInDate = *declared;

  // Cleared first so that lines without a record end up blank rather than keeping earlier amounts.
  clearStatement(def, sheet);
  if (content.tables[0].details.empty()) return;
  const int amounts = amountCount(def);
  for (const Record& rec : content.tables[0].details[0]) {
    int line = 0;
    const std::string& text = rec.at(0);
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), line);
    // Records whose line text is not entirely a number are skipped.
    if (ec != std::errc() || p != text.data() + text.size()) continue;
    const int row = def.grid.lineRow(line);
    if (row < 0 || def.isHeading(line)) continue;  // a record of no amount line belongs nowhere
    // Amounts are read only as far as the record's layout has columns, so a record with fewer
    // columns fills fewer amounts.
    for (int a = 0; a < amounts && static_cast<size_t>(a) + 1 < rec.layout().size(); ++a)
      sheet.setCell(row, kFirst + a, rec.at(static_cast<size_t>(a) + 1));
  }
  sheet.normaliseMoney();  // shown, summed and saved as one figure
}

void deleteStatement(const StatementDefinition& def, const std::string& materialId,
                     const std::string& fileName, const std::string& userId) {
  // Only the identifying fields are filled; the rest of the entry keeps its default values.
  RSimpleInfo info;
  info.MaterialId = materialId;
  info.FileName = fileName;
  info.DataClassCode = kClassStatements;
  info.MaterialTypeCode = def.typeCode;
  info.UserId = userId;
  deleteMaterial(info);
}

void clearStatement(const StatementDefinition& def, GridData& sheet) {
  // Every line is visited, headings included; their amount cells are emptied too, except the fixed
  // line's first column, which is set back to its text.
  for (const StatementLine& l : def.lines) {
    const int row = def.grid.lineRow(l.number);
    for (int a = 0; a < amountCount(def); ++a)
      sheet.setCell(row, kFirst + a,
                    l.number == def.fixedAmountLine && a == 0 ? def.fixedAmountText : std::string());
  }
}

StatementFields newStatementFields(const StatementDefinition& def, const Session& session,
                                   const Date& today, const std::optional<Period>& period) {
  StatementFields f;
  const RTaxpayerBasicInfo* taxpayer = session.dictionaries.TaxpayerBasicInfoList.first();
  const std::string name = taxpayer ? taxpayer->TaxpayerName : std::string();
  // The header count matches the definitions: one field (the name) for the yearly CW003, three for
  // CW001 and CW002. Without a taxpayer record, the id and name are empty.
  if (def.yearly)
    f.header = {name};
  else
    f.header = {session.TaxRegCode, taxpayer ? taxpayer->TaxpayerId : std::string(), name};
  f.signatories.assign(def.signatories.size(), std::string());
  f.period = period ? *period : def.period(today);
  f.periodText = def.periodText(f.period.begin);
  f.fillInDate = today;
  return f;
}

namespace {

// The period of a stored statement, or nothing when its entry holds no dates.
std::optional<Period> periodOf(const RSimpleInfo& e) {
  const auto begin = parseIsoDate(e.TaxTermBegin);
  const auto end = parseIsoDate(e.TaxTermEnd);
  // Both dates must parse; one alone gives nothing.
  if (!begin || !end) return std::nullopt;
  return Period{*begin, *end};
}

std::string sourceText(const StatementDefinition& def, const RSimpleInfo& source) {
  return earlierPeriodText(source) + def.typeName + " " + source.FileName;
}

}  // namespace

StatementStart statementStart(const StatementDefinition& def, const std::string& userId,
                              const Period& next) {
  StatementStart start;
  // The cash-flow statement takes nothing: no source, no year-to-date following.
  if (def.yearly) return start;
  const bool january = next.begin.month == 1;
  const Date lastMonth = previousMonth(next.begin).begin;
  if (def.typeCode == "CW002") {
    start.yearToDate = true;
    // In January an income statement follows its 本月数 with no source, so each 本年累计数 starts from
    // zero.
    if (january) {
      start.note = "一月份的本年累计数即本月数";
      return start;
    }
  }
  // A balance sheet's year begins where last December's ended; a later one
  // of the same year holds the same 年初数.
  const Date lastDecember{next.begin.year - 1, 12, 1};
  std::optional<RSimpleInfo> december;
  // The first matching entry in the order earlierMaterials returns wins. Entries without dates, or
  // spanning more than one calendar month, are ignored.
  for (const RSimpleInfo& e : earlierMaterials(userId, kClassStatements, def.typeCode, next.begin)) {
    const auto p = periodOf(e);
    if (!p || p->end.year != p->begin.year || p->end.month != p->begin.month) continue;
    if (def.typeCode == "CW002") {
      // For an income statement of March, only the statement beginning on the first of February
      // qualifies.
      if (p->begin != lastMonth) continue;
    } else if (p->begin.year != next.begin.year) {
      // A balance sheet from another year is kept only as a fallback, and only when it is last
      // December's; the first such entry is kept.
      if (p->begin == lastDecember && !december) december = e;
      continue;
    }
    start.source = e;
    break;
  }
  const bool fromDecember = !start.source && december;
  if (fromDecember) start.source = december;
  if (!start.source) {
    // Without last month's statement the year's figure is unknown: typed by hand.
    start.yearToDate = false;
    return start;
  }
  if (def.typeCode == "CW002") {
    start.sourceColumn = kSecond;
    start.note = "本年累计数按" + sourceText(def, *start.source) + "的本年累计数加本月数计算";
  } else {
    // A balance sheet of the same year gives its 年初数 (kFirst); last December's gives its 期末数
    // (kSecond).
    start.sourceColumn = fromDecember ? kSecond : kFirst;
    start.note = "年初数取自" + sourceText(def, *start.source) + (fromDecember ? "的期末数" : "的年初数");
  }
  return start;
}

std::string statementStartFailed(const StatementDefinition& def, const RSimpleInfo& source,
                                 const std::string& reason) {
  return "无法从" + sourceText(def, source) + "取数，请自行填写。\n" + reason;
}

namespace {

// The source's amounts by grid row, in one column; empty where it has none.
std::vector<std::string> sourceColumn(const StatementDefinition& def, const MaterialContent& source,
                                      int column) {
  // The source is restored into a scratch grid of the same definition, which may throw on
  // incomplete content; its fields are discarded.
  GridData sheet(def.grid);
  StatementFields ignored;
  restoreStatement(def, source, ignored, sheet);
  // One entry per grid row; heading rows stay empty.
  std::vector<std::string> out(static_cast<size_t>(sheet.rowCount()));
  for (const StatementLine& l : def.lines) {
    if (def.isHeading(l.number)) continue;
    const int row = def.grid.lineRow(l.number);
    out[static_cast<size_t>(row)] = sheet.cell(row, column);
  }
  return out;
}

}  // namespace

void fillYearBegin(const StatementDefinition& def, const StatementStart& start,
                   const MaterialContent& source, GridData& sheet) {
  const std::vector<std::string> figures = sourceColumn(def, source, start.sourceColumn);
  // Only non-empty figures are copied, and only into the first amount column; other cells keep
  // their values.
  for (size_t row = 0; row < figures.size(); ++row)
    if (!figures[row].empty()) sheet.setCell(static_cast<int>(row), kFirst, figures[row]);
  static const Dictionaries none;  // the statements' formulas look nothing up
  sheet.recalculate(0, {none, def.typeCode});
}

YearToDate::YearToDate(const StatementDefinition& def, const MaterialContent* source)
    : def_(def),
      before_(source ? sourceColumn(def, *source, kSecond)
                     : std::vector<std::string>(def.lines.size())),
      monthly_(def.lines.size()) {}

void YearToDate::start(GridData& sheet) {
  for (size_t row = 0; row < before_.size() && row < def_.lines.size(); ++row) {
    const int line = def_.lines[row].number;
    // Heading and computed lines and non-numeric before-figures are left alone; computed lines are
    // filled by the recalculation that follows.
    if (def_.isHeading(line) || def_.isComputed(line) || !isNumber(before_[row])) continue;
    sheet.setCell(static_cast<int>(row), kSecond, fixedText(parseNumber(before_[row]), 2));
  }
  static const Dictionaries none;  // the statements' formulas look nothing up
  sheet.recalculate(0, {none, def_.typeCode});
}

void YearToDate::follow(GridData& sheet, int row) {
  // Rows outside the table are ignored.
  if (row < 0 || static_cast<size_t>(row) >= monthly_.size()) return;
  const int line = def_.lines[static_cast<size_t>(row)].number;
  if (def_.isHeading(line) || def_.isComputed(line)) return;
  const std::string& monthly = sheet.cell(row, kFirst);
  // A 本年累计数 left blank (the statement cleared) follows again.
  if (monthly == monthly_[static_cast<size_t>(row)] && !sheet.cell(row, kSecond).empty()) return;
  // Recorded before the number check, so a non-numeric 本月数 counts as followed and leaves 本年累计数 as
  // it was.
  monthly_[static_cast<size_t>(row)] = monthly;
  if (!isNumber(monthly)) return;
  const std::string& before = before_[static_cast<size_t>(row)];
  const mpq_class base = isNumber(before) ? parseNumber(before) : mpq_class(0);
  // e.g. before "100.00" and 本月数 "25" give "125.00"; a blank before-figure counts as 0.
  sheet.setCell(row, kSecond, fixedText(base + parseNumber(monthly), 2));
}

GridDefinition yearToDateSheet(const StatementDefinition& def, std::shared_ptr<YearToDate> ytd) {
  GridDefinition g = def.grid;
  // The grid definition holds a shared pointer to the YearToDate, keeping it alive as long as the
  // definition.
  g.recalc = [ytd = std::move(ytd), formulas = def.grid.recalc](RowRef& row, const RecalcContext& ctx) {
    // follow runs before the formulas, so computed lines sum the updated 本年累计数.
    ytd->follow(row.grid(), row.row());
    if (formulas) formulas(row, ctx);
  };
  return g;
}

}  // namespace quill
