/*
 * Defines the social insurance return: the detail grid's columns, recalculation and rules, the
 * header defaults and period, and conversion between the form's input and the stored material.
 * Saving builds content from the main record's header fields and signatures, with the detail table
 * taken from grid records. It also builds an index entry whose amount is the sum of the paid
 * column. Restoring reads the same fields back. Carrying restores an earlier return into a scratch
 * grid and copies the carried columns into the new one.
 */
#include "insurance/social_insurance.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/error.h"
#include "engine/carry.h"
#include "engine/row_math.h"
#include "engine/rules.h"
#include "store/materials.h"

namespace quill {

using namespace social_insurance;

namespace social_insurance {
const std::vector<SignatureCell>& signatureCells() {
  // The order is shared by position: signature i of the form maps to cell i and to field i of the
  // main record. Labels sit in columns 0, 2 and 4, and values in the column after.
  static const std::vector<SignatureCell> cells = {
      {0, 0, "法定代表人(业主)签章：", "Taxpayer_1"},
      {1, 0, "主管会计签字：", "Taxpayer_2"},
      {0, 2, "授权人签章：", "Authorize_1"},
      {1, 2, "委托代理合同号码：", "Authorize_2"},
      {2, 2, "授权人电话：", "Authorize_3"},
      {0, 4, "法定代表人签章：", "Agent_1"},
      {1, 4, "代理人盖章：", "Agent_2"},
  };
  return cells;
}
}  // namespace social_insurance

namespace {

std::vector<PickEntry> feeTypes(const PickRequest& r) {
  std::vector<PickEntry> out;
  for (const RTaxType* t : listSocialFeeTypes(r.dictionaries))
    out.push_back({t->TaxTypeCode, t->TaxTypeName});
  return out;
}

std::vector<PickEntry> feeItems(const PickRequest& r) {
  std::vector<PickEntry> out;
  const std::string& feeType = r.row.text(kFeeType);
  // No items are offered until a fee type is chosen.
  if (feeType.empty()) return out;
  for (const RArticleItem* a : listSocialArticleItems(r.dictionaries, feeType))
    out.push_back({a->ArticleItemCode, a->ArticleItemName});
  return out;
}

// Social code and rate from the dictionaries, then both amounts from base
// and rate. A rate the dictionary does not hold as a number leaves the rate
// and the amounts empty, so the rules refuse the row instead of the edit failing.
void recalcSocial(RowRef& r, const RecalcContext& ctx) {
  // The social code is written only when the dictionaries have one for the fee type; otherwise the
  // cell keeps its earlier text.
  if (!r.blank(kFeeType))
    if (auto code = getSocCode(ctx.dictionaries, r.text(kFeeType))) r.set(kSocCode, *code);
  if (!r.blank(kItem))
    if (auto rate = getArticleItemRatePercent(ctx.dictionaries, r.text(kItem)))
      setRate(r, kRate, *rate, {kDue, kPaid});
  if (r.isNumber(kBase) && r.isNumber(kRate)) {
    // The rate is held in percent, hence the division by 100. For example, base 5000 and rate 10
    // give 5000 × 10 / 100 = 500 in both due and paid.
    const mpq_class amount = numberAt(r, kBase) * numberAt(r, kRate) / 100;
    setAmount(r, kDue, amount);
    setAmount(r, kPaid, amount);
  }
}

// A count of contributors: digits only.
RowRule wholeNumber(int column, std::string text) {
  return {[column](const RowRef& r) {
            std::string t = r.text(column);
            // Only spaces are trimmed. An all-space value becomes empty and fails.
            t.erase(0, t.find_first_not_of(' '));
            t.erase(t.find_last_not_of(' ') + 1);
            // At most 9 digits, so any passing count is below 10^9. For example, " 12 " passes,
            // while "1.5", "-3" and "" fail.
            return !t.empty() && t.size() <= 9 &&
                   std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
          },
          std::move(text), ""};
}

using K = CellKind;
using F = FooterKind;

std::string field(const Record& r, const char* name) { return r[name]; }

}  // namespace

const GridDefinition& socialInsuranceGrid() {
  // Built once, on the first call, and then shared by every caller.
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "detailGrid";
    g.columns = columnTable(g.name, kColumns, {
        {.id = kFeeType, .heading = "费种名称", .width = 118, .kind = K::Pick, .footer = F::Empty,
         .pick = feeTypes},
        {.id = kItem, .heading = "品目代码", .width = 80, .kind = K::Pick, .footer = F::Empty,
         .pick = feeItems},
        {.id = kSocCode, .heading = "社保编码", .width = 81, .kind = K::Calc, .footer = F::Empty},
        {.id = kPayers, .heading = "缴费人数", .width = 82, .footer = F::Empty},
        {.id = kBase, .heading = "缴费基数", .width = 84, .amount = true, .footer = F::Empty},
        {.id = kRate, .heading = "费率%", .width = 81, .kind = K::Calc, .footer = F::Empty},
        {.id = kDue, .heading = "应缴金额", .width = 85, .kind = K::Calc, .amount = true,
         .footer = F::Empty},
        {.id = kPaid, .heading = "实缴金额", .width = 80, .kind = K::Calc, .amount = true,
         .footer = F::Empty},
    });
    g.headingHeight = 21;
    g.initialRows = 9;
    g.visibleRows = 11;
    g.maxCellLength = 20;
    g.enterAppendColumn = kBase;
    // This is the record layout used when gridRecords and restoreGrid convert rows to and from
    // stored details.
    g.record = &recordLayout("RSHB01Detail_1");
    g.recalc = recalcSocial;
    // Fee types, items and the numbers of contributors carry; the base is the period's own.
    g.carry = {.columns = {kFeeType, kItem, kPayers}};
    using namespace rules;
    g.rules = {
        notBlank(kFeeType, "行费种品目不能为空！"),
        notBlank(kItem, "行品目代码不能为空！"),
        // An item of another fee type (its fee type changed after it was
        // picked) is kept as it is and refused here, never cleared.
        startsWithColumn(kItem, kFeeType, "行品目代码与费种名称不符！", 2),
        wholeNumber(kPayers, "行缴费人数必须为整数！"),
        isNumber(kBase, "行缴费基数必须为金额数量！"),
        nonNegative(kBase, "行缴费基数必须大于等于零！"),
        notBlank(kRate, "行费率不能为空！"),
        isNumber(kDue, "行应缴金额必须为金额数量！"),
        nonNegative(kDue, "行应缴金额必须大于等于零！"),
        isNumber(kPaid, "行实缴金额必须为金额数量！"),
        nonNegative(kPaid, "行实缴金额必须大于等于零！"),
    };
    return g;
  }();
  return def;
}

SocialHeader newSocialHeader(const Session& session) {
  SocialHeader h;
  h.regCode = session.TaxRegCode;
  // Payer name and bank account come from the first dictionary entries and stay empty when those
  // lists are empty. The method keeps SocialHeader's default.
  if (const auto* payer = session.dictionaries.TaxpayerBasicInfoList.first())
    h.payerName = payer->TaxpayerName;
  if (const auto* bank = session.dictionaries.BankInfoList.first())
    h.bankAccount = bank->BankAccount;
  return h;
}

Period socialPeriod(const Date& today) { return previousMonth(today); }

std::vector<PickEntry> levyTypeEntries(const Dictionaries& d) {
  std::vector<PickEntry> out;
  for (const RLevyType& t : d.LevyTypeList.records) out.push_back({t.LevyTypeCode, t.LevyTypeName});
  return out;
}

// An unknown code yields an empty string, which carrySocialReturn treats as "not known".
std::string levyTypeName(const Dictionaries& d, const std::string& code) {
  for (const RLevyType& t : d.LevyTypeList.records)
    if (t.LevyTypeCode == code) return t.LevyTypeName;
  return {};
}

std::optional<std::string> checkSocialReturn(const GridData& grid) {
  // Stale codes are reported before the grid rules, and only the first message is returned.
  if (auto message = staleCodeMessage({&grid})) return message;
  return validateGrids({&grid}, true);
}

MaterialContent socialContent(const SocialInput& input, const Date& today) {
  const MaterialLayout* layout = materialLayout(kClassInsurance, kSocialInsuranceCode);
  // Throws when the material type has no layout or the input has no grid.
  if (!layout || !input.grid) throw Error("社保申报表没有文件格式");
  MaterialContent content = emptyContent(*layout);
  Record& main = *content.tables.at(0).main;
  main["TaxTermBegin"] = isoText(input.period.begin);
  main["TaxTermEnd"] = isoText(input.period.end);
  main["DeclareDate"] = isoText(today);
  main["TaxRegCode"] = input.header.regCode;
  main["HandQuali"] = input.header.levyType;
  // The method is always stored as kHandMethodCode, whatever name the header shows. Restoring
  // turns that code back into the default name.
  main["HandMethod"] = kHandMethodCode;
  main["HandName"] = input.header.payerName;
  main["BankAccount"] = input.header.bankAccount;
  const auto& cells = signatureCells();
  for (size_t i = 0; i < cells.size(); ++i) main[cells[i].field] = input.signatures[i];
  content.tables[0].details.at(0) = gridRecords(*input.grid);
  return content;
}

RSimpleInfo socialIndexEntry(const SocialInput& input, const Session& session, const Date& today) {
  mpq_class total = 0;
  const GridData& g = *input.grid;
  // Sums the paid column over non-empty rows that hold a number. For example, 500 and 120.5 give
  // "620.50"; a non-numeric paid cell is skipped.
  for (int row = 0; row < g.rowCount(); ++row)
    if (!g.rowIsEmpty(row) && isNumber(g.cell(row, kPaid))) total += parseNumber(g.cell(row, kPaid));
  // The index names the insurance return with this text, unlike its caption.
  RSimpleInfo e = savedIndexEntry({input.materialId, kClassInsurance, kSocialInsuranceCode,
                                   "岚泽省社会保险费缴费申请表", input.period, fixedText(total, 2)},
                                  session, today);
  // Set after the index entry is built, so a resave keeps the material's existing file name.
  e.FileName = input.fileName;
  return e;
}

std::string saveSocialReturn(const SocialInput& input, const Session& session, const Date& today) {
  const MaterialContent content = socialContent(input, today);
  auto name = saveMaterial(content, socialIndexEntry(input, session, today), session.dictionaries);
  // An empty result from saveMaterial becomes an exception, which the form's save turns into its
  // failure message.
  if (!name) throw Error("社保申报表无法保存");
  return *name;
}

SocialRestored restoreSocialReturn(const MaterialContent& content, GridData& grid) {
  // The content's shape is checked before any index is used.
  if (content.tables.empty() || !content.tables[0].main || content.tables[0].details.empty())
    throw Error("社保申报表的内容不完整");
  const Record& main = *content.tables[0].main;
  SocialRestored out;
  const auto begin = parseIsoDate(field(main, "TaxTermBegin"));
  const auto end = parseIsoDate(field(main, "TaxTermEnd"));
  if (!begin || !end) throw Error("社保申报表的所属时期不是有效的日期");
  out.period = {*begin, *end};
  out.header.regCode = field(main, "TaxRegCode");
  out.header.levyType = field(main, "HandQuali");
  // Every return is filed with method "01", which the form shows by its name;
  // any other stored text is shown as it stands.
  const std::string method = field(main, "HandMethod");
  out.header.handMethod = method == kHandMethodCode ? SocialHeader{}.handMethod : method;
  out.header.payerName = field(main, "HandName");
  out.header.bankAccount = field(main, "BankAccount");
  const auto& cells = signatureCells();
  for (size_t i = 0; i < cells.size(); ++i) out.signatures[i] = field(main, cells[i].field);
  // The grid is restored last, after every header field is parsed, so a bad date throws before the
  // grid changes.
  restoreGrid(grid, content.tables[0].details[0]);
  return out;
}

std::string carrySocialReturn(const MaterialContent& earlier, const Period& next,
                              const RecalcContext& context, GridData& grid) {
  // A scratch grid holds the earlier return, so the target grid receives only what carryGrid
  // copies.
  GridData from(socialInsuranceGrid());
  const SocialRestored restored = restoreSocialReturn(earlier, from);
  carryGrid(grid, from, context, {restored.period, next});
  const std::string& levy = restored.header.levyType;
  // An unknown levy code returns empty, so startNew leaves the combo as it was.
  return levyTypeName(context.dictionaries, levy).empty() ? std::string() : levy;
}

}  // namespace quill
