/*
 * Gives the monthly and half-yearly return headers their default values and period, the texts of
 * the header and declaration grids, the period check and the conversion to and from a stored main
 * record. On opening, a form uses defaultHeaderValues and defaultPeriod. For display it uses
 * headerCells and declarationCells. Before a save, checkPeriod must pass, then mainRecord builds
 * the record. restoreHeader reverses mainRecord. The seven declaration cells that mainRecord reads
 * and restoreHeader writes are exactly the cells declarationEditable allows. The own-header
 * helpers do the same job for OwnBlock tables by field name.
 */
#include "returns/return_header.h"

#include <algorithm>

#include "base/error.h"

namespace quill {

HeaderValues defaultHeaderValues(const Session& session) {
  HeaderValues v;
  v.TaxRegCode = session.TaxRegCode;
  // An empty dictionary list gives a null first(), and the matching values then stay empty.
  if (const RTaxpayerBasicInfo* t = session.dictionaries.TaxpayerBasicInfoList.first()) {
    v.TaxpayerName = t->TaxpayerName;
    v.TaxpayerId = t->TaxpayerId;
  }
  if (const RBankInfo* b = session.dictionaries.BankInfoList.first()) v.BankAccount = b->BankAccount;
  return v;
}

Period defaultPeriod(HeaderKind kind, const Date& today) {
  return kind == HeaderKind::Monthly ? previousMonth(today) : currentHalfYear(today);
}

HeaderCells headerCells(HeaderKind kind, const HeaderValues& v) {
  if (kind == HeaderKind::Monthly)
    return {{{"管理代码", v.TaxRegCode, "纳税人名称", v.TaxpayerName, "", ""},
             {"税务登记证号", v.TaxpayerId, "银行帐号", v.BankAccount, "", ""},
             {"申报类型", "正常申报", "征收方式", "查账征收", "缴款方式", "实时扣款"}}};
  return {{{"管理代码", v.TaxRegCode, "纳税人名称", v.TaxpayerName, "", ""},
           {"税务登记证号", v.TaxpayerId, "银行帐号", v.BankAccount, "征收方式", "查账征收"},
           {"申报类型", "正常申报", "征收类型", "正常开票", "缴款方式", "实时扣款"}}};
}

std::vector<CellSpan> headerSpans(HeaderKind kind) {
  // Column 3 spans three columns wherever columns 4 and 5 of that row are empty. That is row 0 in
  // both kinds, and row 1 only in the monthly grid, where the bank account stretches across.
  if (kind == HeaderKind::Monthly) return {{0, 3, 3}, {1, 3, 3}};
  return {{0, 3, 3}};
}

bool isHeaderLabel(HeaderKind kind, int row, int column) {
  if (column == 0 || column == 2) return true;
  // For example, (2,4) is a label in both kinds, (1,4) only in the half-yearly grid, and (0,4) in
  // neither.
  if (column == 4) return row == 2 || (kind == HeaderKind::HalfYearly && row == 1);
  return false;
}

HeaderCells declarationCells() {
  return {{{"法定代表人(业主)签章：", "", "授权人签章：", "", "法定代表人签章：", ""},
           {"主管会计签字：", "", "委托代理合同号码：", "", "代理人盖章：", ""},
           {"", "", "授权人电话：", "", "", ""}}};
}

std::array<int, 6> declarationWidths(HeaderKind kind) {
  // Both width sets add up to 708.
  if (kind == HeaderKind::Monthly) return {146, 115, 114, 113, 110, 110};
  return {148, 109, 118, 109, 118, 106};
}

bool declarationEditable(int row, int column) {
  if (column == 3) return row >= 0 && row <= 2;
  return (column == 1 || column == 5) && (row == 0 || row == 1);
}

std::optional<std::string> checkPeriod(HeaderKind kind, const Period& period, const Date& today) {
  // The year test runs first, so a half-yearly period that starts in the previous year reports the
  // year message even if its order is also wrong.
  if (kind == HeaderKind::HalfYearly &&
      (period.begin.year != today.year || period.end.year != today.year))
    return std::string("税款所属期必须在本年内！");
  // The end must lie at least one day after the start.
  if (!(period.begin < period.end)) return std::string("税款所属期范围不对！");
  return std::nullopt;
}

const RecordLayout& mainRecordLayout(HeaderKind kind) {
  return recordLayout(kind == HeaderKind::Monthly ? "RSB001Main" : "RSB009Main");
}

Record mainRecord(HeaderKind kind, const Period& period, const HeaderValues& values,
                  const HeaderCells& declaration, const Date& today) {
  Record m(mainRecordLayout(kind));
  m["TaxTermBegin"] = isoText(period.begin);
  m["TaxTermEnd"] = isoText(period.end);
  m["DeclareDate"] = isoText(today);
  m["TaxRegCode"] = values.TaxRegCode;
  m["TaxpayerName"] = values.TaxpayerName;
  m["TaxpayerId"] = values.TaxpayerId;
  // The fixed codes stand for the fixed texts of the header grid. The half-yearly record gets two
  // levy codes, where the monthly record gets one.
  m["DeclareTypeCode"] = "01";
  m["PayMode"] = "01";
  m["BankAccount"] = values.BankAccount;
  if (kind == HeaderKind::Monthly) {
    m["LevyMethodCode"] = "01";
  } else {
    m["LevyTypeCode"] = "01";
    m["LevyManaMethod"] = "01";
  }
  // Reads the seven editable declaration cells. restoreHeader writes them back to the same
  // positions.
  m["Taxpayer_1"] = declaration[0][1];
  m["Taxpayer_2"] = declaration[1][1];
  m["Authorize_1"] = declaration[0][3];
  m["Authorize_2"] = declaration[1][3];
  m["Authorize_3"] = declaration[2][3];
  m["Agent_1"] = declaration[0][5];
  m["Agent_2"] = declaration[1][5];
  return m;
}

namespace {
// A field of a stored main record, empty when its record type has none.
std::string fieldOf(const Record& r, const std::string& name) {
  // The layout's field list is checked before indexing, so a record type that lacks the field
  // yields an empty string.
  const auto& f = r.layout().fields;
  return std::find(f.begin(), f.end(), name) != f.end() ? r[name] : std::string();
}
bool hasField(const Record& r, const std::string& name) {
  const auto& f = r.layout().fields;
  return std::find(f.begin(), f.end(), name) != f.end();
}
}  // namespace

bool OwnBlock::isField(int row, int column) const {
  for (const BlockField& f : fields)
    if (f.row == row && f.column == column) return true;
  return false;
}

Period ownDefaultPeriod(const Date& today) { return currentMonth(today); }

BlockCells ownBlockCells(const OwnBlock& block, const std::map<std::string, std::string>& values) {
  // Starts from a copy of the labels, with every row padded or cut to the column count. A field
  // missing from `values` keeps its label text. A field whose row or column lies outside the block
  // makes at() throw.
  BlockCells cells = block.labels;
  for (auto& row : cells) row.resize(block.widths.size());
  for (const BlockField& f : block.fields)
    if (auto it = values.find(f.field); it != values.end())
      cells.at(static_cast<size_t>(f.row)).at(static_cast<size_t>(f.column)) = it->second;
  return cells;
}

void fillFromBlock(Record& main, const OwnBlock& block, const BlockCells& cells) {
  for (const BlockField& f : block.fields) {
    // Fields the main record's layout lacks are skipped. A cell position beyond `cells` stores an
    // empty string.
    if (!hasField(main, f.field)) continue;
    const auto r = static_cast<size_t>(f.row), c = static_cast<size_t>(f.column);
    main[f.field] = r < cells.size() && c < cells[r].size() ? cells[r][c] : std::string();
  }
}

BlockCells blockFromRecord(const OwnBlock& block, const Record& main) {
  std::map<std::string, std::string> values;
  // Every field gets an entry, empty when the record lacks it, so each value cell is overwritten.
  for (const BlockField& f : block.fields) values[f.field] = fieldOf(main, f.field);
  return ownBlockCells(block, values);
}

void restoreHeader(const Record& main, Period& period, HeaderValues& values,
                   HeaderCells& declaration) {
  auto begin = parseIsoDate(fieldOf(main, "TaxTermBegin"));
  auto end = parseIsoDate(fieldOf(main, "TaxTermEnd"));
  // Both dates are checked before anything is assigned, so on a throw the caller's period, values
  // and declaration keep their old contents.
  if (!begin || !end)
    throw Error("申报表的税款所属期“" + fieldOf(main, "TaxTermBegin") + "”至“" +
                fieldOf(main, "TaxTermEnd") + "”不是有效的日期。");
  period = {*begin, *end};
  values.TaxRegCode = fieldOf(main, "TaxRegCode");
  values.TaxpayerName = fieldOf(main, "TaxpayerName");
  values.TaxpayerId = fieldOf(main, "TaxpayerId");
  values.BankAccount = fieldOf(main, "BankAccount");
  // Resetting to the bare declaration grid first clears entries from any earlier return.
  declaration = declarationCells();
  declaration[0][1] = fieldOf(main, "Taxpayer_1");
  declaration[1][1] = fieldOf(main, "Taxpayer_2");
  declaration[0][3] = fieldOf(main, "Authorize_1");
  declaration[1][3] = fieldOf(main, "Authorize_2");
  declaration[2][3] = fieldOf(main, "Authorize_3");
  declaration[0][5] = fieldOf(main, "Agent_1");
  declaration[1][5] = fieldOf(main, "Agent_2");
}

}  // namespace quill
