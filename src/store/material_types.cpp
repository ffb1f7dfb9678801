/*
 * Holds the fixed table of material types and the lookups built on it: code to number and back,
 * the type lists of the chooser, the index and the history search, the tax type and article item
 * of each return code, the standard periods and their labels, and the levy deadlines read from the
 * dictionaries. The table is a function-local static built on first use; lookups scan it in order
 * and return pointers into it that stay valid for the whole run.
 */
#include "store/material_types.h"

#include <string_view>

#include "base/error.h"
#include "store/dictionaries.h"

namespace quill {

// Numbers are not contiguous (no 15, nothing from 21 to 26), so numbers index nothing; entries
// with an empty indexName are left out of the index.
const std::vector<MaterialTypeInfo>& materialTypes() {
  // Returns: offered types reopen and view; the three kinds the chooser does
  // not offer only open from the lists (SB006 from both, SB010 and SB014 read-only).
  static const std::vector<MaterialTypeInfo> types = {
      {.code = "SB001", .number = 1, .dataClass = "01", .indexName = "营业税纳税解缴申报表",
       .chooserName = "营业税纳税(解缴)申报表", .caption = "营业税纳税（解缴）申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "SB002", .number = 2, .dataClass = "01", .indexName = "资源税纳税申报表",
       .chooserName = "资源税纳税申报表", .caption = "资源税纳税申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "SB003", .number = 3, .dataClass = "01", .indexName = "城市维护建设税教育费附加申报表",
       .chooserName = "城市维护建设税、教育费附加申报表",
       .caption = "城市维护建设税、教育费附加申报表", .offered = true, .reopens = true, .views = true},
      {.code = "SB004", .number = 4, .dataClass = "01", .indexName = "印花税纳税申报表",
       .chooserName = "印花税纳税申报表", .caption = "印花税纳税申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "SB005", .number = 5, .dataClass = "01", .indexName = "企业所得税纳税预缴申报表",
       .chooserName = "企业所得税纳税预缴申报表", .caption = "企业所得税纳税预缴申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "SB006", .number = 6, .dataClass = "01", .indexName = "",
       .chooserName = "事业单位、社会团体、民办非企业单位企业所得税纳税申报表",
       .caption = "事业单位、社会团体、民办非企业单位企业所得税纳税申报表",
       .offered = false, .reopens = true, .views = true},
      {.code = "SB007", .number = 7, .dataClass = "01", .indexName = "个人所得税扣缴义务人报表表汇总",
       .chooserName = "个人所得税扣缴义务人报告表（汇总）",
       .caption = "个人所得税扣缴义务人报告表（汇总）", .offered = true, .reopens = true, .views = true},
      {.code = "SB008", .number = 8, .dataClass = "01",
       .indexName = "水利建设基金帮困基金文化事业建设费缴费申报表",
       .chooserName = "水利建设帮困基金文化事业建设费缴费申报表",
       .caption = "水利建设基金 帮困基金  文化事业建设费缴费申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "SB009", .number = 9, .dataClass = "01", .indexName = "房产税纳税申报表",
       .chooserName = "房产税纳税申报表", .caption = "房产税纳税申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "SB010", .number = 10, .dataClass = "01", .indexName = "",
       .chooserName = "车船使用税纳税申报表", .caption = "车船使用税纳税申报表",
       .offered = false, .reopens = false, .views = true},
      {.code = "SB011", .number = 11, .dataClass = "01", .indexName = "城镇土地使用税纳税申报表",
       .chooserName = "城镇土地使用税纳税申报表", .caption = "城镇土地使用税纳税申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "SHB01", .number = 12, .dataClass = "04", .indexName = "社会保险费缴费申报表",
       .chooserName = "岚泽省社会保险费缴费申报表", .caption = "岚泽省社会保险费缴费申报表",
       .offered = false, .reopens = true, .views = true},
      {.code = "SB013", .number = 13, .dataClass = "01", .indexName = "城市房地产税纳税申报表",
       .chooserName = "城市房地产税纳税申报表", .caption = "城市房地产税纳税申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "SB014", .number = 14, .dataClass = "01", .indexName = "",
       .chooserName = "土地增值税纳税申报表", .caption = "土地增值税纳税申报表",
       .offered = false, .reopens = false, .views = true},
      {.code = "SB016", .number = 16, .dataClass = "01", .indexName = "企业所得税年度纳税申报表",
       .chooserName = "企业所得税年度纳税申报表", .caption = "企业所得税年度纳税申报表",
       .offered = true, .reopens = true, .views = true},
      {.code = "CW001", .number = 17, .dataClass = "02", .indexName = "资产负债表类"},
      {.code = "CW002", .number = 18, .dataClass = "02", .indexName = "利润及利润分配表类"},
      {.code = "CW003", .number = 19, .dataClass = "02", .indexName = "现金流量表类"},
      {.code = "GS001", .number = 20, .dataClass = "03", .indexName = "个人所得税代扣代缴明细信息查询"},
      {.code = "SB027", .number = 27, .dataClass = "01", .indexName = "车船使用牌照税纳税申报表",
       .chooserName = "车船使用牌照税纳税申报表", .caption = "车船使用牌照税纳税申报表",
       .offered = true, .reopens = true, .views = true},
  };
  return types;
}

// Linear scan; nullptr for an unknown code, which getVOByXml uses to reject a file.
const MaterialTypeInfo* findMaterialType(const std::string& code) {
  for (const MaterialTypeInfo& t : materialTypes())
    if (code == t.code) return &t;
  return nullptr;
}

int materialTypeNumber(const std::string& code) {
  const MaterialTypeInfo* t = findMaterialType(code);
  // No entry has number 0, so 0 marks an unknown code.
  return t ? t->number : 0;
}

// Reverse lookup; a number with no entry, such as 15, gives an empty code.
std::string materialTypeCode(int number) {
  for (const MaterialTypeInfo& t : materialTypes())
    if (t.number == number) return t.code;
  return {};
}

const std::vector<int>& chooserTypeNumbers() {
  // Computed once on first call; the offered types in table order.
  static const std::vector<int> numbers = [] {
    std::vector<int> out;
    for (const MaterialTypeInfo& t : materialTypes())
      if (t.offered) out.push_back(t.number);
    return out;
  }();
  return numbers;
}

// Grouped by data class "01" to "04", table order within each; SB027 therefore precedes CW001 and
// SHB01 comes last. The three types without an index name are dropped, leaving the 17 entries of
// the initial index.
std::vector<const MaterialTypeInfo*> indexedMaterialTypes() {
  std::vector<const MaterialTypeInfo*> out;
  for (const char* dataClass : {"01", "02", "03", "04"})
    for (const MaterialTypeInfo& t : materialTypes())
      if (*t.indexName && std::string_view(t.dataClass) == dataClass) out.push_back(&t);
  return out;
}

const std::vector<int>& historySearchTypeNumbers() {
  static const std::vector<int> numbers = [] {
    std::vector<int> out;
    for (const MaterialTypeInfo& t : materialTypes())
      if (std::string_view(t.dataClass) == "01" && *t.chooserName) out.push_back(t.number);
    return out;
  }();
  return numbers;
}

namespace {
struct TaxTypeRow {
  const char* code;
  const char* taxType;
  const char* articleItem;
};
// Some rows are keyed by codes longer than the type codes, such as "SB0031"; SB003, SB008, SB009
// and SB013 themselves have no row, so taxTypeOf gives them an empty string.
constexpr TaxTypeRow kTaxTypes[] = {
    {"SB001", "03", ""},  {"SB002", "08", ""},        {"SB0031", "10", ""},
    {"SB0032", "70", ""}, {"SB004", "12", ""},        {"SB005", "04", ""},
    {"SB007", "07", ""},  {"SB0081", "96", ""},       {"SB0082", "95", ""},
    {"SB0083", "82", ""}, {"SB0091", "11", "110001"}, {"SB0092", "11", "110002"},
    {"SB011", "13", ""},  {"SB0131", "29", "290101"}, {"SB0132", "29", "290201"},
    {"SB027", "28", ""},
};
const TaxTypeRow* taxTypeRow(const std::string& code) {
  for (const TaxTypeRow& r : kTaxTypes)
    if (code == r.code) return &r;
  return nullptr;
}
}  // namespace

std::string taxTypeOf(const std::string& code) {
  const TaxTypeRow* r = taxTypeRow(code);
  // Empty for a code without a row.
  return r ? r->taxType : "";
}

std::string fixedArticleItemOf(const std::string& code) {
  const TaxTypeRow* r = taxTypeRow(code);
  // Empty both for a code without a row and for a row without a fixed item; most rows have none.
  return r ? r->articleItem : "";
}

Period currentMonth(const Date& today) {
  return {firstDayOfMonth(today), lastDayOfMonth(today)};
}

Period previousMonth(const Date& today) {
  // January wraps to December of the previous year: 2024-01-15 gives 2023-12-01 to 2023-12-31.
  Date d = today.month == 1 ? Date{today.year - 1, 12, 1} : Date{today.year, today.month - 1, 1};
  return {d, lastDayOfMonth(d)};
}

Period currentHalfYear(const Date& today) {
  // Months 1 to 6 give the first half, 7 to 12 the second.
  if (today.month <= 6) return {{today.year, 1, 1}, {today.year, 6, 30}};
  return {{today.year, 7, 1}, {today.year, 12, 31}};
}

Period previousYear(const Date& today) {
  return {{today.year - 1, 1, 1}, {today.year - 1, 12, 31}};
}

std::string periodLabel(const Date& begin, const Date& end) {
  // Only the months are compared; days and the end's year are ignored, and the year comes from
  // `begin`.
  const int b = begin.month, e = end.month;
  const std::string year = isoText(begin).substr(0, 4) + "年";
  // The full year is tested first, so January to December is "yyyy年", never "下半年".
  if (b == 1 && e == 12) return year;
  if (b == 1 && e == 3) return year + "1季度";
  if (b == 4 && e == 6) return year + "2季度";
  if (b == 7 && e == 9) return year + "3季度";
  if (b == 10 && e == 12) return year + "4季度";
  if (b == 1 && e == 6) return year + "上半年";
  if (b == 7 && e == 12) return year + "下半年";
  // A single month takes its zero-padded number from the ISO text: 2024-03-01 to 2024-03-31 gives
  // "2024年03月". Spans matching none of these cases, like January to February, give an empty label.
  if (b == e) return year + isoText(begin).substr(5, 2) + "月";
  return {};
}

std::string periodLabel(const std::string& begin, const std::string& end) {
  auto b = parseIsoDate(begin);
  auto e = parseIsoDate(end);
  // The message names `begin` when it fails, otherwise `end`.
  if (!b || !e) throw Error("“" + (b ? end : begin) + "”不是有效的日期");
  return periodLabel(*b, *e);
}

// When several records match, the last one's code is kept; empty when none match.
std::string levyTermCodeOf(const Dictionaries& d, const std::string& taxType) {
  std::string termCode;
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records)
    if (a.TaxTypeCode == taxType) termCode = a.CostomTermCode;  // the last one wins
  return termCode;
}

namespace {

// The deadline field of the levy term that applies to a tax type and period.
std::string levyTerm(const Dictionaries& d, const std::string& taxType, const std::string& begin,
                     const std::string& end, std::string RLvyCustomTerm::*field) {
  // An empty term code still runs the search, matching only records whose term code is empty.
  const std::string termCode = levyTermCodeOf(d, taxType);
  std::string result;
  // Begin and end must equal the record's strings exactly; of several matches the last wins, and
  // no match gives an empty result.
  for (const RLvyCustomTerm& t : d.LvyCustomTermList.records)
    if (t.TaxTypeCode == taxType && t.LvyCustomTermCode == termCode && t.TaxTermStart == begin &&
        t.TaxTermEnd == end)
      result = t.*field;
  return result;
}

}  // namespace

std::string getDeclareTerm(const Dictionaries& d, const std::string& returnCode,
                           const std::string& begin, const std::string& end) {
  // The return code goes through taxTypeOf first; a code without a row searches with an empty tax
  // type.
  return levyTerm(d, taxTypeOf(returnCode), begin, end, &RLvyCustomTerm::LvyTermDate);
}

std::string getPaymentTerm(const Dictionaries& d, const std::string& returnCode,
                           const std::string& begin, const std::string& end) {
  // Same lookup as getDeclareTerm, reading CustomTermDate instead of LvyTermDate.
  return levyTerm(d, taxTypeOf(returnCode), begin, end, &RLvyCustomTerm::CustomTermDate);
}

std::string getDeclareTermOfTaxType(const Dictionaries& d, const std::string& taxType,
                                    const std::string& begin, const std::string& end) {
  // Takes the tax type directly, skipping the return-code table.
  return levyTerm(d, taxType, begin, end, &RLvyCustomTerm::LvyTermDate);
}

std::string getPaymentTermOfTaxType(const Dictionaries& d, const std::string& taxType,
                                    const std::string& begin, const std::string& end) {
  return levyTerm(d, taxType, begin, end, &RLvyCustomTerm::CustomTermDate);
}

}  // namespace quill
