/*
 * Turns the session's dictionaries into rows of text for the registration queries and leaves the
 * display to the forms. The taxpayer and the bank are each the first record of their list. When a
 * list is empty, a static default record is read instead, and the Names helper skips every code
 * lookup so those cells stay empty. The authorisation rows take their filing deadlines for the
 * month that holds today.
 */
#include "queries/taxpayer_info.h"

#include "base/utf8.h"
#include "store/dictionaries.h"
#include "store/material_types.h"

namespace quill {

namespace {

// Code-to-name lookups for one record's codes. Without a record nothing is
// looked up, since a name list may hold a record with an empty code.
struct Names {
  const Dictionaries& d;
  bool haveRecord;
  std::string operator()(std::string (*lookup)(const Dictionaries&, const std::string&),
                         const std::string& code) const {
    return haveRecord ? lookup(d, code) : std::string();
  }
};

}  // namespace

TextTable identityRows(const Dictionaries& d, const std::string& taxRegCode) {
  // A missing record leaves the name and address empty, but the management code passed in is still
  // shown.
  const RTaxpayerBasicInfo* t = d.TaxpayerBasicInfoList.first();
  return {
      {"纳税人管理代码：", taxRegCode},
      {"纳税人名称：", t ? t->TaxpayerName : ""},
      {"注册地址：", t ? t->RegAddress : ""},
  };
}

TextTable registrationRows(const Dictionaries& d) {
  const RTaxpayerBasicInfo* found = d.TaxpayerBasicInfoList.first();
  static const RTaxpayerBasicInfo none;
  const RTaxpayerBasicInfo& t = found ? *found : none;
  const Names name{d, found != nullptr};
  return {
      {"国民经济行业：", name(GetGbTrade, t.GbTradeCode), "登记注册类型：",
       name(GetRegisterationType, t.RegTypeCode)},
      {"税务登记证号码：", t.TaxpayerId, "法人名称：", t.JurpName},
      {"纳税人状态：", name(GetTaxpayerStatus, t.TaxpayerStatusCode), "税务登记证类型：",
       name(GetTaxpayerType, t.TaxpayerTypeCode)},
      {"经营行业：", name(GetManageTrade, t.ManageCode), "社保标志：",
       name(GetSocTaxpayerFlag, t.SocTaxpayerFlag)},
      {"开业日期：", leftChars(t.PracticeDate, 10), "", ""},
  };
}

TextTable authorisationRows(const Dictionaries& d, const Date& today) {
  const Period month = currentMonth(today);
  const std::string begin = isoText(month.begin), end = isoText(month.end);
  TextTable rows{{"编号", "税种", "税目", "征税范围", "应纳税额(元/年)", "申报期限"}};
  for (const RLevyAuthDetail& r : d.LevyAuthDetailList.records) {
    // rows.size() is read before the push, with the heading already in, so the first record is
    // numbered 1 and the second 2.
    rows.push_back({std::to_string(rows.size()), r.TaxTypeCode, r.TaxItemCode, r.ArticleItemCode,
                    r.SuitTax, getDeclareTermOfTaxType(d, r.TaxTypeCode, begin, end)});
  }
  return rows;
}

std::string authorisationStatus(const Dictionaries& d, int column, const std::string& cellText) {
  // An empty cell returns at once without a lookup. Any column other than the three code columns,
  // the number column included, gives empty text.
  if (cellText.empty()) return {};
  switch (column) {
    case kAuthTaxType:
      return taxTypeName(d, cellText);
    case kAuthTaxItem:
      return taxItemName(d, cellText);
    case kAuthArticleItem:
      return articleItemName(d, cellText);
    default:
      return {};
  }
}

int authorisationGridHeight(std::size_t recordCount, int rowHeight) {
  // 3 records at row height 20 make 5 rows, so 5 × 20 + 4 = 104 pixels; 4 records make 6 rows and
  // get the fixed 130.
  const std::size_t rows = recordCount + 2;
  if (rows > 5) return 130;
  return static_cast<int>(rows) * rowHeight + 4;
}

TextTable bankRows(const Dictionaries& d) {
  const RBankInfo* found = d.BankInfoList.first();
  static const RBankInfo none;
  const RBankInfo& b = found ? *found : none;
  const Names name{d, found != nullptr};
  return {
      {"纳税人开户帐号：", b.BankAccount},
      {"银行名称：", name(GetPubBankInfoName, b.BankCode)},
      {"银行种类：", name(GetPubBankTypeName, b.BankTypeCode)},
  };
}

}  // namespace quill
