/*
 * Defines the two grids of the personal income tax withholding detail return: a 13-column grid of
 * persons and a 6-column summary sheet. It recalculates each person's rate, tax payable and tax
 * withheld from the dictionaries, and moves values between the grids, the header and the stored
 * material. The summaryCells table ties summary positions to main-record fields. refreshSummary,
 * validateDetail, collectMaterial, fillFromMaterial and resetDetail all go through it. Detail
 * columns kCertifNo to kFinal map to line-record field column − 1, and both detailRecords and
 * replaceRows rely on that mapping. The remaining functions find, read, save and delete returns
 * through the material index.
 */
#include "persontax/detail.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/error.h"
#include "engine/row_math.h"
#include "engine/rules.h"
#include "store/dictionaries.h"

namespace quill::persontax {

namespace {

// ---- Pick sources of the detail grid.

std::vector<PickEntry> nations(const PickRequest& q) {
  // Each NationSpec record becomes one entry, code first and name second, in record order. An
  // empty list offers no choices.
  std::vector<PickEntry> out;
  for (const RNationSpec& n : q.dictionaries.NationSpecList.records)
    out.push_back({n.NationCode, n.NationName});
  return out;
}

// Built like nations, from the GSTradeCode records.
std::vector<PickEntry> trades(const PickRequest& q) {
  std::vector<PickEntry> out;
  for (const RGSTradeCode& t : q.dictionaries.GSTradeCodeList.records)
    out.push_back({t.GsTradeCode, t.GsTradeName});
  return out;
}

// ---- Recalculation of a row after an edit.

// A taxable income under the levy point (below the item's first band) is
// taxed at 0 with no quick deduction, so the row is complete and saves.
bool belowLevyPoint(const RecalcContext& context, const std::string& item,
                    const std::string& amount) {
  // Any exception from the band lookup counts as not below the levy point. The rate or deduction
  // then stays as the lookup left it, which is empty.
  try {
    return belowFirstBand(context.dictionaries, item, amount, "1");
  } catch (const std::exception&) {
    return false;
  }
}

// The table's deduction wins. "0" is used only when the table has none and the amount lies under
// the first band. An unknown item therefore gives "", and recalcRow then empties kFinal.
std::string quickDeduction(const RecalcContext& context, const std::string& item,
                           const std::string& amount) {
  std::string deduction = quickDeductionFor(context, item, amount, "1");
  if (deduction.empty() && belowLevyPoint(context, item, amount)) deduction = "0";
  return deduction;
}

// Works in three stages, each feeding the next: the rate from item and taxable income, tax due
// from taxable income and rate, then tax withheld from due, reduce, external and the quick
// deduction. taxableKnown needs an item and a taxable income that is a number of zero or more.
void recalcRow(RowRef& row, const RecalcContext& context) {
  const bool taxableKnown =
      !row.blank(kTaxItem) && row.isNumber(kTaxable) && numberAt(row, kTaxable) >= 0;
  // An item or amount without a rate clears the taxes of an earlier rate.
  if (taxableKnown) {
    std::string rate = rateFor(context, row.text(kTaxItem), row.text(kTaxable), "1");
    if (rate.empty() && belowLevyPoint(context, row.text(kTaxItem), row.text(kTaxable)))
      rate = "0";
    setRate(row, kRate, std::move(rate), {kTaxDue, kFinal});
  }
  // Blank reduce and external cells become zero here. Without this, the withheld-tax stage below
  // would not run until the operator typed both.
  if (row.isNumber(kTaxable) && row.isNumber(kRate)) {
    setAmount(row, kTaxDue,
              taxAt(context, row.text(kTaxItem), numberAt(row, kTaxable), numberAt(row, kRate)));
    zeroIfBlank(row, {kReduce, kExternal});
  }
  // Example: tax due 300, reduce 0, external 0 and deduction 105 give 300 − 0 − 0 − 105 = 195. A
  // result below zero stays in the cell, and the nonNegative rule on kFinal refuses it at save.
  if (taxableKnown && row.isNumber(kTaxDue) && row.isNumber(kReduce) && row.isNumber(kExternal)) {
    // The quick deduction lowers the tax withheld, not the tax payable.
    const std::string deduction = quickDeduction(context, row.text(kTaxItem), row.text(kTaxable));
    if (isNumber(deduction))
      setAmount(row, kFinal,
                numberAt(row, kTaxDue) - numberAt(row, kReduce) - numberAt(row, kExternal) -
                    parseNumber(deduction));
    else
      row.set(kFinal, "");
  }
}

GridDefinition makeDetail() {
  GridDefinition g;
  g.name = "detailGrid";
  const FooterKind dash = FooterKind::Dash, sum = FooterKind::Sum;
  g.columns = columnTable(
      g.name, kDetailColumns,
      {{.id = kRow, .heading = "行", .width = 32, .kind = CellKind::Number,
        .footer = FooterKind::Total, .footerCentred = true},
       {.id = kCertifNo, .heading = "证件号码", .width = 150, .footer = dash, .footerCentred = true},
       {.id = kName, .heading = "姓名", .width = 150, .footer = dash, .footerCentred = true},
       {.id = kNationality, .heading = "国籍", .width = 79, .kind = CellKind::Pick,
        .footer = dash, .footerCentred = true, .pick = nations,
        .pickInitial = kDefaultNationality},
       {.id = kTrade, .heading = "行业职业", .width = 110, .kind = CellKind::Pick, .footer = dash,
        .footerCentred = true, .pick = trades},
       {.id = kTaxItem, .heading = "所得项目", .width = 110, .kind = CellKind::Pick,
        .footer = dash, .footerCentred = true, .pick = picks::articleItems},
       {.id = kIncome, .heading = "纳税人收入额", .width = 100, .amount = true, .footer = sum},
       {.id = kTaxable, .heading = "纳税人应纳税所得额", .width = 126, .amount = true,
        .footer = sum},
       {.id = kRate, .heading = "税率％", .width = 85, .kind = CellKind::Calc, .footer = dash,
        .footerCentred = true},
       {.id = kTaxDue, .heading = "应纳税额", .width = 96, .kind = CellKind::Calc,
        .amount = true, .footer = sum},
       {.id = kReduce, .heading = "减免税额", .width = 86, .amount = true, .footer = sum},
       {.id = kExternal, .heading = "抵免境外税额", .width = 92, .amount = true, .footer = sum},
       {.id = kFinal, .heading = "本期（次）实缴税额", .width = 122, .kind = CellKind::Calc,
        .amount = true, .footer = sum}});
  g.headingHeight = 42;
  g.initialRows = kInitialRows;
  g.visibleRows = 10;
  g.maxCellLength = 30;
  g.enterAppendColumn = kExternal;
  g.pickAppendColumn = kDetailColumns;  // a pick never appends
  // The ID number is the grid's unique column. The form reports its duplicateKept signal as a
  // warning that names both rows.
  g.uniqueColumn = kCertifNo;
  g.recalc = recalcRow;
  // Rate and tax due have no rule of their own. A row missing either leaves kFinal blank or stale,
  // and the kFinal rules catch that.
  g.rules = {
      rules::notBlank(kCertifNo, "行证件号码不能为空！"),
      rules::isNumber(kIncome, "行纳税人收入额必须为有效数字！"),
      rules::nonNegative(kIncome, "行纳税人收入额必须大于等于零！"),
      rules::isNumber(kTaxable, "行纳税人应纳税所得额必须为有效数字！"),
      rules::nonNegative(kTaxable, "行纳税人应纳税所得额必须大于等于零！"),
      rules::isNumber(kReduce, "行减免税额必须为有效数字！"),
      rules::nonNegative(kReduce, "行减免税额必须大于等于零！"),
      rules::isNumber(kExternal, "行抵免境外税额必须为有效数字！"),
      rules::nonNegative(kExternal, "行抵免境外税额必须大于等于零！"),
      rules::notBlank(kFinal, "行本次实缴税额不能为空！"),
      rules::isNumber(kFinal, "行本次实缴税额必须为有效数字！"),
      rules::nonNegative(kFinal, "行本次实缴税额必须大于等于零！"),
  };
  return g;
}

// Three label/value pairs side by side. Only the value columns hold fields of summaryCells.
enum SummaryColumn { kLabel1, kValue1, kLabel2, kValue2, kLabel3, kValue3, kSummaryColumns };

GridDefinition makeSummary() {
  GridDefinition g;
  g.name = "summaryGrid";
  g.columns = columnTable(g.name, kSummaryColumns,
                          {{.id = kLabel1, .width = 118, .kind = CellKind::Calc},
                           {.id = kValue1, .width = 131},
                           {.id = kLabel2, .width = 134, .kind = CellKind::Calc},
                           {.id = kValue2, .width = 122},
                           {.id = kLabel3, .width = 131, .kind = CellKind::Calc},
                           {.id = kValue3, .width = 121}});
  g.headingRows = 1;
  g.headingHeight = 0;
  // Each line gives the labels of columns 0, 2 and 4. Entered cells are typed by the operator;
  // computed cells are filled by refreshSummary. The fourth line has no third label, and its
  // kValue3 maps to no field.
  g.lines = {
      {.texts = {"本期本单位总人数", "", "全部人员收入总额", "", "本期应扣缴税额"},
       .entered = {kValue1, kValue2}, .computed = {kValue3}, .plain = {kValue1}},
      {.texts = {"其中纳税总人数", "", "纳税总收入", "", "实缴税额"},
       .entered = {kValue1}, .computed = {kValue2, kValue3}, .plain = {kValue1}},
      {.texts = {"本期非本单位总人数", "", "应纳税所得额", "", "本期欠缴税额"},
       .entered = {kValue1, kValue3}, .computed = {kValue2}, .plain = {kValue1}},
      {.texts = {"其中纳税总人数", "", "减免税额"},
       .entered = {kValue1}, .computed = {kValue2}, .plain = {kValue1, kValue3}},
  };
  return g;
}

// Trims spaces and tabs only. For example, " 110\t" gives "110", and an all-blank string gives "".
std::string trimmedText(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// An amount as the record stores it: "0.00" when it is a number, else as typed.
std::string amountText(const std::string& text) {
  return isNumber(text) ? fixedText(parseNumber(text), 2) : text;
}

// Line-record fields are addressed by index (column − 1); main-record fields are addressed by
// name.
const RecordLayout& lineLayout() { return recordLayout("RPersonalTaxDetail"); }
const RecordLayout& mainLayout() { return recordLayout("RPersonalTaxDetailmain"); }

}  // namespace

// Built once on first use and shared by every form that asks for it.
const GridDefinition& detailGrid() {
  static const GridDefinition g = makeDetail();
  return g;
}

const GridDefinition& summaryGrid() {
  static const GridDefinition g = makeSummary();
  return g;
}

// The entered flag marks cells the operator types (income total, tax owing and the four head
// counts). The amount flag decides the "0.00" formatting in collectMaterial, so head counts are
// stored exactly as typed.
const std::vector<SummaryCell>& summaryCells() {
  // In the order the values are checked before a save.
  static const std::vector<SummaryCell> cells = {
      {"IncomeAmount", 0, kValue2, true, true},
      {"RatePayIncomeAmount", 1, kValue2, false, true},
      {"RatePayMoney", 2, kValue2, false, true},
      {"TaxReduce", 3, kValue2, false, true},
      {"TaxDue", 0, kValue3, false, true},
      {"TaxFinal", 1, kValue3, false, true},
      {"TaxLack", 2, kValue3, true, true},
      {"HeadCountInCorp", 0, kValue1, true, false},
      {"TaxpayerHeadCountInCorp", 1, kValue1, true, false},
      {"HeadCountNotInCorp", 2, kValue1, true, false},
      {"TaxpayerHeadCountNotInCorp", 3, kValue1, true, false},
  };
  return cells;
}

// Linear search over the eleven cells. An unknown field throws quill::Error instead of falling
// back to a default cell.
const SummaryCell& summaryCell(const std::string& field) {
  for (const SummaryCell& c : summaryCells())
    if (field == c.field) return c;
  throw Error("汇总表没有字段 " + field);
}

// The clock may be null, which is the default in the header.
RecalcContext detailContext(const Dictionaries& dictionaries, const Clock* clock) {
  return {dictionaries, kIncomeItemsOf, clock};
}

// Empty rows are skipped, so blank lines stay blank. The footer is rebuilt once, after all rows.
void recalcAll(GridData& detail, const RecalcContext& context) {
  // The rates of every row from one index of the dictionaries.
  const RateTable rates(context.dictionaries);
  // A copy, so the caller's context never holds a pointer to the local rate table, which ends when
  // this function returns.
  RecalcContext indexed = context;
  indexed.rates = &rates;
  for (int row = 0; row < detail.rowCount(); ++row) {
    if (detail.rowIsEmpty(row)) continue;
    RowRef r(detail, row);
    recalcRow(r, indexed);
  }
  detail.refreshFooter();
}

void refreshSummary(GridData& summary, const GridData& detail) {
  // The footer holds the column totals. put ignores a total that is no number and keeps the
  // summary's earlier value. Example: reduce total 10 and external total 5 give TaxReduce "15.00".
  // Entered cells and head counts are never written here.
  const auto& total = detail.footer();
  auto put = [&](const char* field, const std::string& value) {
    const SummaryCell& c = summaryCell(field);
    if (isNumber(value)) summary.setCell(c.row, c.column, fixedText(parseNumber(value), 2));
  };
  put("RatePayIncomeAmount", total[kIncome]);
  put("RatePayMoney", total[kTaxable]);
  put("TaxDue", total[kTaxDue]);
  if (isNumber(total[kReduce]) && isNumber(total[kExternal]))
    put("TaxReduce", fixedText(parseNumber(total[kReduce]) + parseNumber(total[kExternal]), 2));
  put("TaxFinal", total[kFinal]);
}

// Without a taxpayer record, name and telephone stay empty.
DetailHeader newHeader(const Dictionaries& dictionaries, const Date& today) {
  DetailHeader h;
  if (const RTaxpayerBasicInfo* t = dictionaries.TaxpayerBasicInfoList.first()) {
    h.corpName = t->TaxpayerName;
    h.tel = t->RegSiteTel;
  }
  h.period = previousMonth(today);
  h.declareDate = isoText(today);
  return h;
}

// Only the seven amount cells are checked, in summaryCells order, and the first failure is
// returned. Head counts are not checked. The detail rows are checked afterwards, so summary faults
// are reported first.
std::optional<std::string> validateDetail(const GridData& summary, const GridData& detail) {
  const std::pair<const char*, const char*> checked[] = {
      {"IncomeAmount", "全部人员收入总额应为有效小数"},
      {"RatePayIncomeAmount", "纳税总收入应为有效小数"},
      {"RatePayMoney", "应纳税所得额应为有效小数"},
      {"TaxReduce", "减免税额应为有效小数"},
      {"TaxDue", "本期应扣缴税额应为有效小数"},
      {"TaxFinal", "实缴税额应为有效小数"},
      {"TaxLack", "本期欠缴税额应为有效小数"},
  };
  GridData& s = const_cast<GridData&>(summary);  // only read
  for (const auto& [field, text] : checked) {
    const SummaryCell& c = summaryCell(field);
    if (!RowRef(s, c.row).isNumber(c.column)) return std::string(text);
  }
  return validateGrids({&detail}, false);
}

// A row whose ID number is blank after trimming is left out whatever else it holds. Field index is
// column − 1, so kCertifNo is field 0 and kFinal is field 11.
Rows detailRecords(const GridData& detail) {
  Rows out;
  for (int row = 0; row < detail.rowCount(); ++row) {
    if (trimmedText(detail.cell(row, kCertifNo)).empty()) continue;
    Record rec(lineLayout());
    for (int c = kCertifNo; c < kDetailColumns; ++c) {
      const std::string& text = detail.cell(row, c);
      std::string value = text;
      if (c == kIncome || c == kTaxable || c == kTaxDue || c == kFinal)
        value = amountText(text);
      else if (c == kReduce || c == kExternal)
        value = isNumber(text) ? fixedText(parseNumber(text), 2) : "0.00";
      rec.at(static_cast<size_t>(c - 1)) = std::move(value);
    }
    out.push_back(std::move(rec));
  }
  return out;
}

// The declare date is always today, whatever header.declareDate holds. Amount cells are formatted;
// head counts keep their text.
MaterialContent collectMaterial(const DetailHeader& header, const GridData& summary,
                                const GridData& detail, const Date& today) {
  Record main(mainLayout());
  main["CorpName"] = header.corpName;
  main["Tel"] = header.tel;
  main["TaxTermBegin"] = isoText(header.period.begin);
  main["TaxTermEnd"] = isoText(header.period.end);
  main["DeclareDate"] = isoText(today);
  for (const SummaryCell& c : summaryCells()) {
    const std::string& text = summary.cell(c.row, c.column);
    main[c.field] = c.amount ? amountText(text) : text;
  }
  main["Accountant"] = header.accountant;
  main["Corp"] = header.corp;
  MaterialContent content;
  // One table: the main record and a single list of line records.
  content.tables.push_back({std::move(main), {detailRecords(detail)}});
  return content;
}

// Gives at least one row. A record with fewer than 12 fields leaves the rest of its row empty.
// Example: 3 records give 3 rows; none gives one empty row. Rates and taxes are taken as stored,
// not recalculated.
void replaceRows(GridData& detail, const Rows& records) {
  detail.setRowCount(std::max<int>(1, static_cast<int>(records.size())));
  for (int row = 0; row < detail.rowCount(); ++row)
    for (int c = kCertifNo; c < kDetailColumns; ++c) {
      const size_t f = static_cast<size_t>(c - 1);
      const bool stored = static_cast<size_t>(row) < records.size() &&
                          f < records[static_cast<size_t>(row)].values().size();
      detail.setCell(row, c, stored ? records[static_cast<size_t>(row)].at(f) : std::string());
    }
  detail.normaliseMoney();  // shown, summed and saved as one figure
  detail.refreshFooter();
}

// Only the first table and its first detail list are read. It throws before changing anything when
// the main record is missing. Dates that do not parse, or an empty declare date, keep the header's
// earlier values. Summary cells take the stored text unformatted.
void fillFromMaterial(const MaterialContent& content, DetailHeader& header, GridData& summary,
                      GridData& detail) {
  if (content.tables.empty() || !content.tables[0].main)
    throw Error("个人所得税明细申报表的内容不完整");
  const Record& main = *content.tables[0].main;
  header.corpName = main["CorpName"];
  header.tel = main["Tel"];
  if (auto b = parseIsoDate(main["TaxTermBegin"])) header.period.begin = *b;
  if (auto e = parseIsoDate(main["TaxTermEnd"])) header.period.end = *e;
  if (!main["DeclareDate"].empty()) header.declareDate = main["DeclareDate"];
  header.accountant = main["Accountant"];
  header.corp = main["Corp"];
  for (const SummaryCell& c : summaryCells()) summary.setCell(c.row, c.column, main[c.field]);
  const TableContent& table = content.tables[0];
  replaceRows(detail, table.details.empty() ? Rows{} : table.details[0]);
}

// replaceRows leaves one empty row, and setRowCount then restores the kInitialRows (8) empty rows.
// Company name and telephone are kept.
void resetDetail(DetailHeader& header, GridData& summary, GridData& detail, const Date& today) {
  header.accountant.clear();
  header.corp.clear();
  header.period = previousMonth(today);
  header.declareDate = isoText(today);
  for (const SummaryCell& c : summaryCells()) summary.setCell(c.row, c.column, "");
  replaceRows(detail, {});
  detail.setRowCount(kInitialRows);
  detail.refreshFooter();
}

// The index amount is the summary's TaxFinal cell, formatted as "0.00".
RSimpleInfo indexEntry(const std::string& materialId, const DetailHeader& header,
                       const GridData& summary, const TaxStatus& status, const Session& session,
                       const Date& today) {
  const SummaryCell& paid = summaryCell("TaxFinal");
  return savedIndexEntry({materialId, kClassPersonalTax, kTypeCode, kTypeName, header.period,
                          amountText(summary.cell(paid.row, paid.column)), status},
                         session, today);
}

// saveMaterial gives no name on failure, and that becomes an error here, so the caller never gets
// an empty file name.
std::string saveDetail(const MaterialContent& content, const RSimpleInfo& entry,
                       const Session& session) {
  auto fileName = saveMaterial(content, entry, session.dictionaries);
  if (!fileName) throw Error("个人所得税明细申报表无法保存");
  return *fileName;
}

// The index record carries only what deleteMaterial needs to find the file and its entry.
void deleteDetail(const std::string& materialId, const std::string& fileName,
                  const std::string& userId) {
  RSimpleInfo e;
  e.MaterialId = materialId;
  e.FileName = fileName;
  e.DataClassCode = kClassPersonalTax;
  e.MaterialTypeCode = kTypeCode;
  e.UserId = userId;
  deleteMaterial(e);
}

// When several entries match, the first in list order is used.
std::optional<RSimpleInfo> currentDetail(const Date& today, const std::string& userId) {
  InfoList list = personalTaxDetailListGet(today, userId);
  if (list.empty()) return std::nullopt;
  return list.front();
}

// A TaxTermBegin that does not parse is returned unchanged as the link text.
std::string detailMonthText(const RSimpleInfo& entry) {
  const auto begin = parseIsoDate(entry.TaxTermBegin);
  if (!begin) return entry.TaxTermBegin;
  char text[32];
  std::snprintf(text, sizeof text, "%04d年%02d月", begin->year, begin->month);
  return text;
}

// Searches by declare date within last month's period in the personal tax class. The first entry
// of type GS001 wins, and other types in that class are ignored.
std::optional<RSimpleInfo> lastMonthDetail(const Date& today, const std::string& userId) {
  const Period last = previousMonth(today);
  InfoList list =
      listByDeclareDate(isoText(last.begin), isoText(last.end), userId, kClassPersonalTax);
  for (const RSimpleInfo& e : list)
    if (e.MaterialTypeCode == kTypeCode) return e;
  return std::nullopt;
}

// Only whether a return exists matters, not its status.
std::optional<std::string> newDetailRefusal(const std::optional<RSimpleInfo>& current) {
  if (current) return std::string("本月明细表已经建立，不能新建！");
  return std::nullopt;
}

MaterialContent readDetail(const RSimpleInfo& entry, const std::string& userId) {
  auto content = readMaterial(entry.FileName, userId, kClassPersonalTax, kTypeCode);
  if (!content) throw Error("无法读取个人所得税明细申报表 " + entry.FileName);
  return std::move(*content);
}

// Only the entered-not-uploaded status opens for editing.
bool opensForEditing(const RSimpleInfo& entry) {
  return entry.TaxStutasCode == kStatusEnteredNotUploaded.code;
}

// A blank key returns −1 at once, so empty rows never match. Both sides are trimmed before
// comparing.
int findPerson(const GridData& detail, const std::string& certifNo) {
  const std::string key = trimmedText(certifNo);
  if (key.empty()) return -1;
  for (int row = 0; row < detail.rowCount(); ++row)
    if (trimmedText(detail.cell(row, kCertifNo)) == key) return row;
  return -1;
}

}  // namespace quill::persontax
