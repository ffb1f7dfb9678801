/*
 * Turns material listings into rows for the entry and declaration grids, builds and reads the HTML
 * link cells those grids show, and holds one fixed description for each of the four list kinds. A
 * row is a vector of strings whose positions are fixed: in declaration lists they are check, name,
 * amount, period, id, file and type code, and uploadEntries reads positions 4 to 6. Whether a
 * material can be reopened or viewed depends on its type's entry, and only data class "01"
 * qualifies. Link text and hrefs are escaped on writing and unescaped on parsing, so the two
 * round-trip.
 */
#include "store/declaration_lists.h"

#include <string_view>

#include "store/material_types.h"

namespace quill {

const std::vector<ChooserKind>& chooserKinds() {
  // The list is built once, on first use, in the order of chooserTypeNumbers, and is shared by
  // every later call.
  static const std::vector<ChooserKind> kinds = [] {
    std::vector<ChooserKind> out;
    for (int n : chooserTypeNumbers()) out.push_back({n, findMaterialType(materialTypeCode(n))->chooserName});
    return out;
  }();
  return kinds;
}

bool reopenableKind(int kind) {
  const MaterialTypeInfo* t = findMaterialType(materialTypeCode(kind));
  // A type qualifies only if it is known, is of data class "01" and has its flag set; viewableKind
  // applies the same test to the viewing flag.
  return t && std::string_view(t->dataClass) == "01" && t->reopens;
}

bool viewableKind(int kind) {
  const MaterialTypeInfo* t = findMaterialType(materialTypeCode(kind));
  return t && std::string_view(t->dataClass) == "01" && t->views;
}

namespace {

// Works character by character, so an existing "&amp;" is escaped again to "&amp;amp;"; for
// example a"b becomes a&quot;b.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Only these four entities are replaced, in one pass: "&amp;lt;" gives "&lt;", not "<", which
// undoes escaped exactly; any other '&' is copied as it is.
std::string unescaped(const std::string& text) {
  static const std::pair<const char*, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&')
      for (const auto& [name, c] : entities)
        if (text.compare(i, std::char_traits<char>::length(name), name) == 0) {
          out += c;
          i += std::char_traits<char>::length(name);
          replaced = true;
          break;
        }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace

std::string linkCell(const std::string& href, const std::string& text) {
  return "<p align=\"center\"><a href=\"" + escaped(href) + "\">" + escaped(text) + "</a></p>";
}

// Because escaped turns '"' and '<' into entities, an escaped href cannot contain "\">" and
// escaped text cannot contain "</a>", so the first matches found end the fields. On failure href
// and text are left as they were.
bool parseLinkCell(const std::string& cell, std::string& href, std::string& text) {
  const std::string open = "<a href=\"";
  const size_t a = cell.find(open);
  if (a == std::string::npos) return false;
  const size_t hrefEnd = cell.find("\">", a + open.size());
  if (hrefEnd == std::string::npos) return false;
  const size_t close = cell.find("</a>", hrefEnd + 2);
  if (close == std::string::npos) return false;
  href = unescaped(cell.substr(a + open.size(), hrefEnd - a - open.size()));
  text = unescaped(cell.substr(hrefEnd + 2, close - hrefEnd - 2));
  return true;
}

InputListRows inputListRows(const Date& today, const std::string& userId) {
  const SplitList split = taxTableListGet(today, userId);
  InputListRows out;
  // Numbering restarts at 1 for each of the two lists.
  int n = 0;
  for (const RSimpleInfo& e : split.entered)
    out.entered.push_back({std::to_string(++n), linkCell(e.FileName, e.MaterialTypeName),
                           e.TaxFinal, e.DeclareDate, linkCell(e.MaterialTypeCode, "删除"),
                           e.MaterialId, e.MaterialTypeCode});
  n = 0;
  for (const RSimpleInfo& e : split.others)
    out.declared.push_back({std::to_string(++n), linkCell(e.FileName, e.MaterialTypeName),
                            e.TaxFinal, e.TaxStutasName, e.OccurTime, e.MaterialId,
                            e.MaterialTypeCode});
  return out;
}

InputListRows insuranceInputListRows(const Date& today, const std::string& userId) {
  const SplitList split = insuranceListGet(today, userId);
  InputListRows out;
  int n = 0;
  for (const RSimpleInfo& e : split.entered)
    out.entered.push_back({std::to_string(++n), linkCell(e.FileName, e.MaterialTypeName),
                           e.TaxFinal, "", linkCell(e.MaterialTypeCode, "删除"), e.MaterialId,
                           e.MaterialTypeCode});
  n = 0;
  for (const RSimpleInfo& e : split.others)
    out.declared.push_back({std::to_string(++n), linkCell(e.FileName, e.MaterialTypeName),
                            e.TaxFinal, e.TaxStutasName, e.OccurTime, e.MaterialId,
                            e.MaterialTypeCode});
  return out;
}

// A period that is no date (a damaged entry) shows an empty label rather
// than hiding the whole list.
std::string safePeriodLabel(const RSimpleInfo& e) {
  try {
    return periodLabel(e.TaxTermBegin, e.TaxTermEnd);
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<ListRow> declareListRows(const Date& today, const std::string& userId) {
  std::vector<ListRow> out;
  for (const RSimpleInfo& e : taxTableListGetNotUploaded(today, userId))
    out.push_back({"", e.MaterialTypeName, e.TaxFinal, safePeriodLabel(e),
                   e.MaterialId, e.FileName, e.MaterialTypeCode});
  return out;
}

std::vector<ListRow> insuranceDeclareListRows(const Date& today, const std::string& userId) {
  std::vector<ListRow> out;
  for (const RSimpleInfo& e : insuranceListGetNotUploaded(today, userId)) {
    const auto begin = parseIsoDate(e.TaxTermBegin);
    // Uses the ISO text of the begin date: "YYYY-MM-DD" gives "YYYY年MM月"; a begin that does not
    // parse gives an empty month.
    const std::string month =
        begin ? isoText(*begin).substr(0, 4) + "年" + isoText(*begin).substr(5, 2) + "月" : "";
    out.push_back({"", e.MaterialTypeName, e.TaxFinal, month, e.MaterialId, e.FileName,
                   e.MaterialTypeCode});
  }
  return out;
}

InfoList uploadEntries(const std::vector<ListRow>& rows, const std::vector<bool>& ticked,
                       const std::string& dataClass) {
  InfoList out;
  // Stops at the shorter of the two vectors, so a row without a tick entry is treated as unticked.
  for (size_t i = 0; i < rows.size() && i < ticked.size(); ++i) {
    if (!ticked[i]) continue;
    RSimpleInfo info;
    info.DataClassCode = dataClass;
    info.MaterialId = rows[i][4];
    info.FileName = rows[i][5];
    info.MaterialTypeCode = rows[i][6];
    out.push_back(std::move(info));
  }
  return out;
}

std::optional<ListedReturn> openListedReturn(const ListRow& row, const std::string& fileName,
                                             const std::string& userId, bool viewing,
                                             const std::string& dataClass) {
  const std::string& typeCode = row[input_list::kTypeCode];
  const MaterialTypeInfo* type = findMaterialType(typeCode);
  // Gives nullopt for an unknown type, a type of another data class, or one whose view or reopen
  // flag (chosen by viewing) is off, and also when the material cannot be read.
  if (!type || type->dataClass != dataClass || !(viewing ? type->views : type->reopens))
    return std::nullopt;
  auto content = readMaterial(fileName, userId, dataClass, typeCode);
  if (!content) return std::nullopt;
  return ListedReturn{typeCode, row[input_list::kMaterialId], fileName, std::move(*content)};
}

void deleteListedReturn(const ListRow& row, const std::string& typeCode, const std::string& userId,
                        const std::string& dataClass) {
  RSimpleInfo info;
  info.MaterialId = row[input_list::kMaterialId];
  info.DataClassCode = dataClass;
  info.MaterialTypeCode = typeCode;
  info.UserId = userId;
  deleteMaterial(info);
}

// Up to five rows, the height fits them plus 4 pixels: 3 rows of 20 give 64. Above five rows, the
// height is fixed at 130 whatever the row height.
int listGridHeight(int rows, int rowHeight) { return rows > 5 ? 130 : rows * rowHeight + 4; }

const InputListKind& returnInputList() {
  // Built once on first call. Each heading list has seven entries, one per position in the rows
  // from inputListRows, and the id and type-code columns have width 0.
  static const InputListKind kind{
      .objectName = "TaxTableInputForm",
      .caption = "申报表录入",
      .newButton = "新增申报表",
      .dataClass = kClassReturns,
      .enteredHeadings = {"序号", "资料名称", "实纳金额", "录入日期", "操作", "资料ID", "资料类型编码"},
      .enteredWidths = {40, 210, 104, 104, 104, 0, 0},
      .declaredHeadings = {"序号", "资料名称", "实纳金额", "状态", "上传日期", "资料ID", "资料类型代码"},
      .declaredWidths = {40, 210, 104, 104, 104, 0, 0},
      .rows = inputListRows,
  };
  return kind;
}

const InputListKind& insuranceInputList() {
  // The fourth entered column and the fifth declared column have blank headings and width 0,
  // matching the empty date in insurance entered rows.
  static const InputListKind kind{
      .objectName = "InsuranceInputForm",
      .caption = "社保信息录入",
      .newButton = "新建",
      .dataClass = kClassInsurance,
      .enteredHeadings = {"序号", "资料名称", "应纳金额", "", "操作", "资料ID", "资料类型编码"},
      .enteredWidths = {40, 250, 136, 0, 136, 0, 0},
      .declaredHeadings = {"序号", "资料名称", "应纳金额", "状态", "", "资料ID", "资料类型编码"},
      .declaredWidths = {40, 250, 136, 136, 0, 0, 0},
      .rows = insuranceInputListRows,
  };
  return kind;
}

const DeclareListKind& returnDeclareList() {
  static const DeclareListKind kind{
      .objectName = "taxTableDeclareForm",
      .caption = "纳税申报表在线上传",
      .title = "在线申报",
      .dataClass = kClassReturns,
      .headings = {"", "资料名称", "实纳税额", "所属期", "资料ID", "文件名", "资料类型编码"},
      .rows = declareListRows,
  };
  return kind;
}

const DeclareListKind& insuranceDeclareList() {
  static const DeclareListKind kind{
      .objectName = "insuranceDeclareForm",
      .caption = "社保信息在线上传",
      .title = "社保信息上传",
      .dataClass = kClassInsurance,
      .headings = {"", "资料名称", "应纳税额", "所属期", "资料ID", "文件名", "资料类型编码"},
      .rows = insuranceDeclareListRows,
  };
  return kind;
}

}  // namespace quill
