#include "store/material_types.h"

#include "base/error.h"
#include "store/dictionaries.h"

namespace quill {

const std::vector<MaterialTypeInfo>& materialTypes() {
  static const std::vector<MaterialTypeInfo> types = {
      {"SB001", 1, "01", "营业税纳税解缴申报表", "营业税纳税(解缴)申报表"},
      {"SB002", 2, "01", "资源税纳税申报表", "资源税纳税申报表"},
      {"SB003", 3, "01", "城市维护建设税教育费附加申报表", "城市维护建设税、教育费附加申报表"},
      {"SB004", 4, "01", "印花税纳税申报表", "印花税纳税申报表"},
      {"SB005", 5, "01", "企业所得税纳税预缴申报表", "企业所得税纳税预缴申报表"},
      {"SB006", 6, "01", "", "事业单位、社会团体、民办非企业单位企业所得税纳税申报表"},
      {"SB007", 7, "01", "个人所得税扣缴义务人报表表汇总", "个人所得税扣缴义务人报告表（汇总）"},
      {"SB008", 8, "01", "水利建设基金帮困基金文化事业建设费缴费申报表",
       "水利建设帮困基金文化事业建设费缴费申报表"},
      {"SB009", 9, "01", "房产税纳税申报表", "房产税纳税申报表"},
      {"SB010", 10, "01", "", "车船使用税纳税申报表"},
      {"SB011", 11, "01", "城镇土地使用税纳税申报表", "城镇土地使用税纳税申报表"},
      {"SHB01", 12, "04", "社会保险费缴费申报表", ""},
      {"SB013", 13, "01", "城市房地产税纳税申报表", "城市房地产税纳税申报表"},
      {"SB014", 14, "01", "", "土地增值税纳税申报表"},
      {"SB016", 16, "01", "企业所得税年度纳税申报表", "企业所得税年度纳税申报表"},
      {"CW001", 17, "02", "资产负债表类", ""},
      {"CW002", 18, "02", "利润及利润分配表类", ""},
      {"CW003", 19, "02", "现金流量表类", ""},
      {"GS001", 20, "03", "个人所得税代扣代缴明细信息查询", ""},
      {"SB027", 27, "01", "车船使用牌照税纳税申报表", "车船使用牌照税纳税申报表"},
  };
  return types;
}

const MaterialTypeInfo* findMaterialType(const std::string& code) {
  for (const MaterialTypeInfo& t : materialTypes())
    if (code == t.code) return &t;
  return nullptr;
}

int materialTypeNumber(const std::string& code) {
  const MaterialTypeInfo* t = findMaterialType(code);
  return t ? t->number : 0;
}

std::string materialTypeCode(int number) {
  for (const MaterialTypeInfo& t : materialTypes())
    if (t.number == number) return t.code;
  return {};
}

const std::vector<int>& chooserTypeNumbers() {
  static const std::vector<int> numbers = {1, 2, 3, 4, 5, 7, 8, 9, 11, 13, 16, 27};
  return numbers;
}

const std::vector<int>& historySearchTypeNumbers() {
  static const std::vector<int> numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 27};
  return numbers;
}

namespace {
struct TaxTypeRow {
  const char* code;
  const char* taxType;
  const char* articleItem;
};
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
  return r ? r->taxType : "";
}

std::string fixedArticleItemOf(const std::string& code) {
  const TaxTypeRow* r = taxTypeRow(code);
  return r ? r->articleItem : "";
}

Period currentMonth(const Date& today) {
  return {firstDayOfMonth(today), lastDayOfMonth(today)};
}

Period previousMonth(const Date& today) {
  Date d = today.month == 1 ? Date{today.year - 1, 12, 1} : Date{today.year, today.month - 1, 1};
  return {d, lastDayOfMonth(d)};
}

Period currentHalfYear(const Date& today) {
  if (today.month <= 6) return {{today.year, 1, 1}, {today.year, 6, 30}};
  return {{today.year, 7, 1}, {today.year, 12, 31}};
}

Period previousYear(const Date& today) {
  return {{today.year - 1, 1, 1}, {today.year - 1, 12, 31}};
}

std::string periodLabel(const Date& begin, const Date& end) {
  const int b = begin.month, e = end.month;
  const std::string year = isoText(begin).substr(0, 4) + "年";
  if (b == 1 && e == 12) return year;
  if (b == 1 && e == 3) return year + "1季度";
  if (b == 4 && e == 6) return year + "2季度";
  if (b == 7 && e == 9) return year + "3季度";
  if (b == 10 && e == 12) return year + "4季度";
  if (b == 1 && e == 6) return year + "上半年";
  if (b == 7 && e == 12) return year + "下半年";
  if (b == e) return year + isoText(begin).substr(5, 2) + "月";
  return {};
}

std::string periodLabel(const std::string& begin, const std::string& end) {
  auto b = parseIsoDate(begin);
  auto e = parseIsoDate(end);
  if (!b || !e) throw Error("“" + (b ? end : begin) + "”不是有效的日期");
  return periodLabel(*b, *e);
}

namespace {

// The deadline field of the levy term that applies to a tax type and period.
std::string levyTerm(const Dictionaries& d, const std::string& taxType, const std::string& begin,
                     const std::string& end, std::string RLvyCustomTerm::*field) {
  std::string termCode;
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records)
    if (a.TaxTypeCode == taxType) termCode = a.CostomTermCode;  // the last one wins
  std::string result;
  for (const RLvyCustomTerm& t : d.LvyCustomTermList.records)
    if (t.TaxTypeCode == taxType && t.LvyCustomTermCode == termCode && t.TaxTermStart == begin &&
        t.TaxTermEnd == end)
      result = t.*field;
  return result;
}

}  // namespace

std::string getDeclareTerm(const Dictionaries& d, const std::string& returnCode,
                           const std::string& begin, const std::string& end) {
  return levyTerm(d, taxTypeOf(returnCode), begin, end, &RLvyCustomTerm::LvyTermDate);
}

std::string getPaymentTerm(const Dictionaries& d, const std::string& returnCode,
                           const std::string& begin, const std::string& end) {
  return levyTerm(d, taxTypeOf(returnCode), begin, end, &RLvyCustomTerm::CustomTermDate);
}

std::string getDeclareTermOfTaxType(const Dictionaries& d, const std::string& taxType,
                                    const std::string& begin, const std::string& end) {
  return levyTerm(d, taxType, begin, end, &RLvyCustomTerm::LvyTermDate);
}

}  // namespace quill
