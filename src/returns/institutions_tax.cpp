/*
 * Defines the SB006 return of public institutions: a header block of taxpayer and bank fields, one
 * sheet of fixed lines with a book amount and an adjusted amount, and the form checks. The sheet
 * sets no recalc, so every amount is typed. The share line and the lines from kFirstTaxLine on
 * show a dash in place of a book amount, both when the sheet is built and again after a stored
 * file is loaded. The final tax is the text of the last line's adjusted amount, which the form
 * check requires to be a number.
 */
#include "returns/institutions_tax.h"

#include "engine/sheet.h"

namespace quill {

using namespace institutions_tax;

namespace {

constexpr const char* kDash = "——";

// The line labels, line 1 first.
const char* const kLabels[kLines] = {
    "一、收入总额", "1.财政补助收入", "2.上级补助收入", "3.拨入专款", "4.事业收入", "5.经营收入",
    "6.附属单位缴款", "7.其他收入", "二、准予扣除的免征企业所得税收入项目金额",
    "1.国务院、财政部批准收取，并纳入预算及预算外专户管理的基金、资金、附加收入",
    "2.国务院、省政府批准收取，并纳入预算及预算外专户管理的行政事业性收费",
    "3.经财政部核准不上缴专户管理的预算外资金", "4.从主管部门、上级单位取得的专项补助收入",
    "5.从所属独立核算单位税后利润中取得的收入", "6.社会团体取得的各级政府资助",
    "7.按省级以上民政、财政部门规定收取的会费", "8.社会各界的捐赠收入", "9.财政拨款",
    "三、应纳税收入总额",
    "四、应纳税收入总额占全部收入总额的比重（采用分摊比例法的单位填此栏）",
    "五、准予扣除的支出项目金额", "1.成本费用", "2.工资支出", "3.职工福利费", "4.职工教育经费",
    "5.工会经费", "6.公益救济性捐赠", "7.业务招待费", "8.利息净支出", "9.经批准上交的总机构管理费",
    "10.社会保险缴款", "11.助学金", "12.公务费", "13.业务费", "14.折旧费", "15.无形资产摊销",
    "16.递延资产摊销", "17.资产转让、盘亏、毁损和报废净损失", "18.汇兑净损失", "19.坏账损失",
    "20.租金支出", "21.研究开发费用及附加扣除", "22.销售（营业）税金及附加", "23.其他支出",
    "六、所得额", "减：弥补以前年度的经营亏损", "减：经批准减免税的免税所得", "七、应纳税所得额",
    "使用税率%", "八、应缴所得税额", "加：调整以前年度损益补（退）税额", "加：境内投资收益补税额",
    "加：境外投资收益补税额", "加：期初末缴所得税额", "减：实际已缴所得税额",
    "九、期末应补（退）所得税额"};

// Sub-items are indented so that their numbers line up.
std::string indent(int n) {
  if ((n >= 2 && n <= 8) || n == 46 || n == 47 || n == 49 || (n >= 51 && n <= 55)) return "    ";
  if ((n >= 10 && n <= 18) || (n >= 22 && n <= 30)) return "   ";
  if (n >= 31 && n <= 44) return "  ";
  return "";
}

std::vector<LineDefinition> lines() {
  std::vector<LineDefinition> out;
  for (int n = 1; n <= kLines; ++n) {
    // kLabels is indexed from 0, so line n takes kLabels[n - 1].
    LineDefinition l = sheetLine(n, indent(n) + kLabels[n - 1], 1, kLine, {kBook, kAdjusted});
    if (n == kShareLine || n >= kFirstTaxLine) {
      // No book amount: a centred dash.
      l.texts.resize(kColumns);
      l.texts[kBook] = kDash;
      l.entered = {kAdjusted};
      l.plain = {kBook};
      l.centred.push_back(kBook);
    }
    if (n == kRateLine) l.measures = {kAdjusted};  // the rate, kept as typed
    if (n == kShareLine) {
      // The share in percent, kept as the operator types it.
      l.texts[kAdjusted] = "%";
      l.plain.push_back(kAdjusted);
    }
    out.push_back(std::move(l));
  }
  return out;
}

const LineRecords& records() {
  static const LineRecords m{&recordLayout("RSB006Detail_1"), {kBook, kAdjusted}, 1, kLines, {}};
  return m;
}

std::string lineNumber(int n) { return std::to_string(n); }

// The lines' checks, line by line; nothing else is compared.
std::optional<std::string> checkSheet(const GridData& sheet) {
  SheetRef s(const_cast<GridData&>(sheet));  // only read
  for (int n = 1; n <= kLines; ++n) {
    if (n == kShareLine) continue;
    if (n < kFirstTaxLine && s.blank(n, kBook)) return "第" + lineNumber(n) + "账载金额不能为空！";
    if (s.blank(n, kAdjusted)) return "第" + lineNumber(n) + "行按税法规定自行调整后金额不能为空！";
  }
  // The amount still payable becomes the index's total: it must be a number
  // before anything is written.
  if (!s.isNumber(kLines, kAdjusted))
    return "第" + lineNumber(kLines) + "行按税法规定自行调整后金额必须为金额！";
  return std::nullopt;
}

}  // namespace

const OwnHeader& institutionsTaxHeader() {
  static const OwnHeader h = [] {
    OwnHeader o;
    // The seven header widths add up to 773 (80 + 182 + 80 + 115 + 112 + 80 + 124), and so do the
    // six declaration widths (4 × 128 + 131 + 130).
    o.blockWidth = 773;
    o.registrationEdit = true;
    o.header.widths = {80, 182, 80, 115, 112, 80, 124};
    o.header.labels = {{"纳税人名称", "", "地址", "", "", "电话号码", ""},
                       {"邮政编码", "", "单位类别", "", "", "预算级次", ""},
                       {"开户银行", "", "", "帐号", "", "", ""}};
    o.header.spans = {{0, 3, 2}, {1, 3, 2}, {2, 1, 2}, {2, 4, 3}};
    o.header.fields = {{0, 1, "TaxpayerName"}, {0, 3, "Address"},    {0, 6, "Tel"},
                       {1, 1, "Postalcode"},   {1, 3, "CorpSort"},   {1, 6, "BudgetLevelCode"},
                       {2, 1, "Bank"},         {2, 4, "BankAccount"}};
    o.declaration.widths = {128, 128, 128, 128, 131, 130};
    o.declaration.labels = {{"法定代表人(业主)签章：", "", "代理人（签字）：", "", "填表人姓名：", ""},
                            {"主管会计签字：", "", "代理人执业证件号码：", "", "电话：", ""},
                            {"单位公章：", "", "代办机构公章：", "", "", ""}};
    o.declaration.fields = {{0, 1, "Taxpayer_1"}, {1, 1, "Taxpayer_2"}, {2, 1, "Taxpayer_3"},
                            {0, 3, "Agent_1"},    {1, 3, "Agent_2"},    {2, 3, "Agent_3"},
                            {0, 5, "WriterName"}, {1, 5, "WriterTel"}};
    // Prefills the fields from the first taxpayer entry and the first bank entry. When either list
    // is empty, its fields are simply left out of the map.
    o.values = [](const Session& session) {
      std::map<std::string, std::string> v;
      if (const RTaxpayerBasicInfo* t = session.dictionaries.TaxpayerBasicInfoList.first()) {
        v["TaxpayerName"] = t->TaxpayerName;
        v["Address"] = t->RegAddress;
        v["Tel"] = t->RegSiteTel;
        v["Postalcode"] = t->RegAddressPostcode;
        v["CorpSort"] = t->EnterpriseSortCode;
        v["BudgetLevelCode"] = t->BudgetLevelCode;
      }
      if (const RBankInfo* b = session.dictionaries.BankInfoList.first()) {
        v["Bank"] = b->BankCode;
        v["BankAccount"] = b->BankAccount;
      }
      return v;
    };
    return o;
  }();
  return h;
}

const GridDefinition& institutionsTaxSheet() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "returnGrid";
    g.columns = columnTable(g.name, kColumns, {
        {.id = kItem, .heading = "项                    目", .width = 514, .kind = CellKind::Calc,
         .footer = FooterKind::Empty},
        {.id = kLine, .heading = "行次", .width = 37, .kind = CellKind::Calc,
         .footer = FooterKind::Empty},
        {.id = kBook, .heading = "账载金额", .width = 98, .amount = true,
         .footer = FooterKind::Empty},
        {.id = kAdjusted, .heading = "按税法规定自行调整后金额", .width = 106, .amount = true,
         .footer = FooterKind::Empty},
    });
    g.headingHeight = 42;
    g.lines = lines();
    g.sheetHeight = 11 * 21;
    g.sheetFooter = true;
    g.wordWrap = true;
    // Enter in the last cell goes back to line 1's book amount.
    g.enterJumps = {{kLines - 1, kAdjusted, 0, kBook}};
    g.toRecords = [](const GridData& sheet) { return lineRecords(sheet, records()); };
    // The dashes are the form's, whatever a stored file holds there.
    g.fromRecords = [](GridData& sheet, const Rows& rows) {
      restoreLines(sheet, rows, records());
      // This runs after restoreLines, so it overwrites whatever text the stored file held in those
      // book cells.
      for (int n = 1; n <= kLines; ++n)
        if (n == kShareLine || n >= kFirstTaxLine)
          sheet.setCell(sheet.definition().lineRow(n), kBook, kDash);
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& institutionsTaxDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB006";
    s.header = HeaderKind::Monthly;
    s.ownHeader = &institutionsTaxHeader();
    s.periodEditable = true;
    s.grids = {&institutionsTaxSheet()};
    s.atLeastOneRow = false;
    s.leadingRules = {[](const ReturnInput& in) -> std::optional<std::string> {
      // find_first_not_of(' ') returns npos both for an empty code and for one of spaces only, so
      // both are refused.
      if (in.header.TaxRegCode.find_first_not_of(' ') == std::string::npos)
        return std::string("纳税人识别号不能为空！");
      return std::nullopt;
    }};
    s.formRules = {[](const ReturnInput& in) { return checkSheet(*in.grids.at(0)); }};
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      // Returns the cell text as it stands; checkSheet requires that cell to be a number.
      return grids.at(0)->cell(institutionsTaxSheet().lineRow(kLines), kAdjusted);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
