/*
 * Defines the annual income tax return SB016 as a set of grids and moves it between those grids
 * and a stored material. Each grid definition fixes its lines, columns, spans, recalculation
 * formulas and the record layout its rows are filed under. gridDefinition builds them once,
 * indexed by the Grid enum, and tabs groups them into eleven pages. The window hands over one
 * GridData per Grid, in enum order. checkAnnual validates signatures, main lines and class
 * choices. annualContent writes eleven tables in a fixed order that restoreAnnual reads back, and
 * carryAnnual restores last year's file into scratch grids to carry figures into the new ones.
 */
#include "returns/annual.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/error.h"
#include "base/utf8.h"
#include "engine/carry.h"
#include "engine/row_math.h"
#include "engine/sheet.h"
#include "store/dictionaries.h"

namespace quill {

namespace annual {

namespace {

// ---- Helpers ------------------------------------------------------------------

// A caption written top to bottom: a line break after every character but the last.
std::string vertical(const std::string& text) {
  // Steps from the end of one character to the end of the next, as nextCharEnd reports it. For
  // example, 收入总额 comes out as 收, 入, 总 and 额 on four lines, and empty text gives empty text.
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t end = nextCharEnd(text, i);
    if (!out.empty()) out += '\n';
    out += text.substr(i, end - i);
    i = end;
  }
  return out;
}

std::vector<int> range(int first, int last) {
  std::vector<int> out;
  for (int n = first; n <= last; ++n) out.push_back(n);
  return out;
}

// line := the sum of lines, each with coefficient 1 or -1.
LineFormula sum(int line, std::vector<int> plus, std::vector<int> minus = {}) {
  LineFormula f{line, {}};
  for (int n : plus) f.terms.push_back({1, n});
  for (int n : minus) f.terms.push_back({-1, n});
  return f;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  // Appends in order, for formulas such as {4} + range(6, 13), which gives 4, 6, 7, …, 13.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A total of the numbers of a column over rows; blanks and texts count as
// nothing, and a total over no number at all is left empty.
void totalRows(GridData& grid, int column, int totalRow, int first, int last) {
  // The total is an exact rational, so nothing is rounded before fixedText formats it to 2 places.
  // Rows holding 1.5, a blank, a text and 2 total 3.5.
  mpq_class total = 0;
  bool any = false;
  for (int r = first; r <= last; ++r) {
    RowRef row(grid, r);
    if (!row.isNumber(column)) continue;
    total += numberAt(row, column);
    any = true;
  }
  // A column with no number at all clears the total cell instead of writing zero.
  grid.setCell(totalRow, column, any ? fixedText(total, 2) : std::string());
}

// Growing grids have no footer unless they say so.
std::vector<ColumnDefinition> withoutFooter(std::vector<ColumnDefinition> columns) {
  // Used on the grids whose rows grow from initialRows. donationGrid sets its footers itself
  // instead.
  for (ColumnDefinition& c : columns) c.footer = FooterKind::Empty;
  return columns;
}

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// ---- Table 1: the main return -----------------------------------------------

struct MainLine {
  int number;
  const char* label;
  // Spaces placed before the label, here 0, 4 or 16, which set sub-items under their line.
  int indent;
};

// One entry per return line from 1 to 83, in order. Each entry's index is its row in the grid, and
// signatureRow counts on that.
constexpr MainLine kMainLines[] = {
    {1, "销售（营业）收入（请填附表一）", 0}, {2, "减：销售退回", 4}, {3, "折扣与折让", 12},
    {4, "销售（营业）收入净额（1-2-3）", 0}, {5, "其中：免税的销售（营业）收入", 4},
    {6, "特许权使用费收益", 0}, {7, "投资收益（请填附表二）", 0}, {8, "投资转让净收益（见附表二）", 0},
    {9, "租赁净收益", 0}, {10, "汇兑净收益", 0}, {11, "资产盘盈净收益", 0}, {12, "补贴收入", 0},
    {13, "其他收入（请附明细表）", 0}, {14, "收入总额合计（4+6+7+8+9+10+11+12+13）", 0},
    {15, "销售（营业）成本（请填附表三）", 0}, {16, "销售税金及附加（请填附表十）", 0},
    {17, "期间费用合计（18+...+42）", 0}, {18, "其中：工资薪金（请填附表四）", 4},
    {19, "职工福利费、职工工会经费、职工教育经费（见附表四）", 16},
    {20, "固定资产折旧（请填附表五）", 16}, {21, "无形资产、递延资产摊销（见附表五）", 16},
    {22, "研究开发费用", 16}, {23, "利息净支出", 16}, {24, "汇兑净损失", 16}, {25, "租金净支出", 16},
    {26, "上缴总机构管理费", 16}, {27, "业务招待费", 16}, {28, "税金（见附表十）", 16},
    {29, "坏账损失（请填附表六）", 16}, {30, "增提的坏账准备金（见附表六）", 16},
    {31, "资产盘亏、毁损和报废净损失", 16}, {32, "投资转让净损失（见附表二）", 16},
    {33, "社会保险缴款", 16}, {34, "劳动保护费", 16}, {35, "广告支出（请填附表七）", 16},
    {36, "捐赠支出（请填附表八）", 16}, {37, "审计、咨询、诉讼费", 16}, {38, "差旅费", 16},
    {39, "会议费", 16}, {40, "运输、装卸、包装、保险、展览费等销售费用（请附明细表）", 16},
    {41, "矿产资源补偿费", 16}, {42, "其他扣除费用项目（请附明细表）", 16},
    {43, "纳税调整前所得（14-15-16-17）", 0}, {44, "加：纳税调整增加额（45+...+60）", 0},
    {45, "其中：工资薪金纳税调整额（见附表四）", 4},
    // Too long for one line of the label cell: set on two.
    {46, "职工福利费、职工工会经费和职工教育经费的\n                纳税调整额（见附表四）", 16},
    {47, "利息支出纳税调整额", 16}, {48, "业务招待费纳税调整额", 16},
    {49, "广告支出纳税调整额（见附表七）", 16}, {50, "赞助支出纳税调整额", 16},
    {51, "捐赠支出纳税调整额（见附表八）", 16}, {52, "折旧、摊销支出纳税调整额（见附表五）", 16},
    {53, "坏账损失纳税调整额（见附表六）", 16}, {54, "坏账准备纳税调整额（见附表六）", 16},
    {55, "罚款、罚金或滞纳金", 16}, {56, "存货跌价准备", 16}, {57, "短期投资跌价准备", 16},
    {58, "长期投资减值准备", 16}, {59, "其他准备", 16}, {60, "其他纳税调整增加项目（请附明细表）", 16},
    {61, "减：纳税调整减少额（62+63）", 0}, {62, "其中：研究开发费用附加扣除额", 4},
    {63, "其他纳税调整减少项目（请附明细表）", 16}, {64, "纳税调整后所得（43+44-61）", 0},
    {65, "减：弥补以前年度亏损（请填附表九）", 0}, {66, "减：免税所得（67+...+73）", 0},
    {67, "其中：国债利息所得", 4}, {68, "免税的补贴收入", 16},
    {69, "免税的纳入预算管理的基金、收费或附加", 16}, {70, "免于补税的投资收益", 16},
    {71, "免税的技术转让收益", 16}, {72, "免税的治理“三废”收益", 16},
    {73, "其他免税所得（请附明细表）", 16}, {74, "应纳税所得额（64-65-66）", 0},
    {75, "适用税率%", 0}, {76, "应缴所得额", 0}, {77, "减：期初多缴所得额", 0},
    {78, "已预缴的所得税额", 0}, {79, "应补税的境内投资收益的抵免税额", 0},
    {80, "应补税的境外投资收益的抵免税额", 0}, {81, "经批准技术改造国产设备投资抵免的所得税额", 0},
    {82, "经批准减免的所得税额", 0}, {83, "应补（退）的所得税额（76-...-82）", 0},
};

// The lines whose amount recalcMain writes. Every other line except the rate line is entered.
const std::vector<int> kMainComputed = {4, 14, 17, 43, 44, 61, 64, 66, 74, 76, 83};

struct Section {
  int from;
  int to;
  const char* caption;
};
constexpr Section kMainSections[] = {
    {1, 14, "收入总额"}, {15, 42, "扣除项目"}, {43, 73, "应纳税所得额的计算"}, {74, 83, "应缴所得税"}};

// The formulas run in dependency order: 4 before 14, 17 before 43, 44 and 61 before 64, 66 before
// 74, and 74 and 76 before 83. Moving one of them later would make a total read a stale value.
void recalcMain(RowRef& r, const RecalcContext&) {
  using namespace mainsheet;
  SheetRef s(r.grid());
  applyFormula(s, kAmount, sum(4, {1}, {2, 3}));
  applyFormula(s, kAmount, sum(14, std::vector<int>{4} + range(6, 13)));
  applyFormula(s, kAmount, sum(17, range(18, 42)));
  applyFormula(s, kAmount, sum(43, {14}, {15, 16, 17}));
  applyFormula(s, kAmount, sum(44, range(45, 60)));
  applyFormula(s, kAmount, sum(61, {62, 63}));
  applyFormula(s, kAmount, sum(64, {43, 44}, {61}));
  applyFormula(s, kAmount, sum(66, range(67, 73)));
  applyFormula(s, kAmount, sum(74, {64}, {65, 66}));
  if (s.isNumber(74, kAmount) && s.isNumber(kRateLine, kAmount))
    s.setAmount(76, kAmount, s.number(74, kAmount) * s.number(kRateLine, kAmount) / 100);
  applyFormula(s, kAmount, sum(83, {76}, range(77, 82)));
}

// The signature area after line 83, numbered on from it (84 to 93).
constexpr int kFirstSignature = 84;

// Builds the 83 return lines followed by the ten signature rows, in grid-row order.
std::vector<LineDefinition> mainLines() {
  using namespace mainsheet;
  std::vector<LineDefinition> out;
  for (const MainLine& m : kMainLines) {
    LineDefinition l;
    l.number = m.number;
    // Three texts: the section cell stays empty unless a section starts here, then the line
    // number, then the label indented by spaces. The label spans its three label columns.
    l.texts = {"", std::to_string(m.number), std::string(static_cast<size_t>(m.indent), ' ') + m.label};
    l.spans = {{kLabel, 3}};
    l.centred = {kSection, kLineNo};
    if (std::string_view(m.label).find('\n') != std::string_view::npos) l.height = 2;
    // The rate line takes its amount from the rateEntries pick list instead of being typed or
    // computed.
    if (m.number == kRateLine) {
      l.pick = rateEntries;
      l.pickColumn = kAmount;
      l.plain = {kAmount};
    } else if (contains(kMainComputed, m.number)) {
      l.computed = {kAmount};
    } else {
      l.entered = {kAmount};
    }
    for (const Section& s : kMainSections)
      if (s.from == m.number) {
        l.texts[kSection] = vertical(s.caption);
        l.areas = {{kSection, s.to - s.from + 1}};
      }
    out.push_back(std::move(l));
  }
  // Signature rows: labels over columns 0 to 2 and in column 4, values in 3 and 5.
  auto sign = [](std::string label, std::string agentLabel, std::vector<int> entered) {
    // Every signature row carries six texts. The callers below then override spans, areas and date
    // cells for their own row.
    LineDefinition l;
    l.texts = {std::move(label), "", "", "", std::move(agentLabel), ""};
    l.spans = {{kSection, 3}};
    l.entered = entered;
    l.plain = {kLabel2, kAmount};
    return l;
  };
  LineDefinition first = sign("纳税人代表签章：", "代理申报中介结构签章：", {kLabel2, kAmount});
  first.spans.clear();
  first.areas = {{kSection, 2, 3}, {kLabel2, 2, 1}};
  out.push_back(first);
  LineDefinition agentDate = sign("", "日期：", {kAmount});
  agentDate.spans.clear();
  agentDate.dates = {kAmount};
  out.push_back(agentDate);
  out.push_back(sign("纳税人单位公章：", "经办人：", {kLabel2, kAmount}));
  // Row 87: the taxpayer's date goes in kLabel2, while the agent's certificate number stays plain
  // text in kAmount.
  LineDefinition date = sign("日期：", "经办人职业证件号码：", {kLabel2, kAmount});
  date.dates = {kLabel2};
  out.push_back(date);
  out.push_back(sign("联系电话：", "联系电话：", {kLabel2, kAmount}));
  LineDefinition tax = sign("以下由税务机关填写：", "", {});
  // The tax office heading row runs across all six columns and enters nothing.
  tax.spans = {{kSection, 6}};
  out.push_back(tax);
  for (const char* label : {"经办人：", "受理申报日期：", "审核人："}) {
    LineDefinition l = sign(label, "", {});
    // Rows 90 to 92 keep the left label span and add one from kLabel2 to kAmount, so their value
    // cell runs to the right edge.
    l.spans.push_back({kLabel2, 3});
    out.push_back(l);
  }
  out.push_back(sign("审核日期：", "受理申报税务机关公章：", {kAmount}));
  return out;
}

const LineRecords& mainRecords() {
  using namespace mainsheet;
  static const LineRecords m{&recordLayout("RSB016_Table1_Detail_1"), {kAmount}, 1, 83, {kRateLine}};
  return m;
}

GridDefinition mainGrid() {
  using namespace mainsheet;
  GridDefinition g;
  g.name = "lineGrid";
  g.columns = columnTable(g.name, kColumns, {
      {.id = kSection, .heading = "", .width = 45, .kind = CellKind::Calc},
      {.id = kLineNo, .heading = "行次", .width = 45, .kind = CellKind::Calc},
      {.id = kLabel, .heading = "项目", .width = 45, .kind = CellKind::Calc},
      {.id = kLabel2, .heading = "", .width = 218, .kind = CellKind::Calc},
      {.id = kLabel3, .heading = "", .width = 140, .kind = CellKind::Calc},
      {.id = kAmount, .heading = "金额", .width = 197},
  });
  // A single 项目 caption is shown over kLabel, kLabel2 and kLabel3. kAmount is the only column
  // without the Calc kind.
  g.headingGroups = {{kLabel, 3, "项目"}};
  g.headingHeight = 21;
  g.lines = mainLines();
  // Enter in the agent's telephone goes back to line 1.
  g.enterJumps = {{signatureRow(88), kAmount, 0, kAmount}};
  g.recalc = recalcMain;
  // Saving and loading go through mainRecords, so only the line amounts become records.
  // annualContent and restoreAnnual copy the signature cells separately.
  g.toRecords = [](const GridData& sheet) { return lineRecords(sheet, mainRecords()); };
  g.fromRecords = [](GridData& sheet, const Rows& rows) { restoreLines(sheet, rows, mainRecords()); };
  return g;
}

// ---- Table 2: revenue ---------------------------------------------------------

constexpr const char* kRevenueLines[] = {
    "一、基本业务收入", "（1）工业制造业业务收入", "（2）商品流通业务收入", "（3）施工业务收入",
    "（4）房地产开发业务收入", "（5）旅游饮食服务收入", "（6）运输业务收入", "（7）邮政通信业务收入",
    "（8）金融保险业务收入", "（9）其他基本业务收入", "二、其他业务收入",
    "（1）销售材料、下脚料、废料、废旧物资等的收入", "（2）技术转让收入", "（3）无形资产转让收入",
    "（4）固定资产转让收入", "（5）出租、出借包装物的收入（含逾期押金）",
    "（6）自产、委托加工产品视同销售的收入", "（7）其他", "销售（营业）收入合计"};

const LineRecords& revenueRecords() {
  static const LineRecords m{&recordLayout("RSB016_Table2_Detail_1"), {revenue::kAmount}, 1, 19, {}};
  return m;
}

GridDefinition revenueGrid() {
  using namespace revenue;
  GridDefinition g;
  g.name = "table2Grid";
  g.columns = columnTable(g.name, kColumns, {
      {.id = kLine, .heading = "行次", .width = 64, .kind = CellKind::Calc},
      {.id = kLabel, .heading = "项目", .width = 423, .kind = CellKind::Calc},
      {.id = kAmount, .heading = "金额", .width = 203, .amount = true},
  });
  g.headingHeight = 21;
  for (int n = 1; n <= 19; ++n) {
    LineDefinition l;
    l.number = n;
    l.texts = {std::to_string(n), kRevenueLines[n - 1]};
    l.centred = {kLine};
    (n == 1 || n == 11 || n == 19 ? l.computed : l.entered) = {kAmount};
    g.lines.push_back(std::move(l));
  }
  LineDefinition note;
  note.texts = {"附注："};
  note.centred = {kLine};
  note.entered = {kLabel};
  note.plain = {kLabel};
  note.spans = {{kLabel, 2}};
  // The note row spans the label and amount columns and is four rows high. As the twentieth row
  // (index 19), it is the cell annualContent files as Remark.
  note.height = 4;
  g.lines.push_back(note);
  g.recalc = [](RowRef& r, const RecalcContext&) {
    SheetRef s(r.grid());
    applyFormula(s, kAmount, sum(1, range(2, 10)));
    applyFormula(s, kAmount, sum(11, range(12, 18)));
    applyFormula(s, kAmount, sum(19, {1, 11}));
  };
  g.toRecords = [](const GridData& sheet) { return lineRecords(sheet, revenueRecords()); };
  g.fromRecords = [](GridData& sheet, const Rows& rows) { restoreLines(sheet, rows, revenueRecords()); };
  return g;
}

// ---- Table 3: wages -----------------------------------------------------------

constexpr int kWagesNoteRow = 10;
constexpr const char* kWagesNotes[] = {
    "税前扣除工资形式：", "纳税人本期职工人数：", "工资薪金项目纳税调整额：",
    "职工福利费等三项经费纳税调整额：", "工效挂钩企业本年发放工资使用上年指标金额：",
    "本年实际缴拨工会经费金额："};

const LineRecords& wagesRecords() {
  using namespace wages;
  static const LineRecords m{&recordLayout("RSB016_Table3_Detail_1"),
                             {kPayable, kWelfare, kUnion, kEducation}, 1, 10, {}};
  return m;
}

GridDefinition wagesGrid() {
  using namespace wages;
  GridDefinition g;
  g.name = "table3Grid";
  g.columns = columnTable(g.name, kColumns, {
      {.id = kLine, .heading = "行次", .width = 32, .kind = CellKind::Calc},
      {.id = kLabel, .heading = "项目", .width = 138, .kind = CellKind::Calc},
      {.id = kPayable, .heading = "应付工资薪金总额", .width = 136, .amount = true},
      {.id = kWelfare, .heading = "职工福利费", .width = 125, .amount = true},
      {.id = kUnion, .heading = "职工工会经费", .width = 125, .amount = true},
      {.id = kEducation, .heading = "职工教育经费", .width = 134, .amount = true},
  });
  const char* labels[] = {"生产成本", "制造费用", "销售（营业）费用", "管理费用", "在建工程",
                          "职工福利费", "职工工会经费", "合计",
                          "实际发放工资总额或\n实际提取的三项经费", "准予税前扣除金额"};
  for (int n = 1; n <= 10; ++n) {
    LineDefinition l;
    l.number = n;
    l.texts = {std::to_string(n), labels[n - 1], "", "", "", ""};
    l.centred = {kLine};
    const bool full = n == 4 || n == 9 || n == 10;
    if (n == 8) {
      l.computed = {kPayable};
      for (int c : {kWelfare, kUnion, kEducation}) l.texts[static_cast<size_t>(c)] = "——";
      l.centred = {kLine, kWelfare, kUnion, kEducation};
    } else {
      l.entered = {kPayable, kWelfare};
      if (full) {
        l.entered.push_back(kUnion);
        l.entered.push_back(kEducation);
      } else {
        l.texts[kUnion] = l.texts[kEducation] = "——";
        l.centred = {kLine, kUnion, kEducation};
      }
    }
    if (n == 9) l.height = 2;
    g.lines.push_back(std::move(l));
  }
  for (int i = 0; i < 6; ++i) {
    LineDefinition l;
    l.texts = {i == 0 ? "注：" : "", kWagesNotes[i]};
    // Each note's label spans kLabel and the next column. Its value starts at kWelfare and spans
    // three columns.
    l.spans = {{kLabel, 2}, {kWelfare, 3}};
    if (i == 0) {
      l.spans = {{kWelfare, 3}};
      // The first note row replaces the label span with areas: 注： in kLine is merged down all six
      // note rows, and the label covers two columns.
      l.areas = {{kLine, 6, 1}, {kLabel, 1, 2}};
    }
    l.centred = {kLine};
    l.entered = {kWelfare};
    l.plain = {kWelfare};
    g.lines.push_back(std::move(l));
  }
  g.recalc = [](RowRef& r, const RecalcContext&) {
    SheetRef s(r.grid());
    applyFormula(s, kPayable, sum(8, range(1, 7)));
  };
  g.toRecords = [](const GridData& sheet) { return lineRecords(sheet, wagesRecords()); };
  g.fromRecords = [](GridData& sheet, const Rows& rows) { restoreLines(sheet, rows, wagesRecords()); };
  return g;
}

// ---- Table 4: investments -------------------------------------------------------

GridDefinition investmentGrid(const char* name, bool headings) {
  using namespace investment;
  // One definition serves the three investment grids of the tab. Only the first shows the two
  // heading rows; the others have no heading, so they read as continuations under their
  // captionRows.
  GridDefinition g;
  g.name = name;
  // Columns 2 to 13 fill the first twelve fields; the kind of asset, which
  // the layout has no field of its own for, is kept in the thirteenth.
  g.columns = withoutFooter(columnTable(g.name, kColumns, {
      {.id = kLine, .heading = "行次", .width = 32, .kind = CellKind::Number},
      {.id = kKind, .heading = "投资资产种类", .width = 138, .field = 12},
      {.id = kPlace, .heading = "被投资企业所在地", .width = 120},
      {.id = kShare, .heading = "占被投资企业权益比例", .width = 91, .amount = true,
       .measure = true},
      {.id = kInvested, .heading = "投资成本", .width = 92, .amount = true},
      {.id = kIncome, .heading = "投资所得", .width = 93, .amount = true},
      {.id = kProfit, .heading = "被投资企业实现利润或亏损", .width = 90, .amount = true},
      {.id = kRate, .heading = "被投资企业使用企业所得税税率", .width = 110, .amount = true,
       .measure = true},
      {.id = kBefore, .heading = "换算前", .width = 83, .amount = true},
      {.id = kAfter, .heading = "换算后", .width = 83, .amount = true},
      {.id = kPaidTax, .heading = "应补税的投资收益已纳企业所得税", .width = 98, .amount = true},
      {.id = kPrice, .heading = "投资转让价格", .width = 95, .amount = true},
      {.id = kTransferCost, .heading = "投资转让成本", .width = 95, .amount = true},
      {.id = kGain, .heading = "投资转让所得或损失", .width = 94, .amount = true},
  }));
  if (headings) {
    g.headingRows = 2;
    g.headingHeight = 84;
    g.headingGroups = {{kBefore, 2, "应补税的分回投资收益"}};
  } else {
    g.headingHeight = 0;
  }
  // Each grid starts with one row and shows seven before it scrolls.
  g.initialRows = 1;
  g.visibleRows = 7;
  g.record = &recordLayout("RSB016_Table4_Detail_1");
  g.recordOffset = -2;
  return g;
}

// ---- Table 5: cost of sales ---------------------------------------------------

constexpr const char* kCostLines[] = {
    "一、工业制造业务销售成本", "期初产成品盘存", "期末产成品盘存", "加：其他", "减：其他",
    "（一）产成品成本", "期初在成品盘存", "期末在成品盘存", "加：其他", "减：其他", "（二）制造成本",
    "（三）制造费用", "（四）直接人工", "（五）直接材料", "期初存料", "本期进料净额", "期末存料",
    "加：其他", "减：其他", "（六）间接原材料", "期初存料", "本期进料净额", "期末存料", "加：其他",
    "减：其他", "二、商品流通业务销售成本", "期初存货", "本期进货净额", "期末存货", "加：其他",
    "减：其他", "三、施工业务的营业成本", "（一）直接成本", "1、人工费", "2、材料费", "3、机械使用费",
    "4、其他直接费", "5、加：其他", "6、减：其他", "（二）间接成本", "四、房地产开发业务的营业成本",
    "（一）开发直接成本", "1、土地征用及拆迁补偿费", "（1）土地征用费", "（2）耕地占用税",
    "（3）劳动力安置费", "（4）地上、地下附着物拆迁补偿净支出", "（5）安置动迁用房支出", "（6）其他",
    "2、前期工程费", "3、建筑安装工程费", "（1）出包支付的建筑安装工程费",
    "（2）自营方式发生的建筑安装工程费", "4、基础设施费", "5、公共配套设施费", "6、加：其他",
    "7、减：其他", "（二）开发间接费", "五、旅游、饮食服务业务的营业成本", "（一）旅行社的营业成本",
    "1、直接材料", "2、代收代付费用", "3、其他", "（二）饭店、宾馆、旅店的营业成本",
    "（三）酒楼、餐厅等饮食业务的营业成本", "（四）理发、浴池、照相、洗染、修理等服务业务的营业成本",
    "（五）游乐场、歌舞厅的营业成本", "（六）度假村的营业成本", "六、运输业务的营业成本（请附明细表说明）",
    "七、邮政通信业务的营业成本（请附明细表说明）", "八、金融保险业务的营业成本（请附明细表说明）",
    "九、中介服务业务的营业成本（请附明细表说明）", "十、其他业务成本",
    "（一）销售材料、下脚料、废料、废旧物资等的成本", "（二）技术转让支出", "（三）无形资产转让支出",
    "（四）固定资产转让、清理支出", "（五）出租、出借包装物的成本", "（六）自产、委托加工产品视同销售的成本",
    "纳税人销售（营业）成本"};

const std::vector<int> kCostComputed = {1, 6, 11, 14, 20, 26, 32, 33, 41, 42, 43, 59, 60, 80};

constexpr Section kCostSections[] = {{1, 25, "工业制造业务"},   {26, 31, "商品流通业务"},
                                     {32, 40, "施工业务"},       {41, 58, "房地产开发业务"},
                                     {59, 68, "旅游饮食服务业务"}, {69, 79, "其他业务"},
                                     {80, 80, "合计"}};

void recalcCost(RowRef& r, const RecalcContext&) {
  SheetRef s(r.grid());
  const int c = cost::kAmount;
  // Stock lines add opening stock, net purchases and other additions, then subtract closing stock
  // and other deductions, e.g. 100 + 50 + 0 − 30 − 0 = 120.
  applyFormula(s, c, sum(14, {15, 16, 18}, {17, 19}));
  applyFormula(s, c, sum(20, {21, 22, 24}, {23, 25}));
  applyFormula(s, c, sum(11, {12, 13, 14, 20}));
  applyFormula(s, c, sum(6, {7, 9, 11}, {8, 10}));
  applyFormula(s, c, sum(1, {2, 4, 6}, {3, 5}));
  applyFormula(s, c, sum(26, {27, 28, 30}, {29, 31}));
  applyFormula(s, c, sum(33, range(34, 38), {39}));
  applyFormula(s, c, sum(32, {33, 40}));
  applyFormula(s, c, sum(43, range(44, 49)));
  applyFormula(s, c, sum(42, {43, 50, 51, 54, 55, 56}, {57}));
  applyFormula(s, c, sum(41, {42, 58}));
  applyFormula(s, c, sum(60, range(61, 63)));
  applyFormula(s, c, sum(59, range(64, 68) + std::vector<int>{60}));
  applyFormula(s, c, sum(80, std::vector<int>{1, 26, 32, 41, 59} + range(69, 73)));
}

const LineRecords& costRecords() {
  static const LineRecords m{&recordLayout("RSB016_Table5_Detail_1"), {cost::kAmount}, 1, 80, {}};
  return m;
}

GridDefinition costGrid() {
  using namespace cost;
  GridDefinition g;
  g.name = "table5Grid";
  g.columns = columnTable(g.name, kColumns, {
      {.id = kSection, .heading = "类别", .width = 45, .kind = CellKind::Calc},
      {.id = kLine, .heading = "行次", .width = 45, .kind = CellKind::Calc},
      {.id = kLabel, .heading = "项目", .width = 412, .kind = CellKind::Calc},
      {.id = kAmount, .heading = "金额", .width = 188, .amount = true},
  });
  g.headingHeight = 21;
  for (int n = 1; n <= 80; ++n) {
    LineDefinition l;
    l.number = n;
    l.texts = {"", std::to_string(n), kCostLines[n - 1]};
    l.centred = {kSection, kLine};
    // Line 52 is entered like its neighbour 53.
    (contains(kCostComputed, n) ? l.computed : l.entered) = {kAmount};
    for (const Section& s : kCostSections)
      if (s.from == n) {
        l.texts[kSection] = s.to > s.from ? vertical(s.caption) : s.caption;
        if (s.to > s.from) l.areas = {{kSection, s.to - s.from + 1}};
      }
    g.lines.push_back(std::move(l));
  }
  LineDefinition note;
  note.texts = {"表中有关项目\n附注："};
  note.spans = {{kSection, 2}, {kLabel, 2}};
  note.centred = {kSection};
  note.entered = {kLabel};
  note.plain = {kLabel};
  // The note row is the 81st row (index 80), which annualContent reads as the cost table's Remark.
  // Its caption spans the section and line columns, and its value spans the label and amount
  // columns.
  note.height = 2;
  g.lines.push_back(note);
  g.recalc = recalcCost;
  g.toRecords = [](const GridData& sheet) { return lineRecords(sheet, costRecords()); };
  g.fromRecords = [](GridData& sheet, const Rows& rows) { restoreLines(sheet, rows, costRecords()); };
  return g;
}

// ---- Class schedules (tables 6 and 8) ------------------------------------------

// A class list: its entries, the class number written into the hidden column.
struct ClassEntry {
  const char* name;
  int number;
};
// Number of the placeholder entry. It lies outside both real class ranges (0 to 2 for assets, 0 to
// 3 for advertising), so realClass rejects it.
constexpr int kUnchosen = 9;
constexpr ClassEntry kAssetClasses[] = {
    {"----请选择----", kUnchosen}, {"一、固定资产", 0}, {"二、无形资产", 1}, {"三、递延资产", 2}};
constexpr ClassEntry kAdvertClasses[] = {{"-----请选择-----", kUnchosen},
                                         {"一、广播电视台广告", 0},
                                         {"二、报刊杂志广告", 1},
                                         {"三、广告礼品", 2},
                                         {"四、其他", 3}};

template <size_t N>
std::vector<PickEntry> classEntries(const ClassEntry (&classes)[N]) {
  std::vector<PickEntry> out;
  // Each pick entry's value is its class number as text, e.g. 一、固定资产 gives "0".
  for (const ClassEntry& c : classes) out.push_back({c.name, std::to_string(c.number)});
  return out;
}
std::vector<PickEntry> assetClasses(const PickRequest&) { return classEntries(kAssetClasses); }
std::vector<PickEntry> advertClasses(const PickRequest&) { return classEntries(kAdvertClasses); }

template <size_t N>
std::string classNumber(const ClassEntry (&classes)[N], const std::string& name) {
  // Maps a name to its number as text. A name not in the list gives empty text.
  for (const ClassEntry& c : classes)
    if (name == c.name) return std::to_string(c.number);
  return {};
}
template <size_t N>
std::string className(const ClassEntry (&classes)[N], int number) {
  // Maps a number to its name. A number not in the list gives empty text.
  for (const ClassEntry& c : classes)
    if (c.number == number) return c.name;
  return {};
}

// The real class of a row (0 ...), or -1 when it has none.
int realClass(const GridData& grid, int row, int numberColumn, int classes) {
  const std::string& text = grid.cell(row, numberColumn);
  // Only one or two digits are accepted, which also keeps stoi within range. "", "-1" and "123"
  // give -1; "9" passes this test but then fails the range check.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const int n = std::stoi(text);
  return n >= 0 && n < classes ? n : -1;
}

// A class row is empty when nothing but its number is filled and no real
// class is chosen.
bool classRowEmpty(const RowRef& r, int classColumn, int numberColumn, int classes) {
  // A chosen real class makes the row non-empty even without figures. Otherwise any filled cell
  // does, apart from the class, the number and the Number-kind line column.
  if (realClass(r.grid(), r.row(), numberColumn, classes) >= 0) return false;
  for (int c = 0; c < static_cast<int>(r.grid().definition().columns.size()); ++c)
    if (c != classColumn && c != numberColumn &&
        r.grid().definition().columns[static_cast<size_t>(c)].kind != CellKind::Number &&
        !r.blank(c))
      return false;
  return true;
}

GridDefinition depreciationGrid() {
  using namespace depreciation;
  GridDefinition g;
  g.name = "table6Grid";
  // The pick column itself is not stored. The class travels as the number in the hidden
  // kClassNumber column, which is filed as field 0.
  g.columns = withoutFooter(columnTable(g.name, kColumns, {
      {.id = kLine, .heading = "行次", .width = 40, .kind = CellKind::Number},
      {.id = kClass, .heading = "资产类别", .width = 94, .kind = CellKind::Pick, .pick = assetClasses,
       .field = kNotStored},
      {.id = kLastValue, .heading = "上年底资产原价或摊余价值", .width = 80, .amount = true},
      {.id = kLastDepreciation, .heading = "上年资产折旧或摊销额", .width = 80, .amount = true},
      {.id = kAddedValue, .heading = "原价", .width = 64, .amount = true},
      {.id = kAddedDepreciation, .heading = "折旧或摊销", .width = 64, .amount = true},
      {.id = kRemovedValue, .heading = "原价", .width = 64, .amount = true},
      {.id = kRemovedDepreciation, .heading = "折旧或摊销", .width = 64, .amount = true},
      {.id = kYearDepreciation, .heading = "本年资产折旧或摊销", .width = 80, .amount = true},
      {.id = kRevalued, .heading = "资产重估多计提的折旧或多摊销额", .width = 84, .amount = true},
      {.id = kManufacturing, .heading = "计入制造费用的折旧或摊销", .width = 80, .amount = true},
      {.id = kSelling, .heading = "计入营业费用的折旧", .width = 80, .amount = true},
      {.id = kAdministration, .heading = "计入管理费用的折旧或摊销", .width = 80, .amount = true},
      {.id = kConstruction, .heading = "计入在建工程的折旧或摊销", .width = 80, .amount = true},
      {.id = kOther, .heading = "计入其他业务支出的折旧或摊销", .width = 84, .amount = true},
      {.id = kDeductible, .heading = "允许税前扣除的折旧或摊销", .width = 83, .amount = true},
      {.id = kClassNumber, .heading = "", .width = 0, .kind = CellKind::Calc, .hidden = true,
       .field = 0},
  }));
  g.headingRows = 2;
  g.headingHeight = 84;
  g.headingGroups = {{kAddedValue, 2, "本年增加资产"}, {kRemovedValue, 2, "本年减少资产"}};
  g.initialRows = 1;
  g.visibleRows = 19;
  g.record = &recordLayout("RSB016_Table6_Detail_1");
  g.recordOffset = -1;
  g.recalc = [](RowRef& r, const RecalcContext&) {
    // Each recalculation rewrites the hidden number from the picked text: the placeholder gives
    // "9", and a text not in the list gives an empty cell.
    r.set(kClassNumber, classNumber(kAssetClasses, r.text(kClass)));
  };
  // Three real asset classes.
  g.rowIsEmpty = [](const RowRef& r) { return classRowEmpty(r, kClass, kClassNumber, 3); };
  g.restoreRecord = [](RowRef& r, const Record& rec) {
    // Loading maps field 0's number back to its list text, e.g. "2" to 三、递延资产.
    r.set(kClass, className(kAssetClasses, std::stoi(rec.at(0))));
  };
  return g;
}

GridDefinition advertisingGrid() {
  using namespace advertising;
  GridDefinition g;
  g.name = "table8Grid";
  g.columns = withoutFooter(columnTable(g.name, kColumns, {
      {.id = kLine, .heading = "行次", .width = 40, .kind = CellKind::Number},
      {.id = kClass, .heading = "项目", .width = 120, .kind = CellKind::Pick, .pick = advertClasses,
       .field = kNotStored},
      {.id = kPublisher, .heading = "广告发布者名称", .width = 180},
      {.id = kAddress, .heading = "广告发布者地址", .width = 180},
      {.id = kSpent, .heading = "实际发生金额", .width = 88, .amount = true},
      {.id = kDeductible, .heading = "本年准予税前扣除金额", .width = 82, .amount = true},
      {.id = kClassNumber, .heading = "", .width = 0, .kind = CellKind::Calc, .hidden = true,
       .field = 0},
  }));
  g.initialRows = 1;
  g.visibleRows = 14;
  g.record = &recordLayout("RSB016_Table8_Detail_1");
  g.recordOffset = -1;
  g.recalc = [](RowRef& r, const RecalcContext&) {
    r.set(kClassNumber, classNumber(kAdvertClasses, r.text(kClass)));
  };
  // Four real advertising classes.
  g.rowIsEmpty = [](const RowRef& r) { return classRowEmpty(r, kClass, kClassNumber, 4); };
  g.restoreRecord = [](RowRef& r, const Record& rec) {
    r.set(kClass, className(kAdvertClasses, std::stoi(rec.at(0))));
  };
  return g;
}

// ---- Note grids -----------------------------------------------------------------

GridDefinition noteGrid(const char* name, std::vector<const char*> labels, int labelWidth,
                        int valueWidth) {
  using namespace notes;
  GridDefinition g;
  g.name = name;
  g.columns = columnTable(g.name, kColumns, {
      {.id = kCaption, .heading = "", .width = 40, .kind = CellKind::Calc},
      {.id = kLabel, .heading = "", .width = labelWidth, .kind = CellKind::Calc},
      {.id = kValue, .heading = "", .width = valueWidth},
  });
  g.headingHeight = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    LineDefinition l;
    l.texts = {i == 0 ? "注：" : "", labels[i]};
    // The first row's 注： cell is merged down over all the note rows.
    if (i == 0) l.areas = {{kCaption, static_cast<int>(labels.size())}};
    l.centred = {kCaption};
    l.entered = {kValue};
    l.plain = {kValue};
    g.lines.push_back(std::move(l));
  }
  // Enter in the last note's value goes back to the first one; with three notes, from row 2 to row
  // 0.
  g.enterJumps = {{static_cast<int>(labels.size()) - 1, kValue, 0, kValue}};
  return g;
}

// ---- Table 7: bad debts -------------------------------------------------------

GridDefinition badDebtValuesGrid() {
  using namespace baddebt;
  GridDefinition g;
  g.name = "table7Grid";
  g.columns = columnTable(g.name, kValueColumns, {
      {.id = kLabel, .heading = "", .width = 180, .kind = CellKind::Calc},
      {.id = kValue, .heading = "", .width = 150},
      {.id = kLabel2, .heading = "", .width = 190, .kind = CellKind::Calc},
      {.id = kValue2, .heading = "", .width = 188},
  });
  g.headingHeight = 0;
  const char* left[] = {"期初坏账准备帐户余额", "期初计提坏账准备基数", "本期实际发生坏账损失",
                        "本期增提坏账准备", "期末坏账准备帐户余额"};
  const char* right[] = {"上年申报坏账的准备纳税调整额", "期末计提坏账准备基数", "本期收回已核销的坏账",
                         "本期按税法规定增提坏账准备", "本期申报的坏账准备纳税调整额"};
  for (int i = 0; i < 5; ++i) {
    LineDefinition l;
    // Each row holds two label and value pairs. badDebtValues files the five left values first,
    // then the five right ones.
    l.texts = {left[i], "", right[i], ""};
    l.entered = {kValue, kValue2};
    g.lines.push_back(std::move(l));
  }
  // Enter in the last right-hand value (row 4) goes back to the first left-hand value.
  g.enterJumps = {{4, kValue2, 0, kValue}};
  return g;
}

GridDefinition badDebtGrid(const char* name, bool incurred) {
  using namespace baddebt;
  // Shared by the incurred and collected grids, which differ only in their headings. Both file
  // their rows under RSB016_Table7_Detail_1, as separate detail lists of table 7.
  GridDefinition g;
  g.name = name;
  g.columns = withoutFooter(columnTable(g.name, kColumns, {
      {.id = kLine, .heading = "行次", .width = 45, .kind = CellKind::Number},
      {.id = kAmount, .heading = incurred ? "本期实际发生的坏账" : "本期收回已核销的坏账", .width = 105,
       .amount = true},
      {.id = kDue, .heading = "应收款项到期日", .width = 105, .date = true},
      {.id = kReason, .heading = incurred ? "无法收回账款原因" : "重新收回账款原因", .width = 105},
      {.id = kDebtor, .heading = incurred ? "债务人名称" : "债务人原因", .width = 112},
      {.id = kAddress, .heading = incurred ? "债务人详细地址" : "债务人地址", .width = 218},
  }));
  g.initialRows = 1;
  g.visibleRows = 7;
  g.record = &recordLayout("RSB016_Table7_Detail_1");
  g.recordOffset = -1;
  return g;
}

// ---- Table 9: donations -------------------------------------------------------

GridDefinition donationGrid() {
  using namespace donation;
  GridDefinition g;
  g.name = "table9Grid";
  // Unlike the other growing grids, this one keeps footers: the use column shows the total caption
  // and the amount column the sum of the amounts.
  g.columns = columnTable(g.name, kColumns, {
      {.id = kLine, .heading = "行次", .width = 45, .kind = CellKind::Number, .footer = FooterKind::Empty},
      {.id = kUse, .heading = "用途", .width = 127, .footer = FooterKind::Total, .footerCentred = true},
      {.id = kBody, .heading = "非营利性社会团体或国家机关名称、地址", .width = 210,
       .footerCentred = true},
      {.id = kReceiver, .heading = "受赠人的名称、地址", .width = 210, .footerCentred = true},
      {.id = kAmount, .heading = "金额", .width = 98, .amount = true, .footer = FooterKind::Sum},
  });
  g.initialRows = 1;
  g.visibleRows = 10;
  g.record = &recordLayout("RSB016_Table9_Detail_1");
  g.recordOffset = -1;
  return g;
}

// ---- Table 10: losses -----------------------------------------------------------

GridDefinition lossGrid() {
  using namespace losses;
  GridDefinition g;
  g.name = "table10Grid";
  g.columns = columnTable(g.name, kColumns, {
      {.id = kYear, .heading = "年份", .width = 101, .inputMask = "0000"},
      {.id = kResult, .heading = "亏损或所得", .width = 151, .amount = true},
      {.id = kMadeUp, .heading = "以前年度已弥补亏损", .width = 152, .amount = true},
      {.id = kLeft, .heading = "尚未弥补亏损", .width = 152, .amount = true},
      {.id = kThisYear, .heading = "本年度弥补亏损", .width = 152, .amount = true},
  });
  g.headingHeight = 21;
  for (int n = 1; n <= 5; ++n) {
    LineDefinition l;
    l.number = n;
    l.texts = {""};
    // Every cell of the five lines is entered, the year through a four-digit mask.
    l.entered = {kYear, kResult, kMadeUp, kLeft, kThisYear};
    l.plain = {kYear};
    g.lines.push_back(std::move(l));
  }
  LineDefinition total;
  total.number = kTotalRow + 1;  // addressed like the lines, shown without a number
  total.texts = {"合计", "——", "——", "——"};
  total.centred = {kYear, kResult, kMadeUp, kLeft};
  total.computed = {kThisYear};
  g.lines.push_back(total);
  g.recalc = [](RowRef& r, const RecalcContext&) {
    // The total row adds column kThisYear over the rows above it. Its other cells are dashes.
    totalRows(r.grid(), kThisYear, kTotalRow, 0, kTotalRow - 1);
  };
  // Writes every row above the total as one record, each column into the field with the same
  // index. The total row itself is not filed.
  g.toRecords = [](const GridData& sheet) {
    Rows out;
    for (int row = 0; row < kTotalRow; ++row) {
      Record rec(recordLayout("RSB016_Table10_Detail_1"));
      for (int c = 0; c < kColumns; ++c) rec.at(static_cast<size_t>(c)) = sheet.filedText(row, c);
      out.push_back(std::move(rec));
    }
    return out;
  };
  // Restores at most kTotalRow records, and only as many columns as the layout has fields. It then
  // recomputes the total from the restored rows.
  g.fromRecords = [](GridData& sheet, const Rows& rows) {
    for (size_t row = 0; row < rows.size() && row < static_cast<size_t>(kTotalRow); ++row)
      for (int c = 0; c < kColumns && static_cast<size_t>(c) < rows[row].layout().size(); ++c)
        sheet.setCell(static_cast<int>(row), c, rows[row].at(static_cast<size_t>(c)));
    totalRows(sheet, kThisYear, kTotalRow, 0, kTotalRow - 1);
  };
  return g;
}

GridDefinition lossNoteGrid() {
  using namespace losses;
  GridDefinition g;
  g.name = "table10NoteGrid";
  g.columns = columnTable(g.name, kNoteColumns, {
      {.id = kNoteCaption, .heading = "", .width = 200, .kind = CellKind::Calc},
      {.id = kNoteValue, .heading = "", .width = 508},
  });
  g.headingHeight = 0;
  LineDefinition l;
  l.texts = {"注：主管税务机关\n审核意见："};
  l.centred = {kNoteCaption};
  l.entered = {kNoteValue};
  l.plain = {kNoteValue};
  // A single value row, five rows high, filed as the loss table's Remark.
  l.height = 5;
  g.lines.push_back(l);
  return g;
}

// ---- Table 11: taxes and surcharges ---------------------------------------------

struct TaxLine {
  const char* label;
  int indent;
};
constexpr TaxLine kTaxLines[] = {
    {"一、销售税金及附加小计", 0}, {"其中：营业税", 4}, {"消费税", 16}, {"资源税", 16},
    {"城建税", 16}, {"土地增值税", 16}, {"教育费附加", 16}, {"二、增值税", 0},
    {"三、列入管理费用的税金小计", 0}, {"其中：房产税", 4}, {"车船税", 16}, {"土地使用税", 16},
    {"印花税", 16}, {"四、基金类小计", 0}, {"其中：水利建设基金", 4}, {"帮困基金", 16},
    {"文化事业费", 16}, {"基本养老保险", 16}, {"失业保险费", 16}, {"基本医疗保险费", 16},
    {"残疾人就业保障金", 16}};
constexpr int kTaxTotalLine = 24;
const std::vector<int> kOwnLabelLines = {22, 23};

GridDefinition taxesGrid() {
  using namespace taxes;
  GridDefinition g;
  g.name = "table11Grid";
  g.columns = columnTable(g.name, kColumns, {
      {.id = kLine, .heading = "行次", .width = 45, .kind = CellKind::Calc},
      {.id = kLabel, .heading = "税金及附加基金类别", .width = 169, .kind = CellKind::Calc},
      {.id = kLastYear, .heading = "上年末（多）缴数（多缴数前加“－”）", .width = 123, .amount = true},
      {.id = kDue, .heading = "本年应缴数", .width = 120, .amount = true},
      {.id = kPaid, .heading = "本年已缴数", .width = 120, .amount = true},
      {.id = kUnpaid, .heading = "年末未缴数", .width = 113, .amount = true},
  });
  const std::vector<int> values = {kLastYear, kDue, kPaid, kUnpaid};
  for (int n = 1; n <= kTaxTotalLine; ++n) {
    LineDefinition l;
    l.number = n;
    l.centred = {kLine};
    if (n == kTaxTotalLine) {
      l.texts = {"合计", "——"};
      l.centred = {kLine, kLabel};
      l.computed = values;
    } else if (contains(kOwnLabelLines, n)) {
      l.texts = {std::to_string(n), ""};
      // Lines with their own label enter the label cell as well as the four amounts.
      l.entered = std::vector<int>{kLabel} + values;
      l.plain = {kLabel};
    } else {
      const TaxLine& t = kTaxLines[n - 1];
      l.texts = {std::to_string(n), std::string(static_cast<size_t>(t.indent), ' ') + t.label};
      l.entered = values;
    }
    g.lines.push_back(std::move(l));
  }
  // The total adds every line above it, subtotals and their items alike.
  g.recalc = [values](RowRef& r, const RecalcContext&) {
    // The total row (index 23) sums rows 0 to 22 in each amount column.
    for (int c : values) totalRows(r.grid(), c, kTaxTotalLine - 1, 0, kTaxTotalLine - 2);
  };
  // Last year's 年末未缴数 is this year's opening figure; the lines the
  // taxpayer names itself keep their names.
  g.carry.shifted = {{kUnpaid, kLastYear}};
  for (int n : kOwnLabelLines) g.carry.cells.emplace_back(n, kLabel);
  g.toRecords = [](const GridData& sheet) {
    Rows out;
    for (int n = 1; n <= kTaxTotalLine; ++n) {
      Record rec(recordLayout("RSB016_Table11_Detail_1"));
      rec.at(0) = std::to_string(n);
      if (contains(kOwnLabelLines, n)) rec.at(1) = sheet.cell(n - 1, kLabel);
      for (int c = kLastYear; c <= kUnpaid; ++c)
        rec.at(static_cast<size_t>(c)) = sheet.filedText(n - 1, c);
      out.push_back(std::move(rec));
    }
    return out;
  };
  // Records are placed by their line number, not by their order: "3" fills row 2, while text, "0",
  // "25" or "2.5" is skipped.
  g.fromRecords = [](GridData& sheet, const Rows& rows) {
    for (const Record& rec : rows) {
      const std::string& line = rec.at(0);
      if (!isNumber(line)) continue;
      const mpq_class n = parseNumber(line);
      if (n < 1 || n > kTaxTotalLine || n.get_den() != 1) continue;
      const int row = static_cast<int>(n.get_num().get_si()) - 1;
      if (contains(kOwnLabelLines, row + 1)) sheet.setCell(row, kLabel, rec.at(1));
      for (int c = kLastYear; c <= kUnpaid; ++c)
        sheet.setCell(row, c, rec.at(static_cast<size_t>(c)));
    }
  };
  return g;
}

std::vector<GridDefinition> makeGrids() {
  // Sized to kGridCount and filled by enum index, so gridDefinition(g) and the window's grid list
  // agree on positions.
  std::vector<GridDefinition> g(kGridCount);
  g[kMain] = mainGrid();
  g[kRevenue] = revenueGrid();
  g[kWages] = wagesGrid();
  g[kShortInvestment] = investmentGrid("table4Grid1", true);
  g[kEquityInvestment] = investmentGrid("table4Grid2", false);
  g[kDebtInvestment] = investmentGrid("table4Grid3", false);
  g[kCost] = costGrid();
  g[kDepreciation] = depreciationGrid();
  g[kBadDebtValues] = badDebtValuesGrid();
  g[kBadDebtIncurred] = badDebtGrid("table7Grid1", true);
  g[kBadDebtCollected] = badDebtGrid("table7Grid2", false);
  g[kAdvertising] = advertisingGrid();
  g[kAdvertisingNotes] = noteGrid("table8NoteGrid",
                                  {" 1、不得扣除的粮食类白酒广告支出：", " 2、留待以后年度扣除的广告费支出：",
                                   " 3、税务机关审核意见："},
                                  300, 368);
  g[kDonations] = donationGrid();
  g[kDonationNotes] = noteGrid("table9NoteGrid",
                               {"1、公益救济性捐赠扣除限额：", "2、捐赠支出总额：",
                                "       其中：允许税前扣除的公益、救济性捐赠金额：",
                                "3、捐赠支出纳税调整额：", "4、税务机关审核意见："},
                               471, 191);
  g[kLosses] = lossGrid();
  g[kLossNote] = lossNoteGrid();
  g[kTaxes] = taxesGrid();
  return g;
}

}  // namespace

const GridDefinition& gridDefinition(Grid grid) {
  // Built on first use and then kept. at() throws for an index outside the enum.
  static const std::vector<GridDefinition> grids = makeGrids();
  return grids.at(static_cast<size_t>(grid));
}

const std::vector<Tab>& tabs() {
  // Each tab has a short name, a title, and the grids it shows from top to bottom.
  static const std::vector<Tab> t = {
      {"申报表", "企业所得税年度纳税申报表", {kMain}},
      {"销售收入", "销售（营业）收入明细表", {kRevenue}},
      {"工资福利", "工资薪金和职工福利等三项经费明细表", {kWages}},
      {"投资所得", "投资所得（损失）明细表", {kShortInvestment, kEquityInvestment, kDebtInvestment}},
      {"销售成本", "销售（营业）成本明细表", {kCost}},
      {"资产折旧", "资产折旧、摊销明细表", {kDepreciation}},
      {"坏账损失", "坏账损失明细表", {kBadDebtValues, kBadDebtIncurred, kBadDebtCollected}},
      {"广告支出", "广告支出明细表", {kAdvertising, kAdvertisingNotes}},
      {"救济捐赠", "公益救济性捐赠明细表", {kDonations, kDonationNotes}},
      {"税前弥补", "税前弥补亏损明细表", {kLosses, kLossNote}},
      {"税金及附加", "税金及附加基金表", {kTaxes}},
  };
  return t;
}

// Caption lines printed above each investment grid; the other grids have none.
std::vector<std::string> captionRows(Grid grid) {
  switch (grid) {
    case kShortInvestment: return {"一、短期投资"};
    case kEquityInvestment: return {"二、长期投资", "（一）长期股权投资"};
    case kDebtInvestment: return {"（二）长期债权投资"};
    default: return {};
  }
}

// Fields stay empty when a list has no record. The bank field holds the bank code rather than a
// name, while economy and trade are looked up as names.
Taxpayer defaultTaxpayer(const Session& session) {
  Taxpayer t;
  const Dictionaries& d = session.dictionaries;
  if (const RTaxpayerBasicInfo* info = d.TaxpayerBasicInfoList.first()) {
    t.name = info->TaxpayerName;
    t.address = info->RegAddress;
    t.postcode = info->RegAddressPostcode;
    t.economy = GetGbTrade(d, info->GbTradeCode);
    t.trade = GetManageTrade(d, info->ManageCode);
  }
  if (const RBankInfo* bank = d.BankInfoList.first()) {
    t.bank = bank->BankCode;
    t.account = bank->BankAccount;
  }
  return t;
}

// Grid row of a signature line. The signature rows follow the 83 main lines, so 84 gives row 83
// and 93 gives row 92.
int signatureRow(int row) { return static_cast<int>(std::size(kMainLines)) + row - kFirstSignature; }

const std::vector<SignatureCell>& signatureCells() {
  using namespace mainsheet;
  // Taxpayer fields lie in kLabel2 and agent fields in kAmount. Row 85 holds only the agent's
  // date, and row 89, the tax office heading, has no field.
  static const std::vector<SignatureCell> cells = {
      {"Taxpayer_1", signatureRow(84), kLabel2}, {"Taxpayer_2", signatureRow(86), kLabel2},
      {"Taxpayer_3", signatureRow(87), kLabel2}, {"Taxpayer_4", signatureRow(88), kLabel2},
      {"Agent_1", signatureRow(84), kAmount},    {"Agent_2", signatureRow(85), kAmount},
      {"Agent_3", signatureRow(86), kAmount},    {"Agent_4", signatureRow(87), kAmount},
      {"Agent_5", signatureRow(88), kAmount},    {"TaxOrg_1", signatureRow(90), kLabel2},
      {"TaxOrg_2", signatureRow(91), kLabel2},   {"TaxOrg_3", signatureRow(92), kLabel2},
      {"TaxOrg_4", signatureRow(93), kLabel2},   {"TaxOrg_5", signatureRow(93), kAmount},
  };
  return cells;
}

std::vector<PickEntry> rateEntries(const PickRequest&) {
  return {{"10", ""}, {"15", ""}, {"18", ""}, {"27", ""}, {"33", ""}};
}

}  // namespace annual

using namespace annual;

namespace {

const GridData& gridOf(const AnnualInput& in, Grid g) {
  // Each access checks the count, so a caller passing the wrong number of grids gets an error
  // instead of an index past the list.
  if (in.grids.size() != kGridCount) throw Error("年度申报表的表格不完整");
  return *in.grids[static_cast<size_t>(g)];
}

const std::string& signature(const AnnualInput& in, const char* field) {
  using namespace mainsheet;
  // Looks the field up in signatureCells and reads that cell of the main grid. An unknown field
  // name throws.
  for (const SignatureCell& s : signatureCells())
    if (std::string_view(s.field) == field) return gridOf(in, kMain).cell(s.row, s.column);
  throw Error(std::string("年度申报表没有签章栏 ") + field);
}

// Empty text, or only spaces and tabs, counts as blank.
bool blankText(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Rows of a class schedule that hold figures but no real class.
std::optional<std::string> checkClasses(const GridData& grid, int numberColumn, int classes,
                                        const std::string& schedule, const std::string& what) {
  // Returns only the first offending row, numbered from 1. An unclassified row at index 2 gives
  // the schedule name, 第3行, and then what.
  for (int row = 0; row < grid.rowCount(); ++row)
    if (!grid.rowIsEmpty(row) && realClass(grid, row, numberColumn, classes) < 0)
      return schedule + "第" + std::to_string(row + 1) + "行" + what;
  return std::nullopt;
}

// The stored rows of a class schedule, one list per class.
std::vector<Rows> classGroups(const GridData& grid, int classes) {
  // One list per class. The placeholder "9" is dropped. An empty, non-numeric or longer number
  // goes to list 0, and a number at or above classes is dropped.
  std::vector<Rows> out(static_cast<size_t>(classes));
  for (Record& rec : gridRecords(grid)) {
    const std::string& n = rec.at(0);
    if (n == std::to_string(kUnchosen)) continue;
    const bool whole = !n.empty() && n.size() <= 2 && n.find_first_not_of("0123456789") == std::string::npos;
    const int group = whole ? std::stoi(n) : 0;
    if (group < classes) out[static_cast<size_t>(group)].push_back(std::move(rec));
  }
  return out;
}

void restoreClasses(GridData& grid, const std::vector<Rows>& groups) {
  Rows all;
  for (size_t g = 0; g < groups.size(); ++g)
    for (Record rec : groups[g]) {
      rec.at(0) = std::to_string(g);  // the list a row was stored in is its class
      all.push_back(std::move(rec));
    }
  // Rows come back grouped by class, in class order, whatever order they were entered in.
  restoreGrid(grid, all);
}

// The values of a sheet's cells into consecutive fields of a record, and back.
void cellsToRecord(const GridData& grid, const std::vector<std::pair<int, int>>& cells, Record& rec) {
  // Field i takes cell i, so the order of the cells fixes the order of the fields.
  for (size_t i = 0; i < cells.size(); ++i)
    rec.at(i) = grid.filedText(cells[i].first, cells[i].second);
}
void recordToCells(const Record& rec, const std::vector<std::pair<int, int>>& cells, GridData& grid) {
  // Stops at the layout's field count, so a shorter record leaves the remaining cells as they
  // were.
  for (size_t i = 0; i < cells.size() && i < rec.layout().size(); ++i)
    grid.setCell(cells[i].first, cells[i].second, rec.at(i));
}

// count cells down one column; column(c, 10, 6) gives rows 10 to 15.
std::vector<std::pair<int, int>> column(int col, int firstRow, int count) {
  std::vector<std::pair<int, int>> out;
  for (int r = firstRow; r < firstRow + count; ++r) out.push_back({r, col});
  return out;
}

std::vector<std::pair<int, int>> wagesNotes() { return column(wages::kWelfare, kWagesNoteRow, 6); }
// Ten fields: kValue of rows 0 to 4, then kValue2 of rows 0 to 4.
std::vector<std::pair<int, int>> badDebtValues() {
  auto out = column(baddebt::kValue, 0, 5);
  for (auto c : column(baddebt::kValue2, 0, 5)) out.push_back(c);
  return out;
}

}  // namespace

std::optional<std::string> checkAnnual(const AnnualInput& in) {
  using namespace mainsheet;
  // A field fails when codePageLength of its text is more than 20.
  auto tooLong = [&](const char* field) { return codePageLength(signature(in, field)) > 20; };
  auto empty = [&](const char* field) { return blankText(signature(in, field)); };
  // The checks run in this order, and the message of the first failure is returned. nullopt means
  // every check passed.
  if (tooLong("Taxpayer_1")) return std::string("纳税人代表签章字符过长！");
  if (tooLong("Taxpayer_2")) return std::string("纳税人单位公章字符过长！");
  if (empty("Taxpayer_3")) return std::string("日期不能为空！");
  if (tooLong("Agent_1")) return std::string("代理申报中介机构签章字符过长！");
  if (empty("Agent_2")) return std::string("日期不能为空！");
  if (empty("Agent_3")) return std::string("经办人不能为空！");
  if (tooLong("Agent_3")) return std::string("经办人字符过长！");
  if (empty("Agent_4")) return std::string("经办人执业证件号码不能为空！");
  if (empty("Agent_5")) return std::string("经办人联系电话不能为空！");
  std::vector<int> lines = range(1, kPayableLine);
  lines.erase(std::find(lines.begin(), lines.end(), kRateLine));
  if (auto message = checkLines(gridOf(in, kMain), lines,
                                {{kAmount, "行金额必须为金额数量！", "行金额必须大于等于零！"}}))
    return message;
  // A classed row that was never classified would be filed under no class or a wrong one.
  if (auto message = checkClasses(gridOf(in, kDepreciation), depreciation::kClassNumber, 3,
                                  "资产折旧、摊销明细表", "请选择资产类别！"))
    return message;
  return checkClasses(gridOf(in, kAdvertising), advertising::kClassNumber, 4, "广告支出明细表",
                      "请选择项目！");
}

// Fills the eleven tables of layout SB016 in the order restoreAnnual reads them, where table n
// belongs to tab n.
MaterialContent annualContent(const AnnualInput& in, const Date& today) {
  const MaterialLayout* layout = materialLayout(kClassReturns, "SB016");
  if (!layout) throw Error("申报表 SB016 没有文件格式");
  MaterialContent c = emptyContent(*layout);
  auto& t = c.tables;

  Record& main = *t[0].main;
  // The period and declaration date are written as ISO text. The taxpayer fields come from the
  // input, not from the dictionaries.
  main["TaxTermBegin"] = isoText(in.period.begin);
  main["TaxTermEnd"] = isoText(in.period.end);
  main["DeclareDate"] = isoText(today);
  main["TaxRegCode"] = in.taxRegCode;
  main["TaxpayerName"] = in.taxpayer.name;
  main["Addrees"] = in.taxpayer.address;
  main["Postalcode"] = in.taxpayer.postcode;
  main["EconomySort"] = in.taxpayer.economy;
  main["Trade"] = in.taxpayer.trade;
  main["Bank"] = in.taxpayer.bank;
  main["BankAccount"] = in.taxpayer.account;
  // Each signature cell becomes the main field of the same name.
  for (const SignatureCell& s : signatureCells())
    main[s.field] = gridOf(in, kMain).cell(s.row, s.column);
  t[0].details[0] = gridRecords(gridOf(in, kMain));

  (*t[1].main)["Remark"] = gridOf(in, kRevenue).cell(19, revenue::kLabel);
  // The revenue note at row 19 went to Remark above; the line records follow.
  t[1].details[0] = gridRecords(gridOf(in, kRevenue));

  cellsToRecord(gridOf(in, kWages), wagesNotes(), *t[2].main);
  t[2].details[0] = gridRecords(gridOf(in, kWages));

  // Three detail lists, one per investment grid, in the order short, equity, debt.
  t[3].details = {gridRecords(gridOf(in, kShortInvestment)), gridRecords(gridOf(in, kEquityInvestment)),
                  gridRecords(gridOf(in, kDebtInvestment))};

  (*t[4].main)["Remark"] = gridOf(in, kCost).cell(80, cost::kLabel);
  t[4].details[0] = gridRecords(gridOf(in, kCost));

  // One detail list per asset class, built by classGroups.
  t[5].details = classGroups(gridOf(in, kDepreciation), 3);

  cellsToRecord(gridOf(in, kBadDebtValues), badDebtValues(), *t[6].main);
  t[6].details = {gridRecords(gridOf(in, kBadDebtIncurred)), gridRecords(gridOf(in, kBadDebtCollected))};

  // The three advertising notes fill the first three main fields.
  cellsToRecord(gridOf(in, kAdvertisingNotes), column(notes::kValue, 0, 3), *t[7].main);
  t[7].details = classGroups(gridOf(in, kAdvertising), 4);

  // The five donation notes fill the first five main fields.
  cellsToRecord(gridOf(in, kDonationNotes), column(notes::kValue, 0, 5), *t[8].main);
  t[8].details[0] = gridRecords(gridOf(in, kDonations));

  (*t[9].main)["Remark"] = gridOf(in, kLossNote).cell(0, losses::kNoteValue);
  t[9].details[0] = gridRecords(gridOf(in, kLosses));

  t[10].details[0] = gridRecords(gridOf(in, kTaxes));
  return c;
}

RSimpleInfo annualIndexEntry(const AnnualInput& in, const Session& session, const Date& today) {
  using namespace mainsheet;
  // The payable line's amount is normalised to two places when it is a number; any other text is
  // passed on as typed.
  const std::string& payable =
      gridOf(in, kMain).cell(gridDefinition(kMain).lineRow(kPayableLine), kAmount);
  return savedIndexEntry({in.materialId, kClassReturns, "SB016", "企业所得税年度纳税申报表", in.period,
                          isNumber(payable) ? fixedText(parseNumber(payable), 2) : payable},
                         session, today);
}

std::string saveAnnual(const AnnualInput& in, const Session& session, const Date& today) {
  const MaterialContent content = annualContent(in, today);
  // The content is built first, so a missing layout throws before anything is saved.
  auto fileName = saveMaterial(content, annualIndexEntry(in, session, today), session.dictionaries);
  if (!fileName) throw Error("申报表 SB016 无法保存");
  return *fileName;
}

void restoreAnnual(const MaterialContent& content, Period& period, std::string& taxRegCode,
                   Taxpayer& taxpayer, std::vector<GridData*>& grids) {
  if (grids.size() != kGridCount) throw Error("年度申报表的表格不完整");
  auto grid = [&](Grid g) -> GridData& { return *grids[static_cast<size_t>(g)]; };
  // A table the file lacks reads as empty.
  static const TableContent none;
  auto table = [&](size_t n) -> const TableContent& {
    return n < content.tables.size() ? content.tables[n] : none;
  };
  // A missing detail list also reads as empty, so restoreGrid is given an empty list.
  auto detail = [&](size_t n, size_t d) -> const Rows& {
    static const Rows empty;
    return d < table(n).details.size() ? table(n).details[d] : empty;
  };

  if (const auto& main = table(0).main) {
    const auto begin = parseIsoDate((*main)["TaxTermBegin"]);
    const auto end = parseIsoDate((*main)["TaxTermEnd"]);
    // The period changes only when both dates parse; otherwise the caller's period stays.
    if (begin && end) period = Period{*begin, *end};
    taxRegCode = (*main)["TaxRegCode"];
    taxpayer = {(*main)["TaxpayerName"], (*main)["Addrees"], (*main)["Postalcode"],
                (*main)["EconomySort"], (*main)["Trade"],   (*main)["Bank"],
                (*main)["BankAccount"]};
    // The signature cells are written from the main fields by name, the reverse of annualContent.
    for (const SignatureCell& s : signatureCells()) grid(kMain).setCell(s.row, s.column, (*main)[s.field]);
  }
  restoreGrid(grid(kMain), detail(0, 0));

  if (const auto& m = table(1).main) grid(kRevenue).setCell(19, revenue::kLabel, (*m)["Remark"]);
  restoreGrid(grid(kRevenue), detail(1, 0));

  if (const auto& m = table(2).main) recordToCells(*m, wagesNotes(), grid(kWages));
  restoreGrid(grid(kWages), detail(2, 0));

  restoreGrid(grid(kShortInvestment), detail(3, 0));
  restoreGrid(grid(kEquityInvestment), detail(3, 1));
  restoreGrid(grid(kDebtInvestment), detail(3, 2));

  if (const auto& m = table(4).main) grid(kCost).setCell(80, cost::kLabel, (*m)["Remark"]);
  restoreGrid(grid(kCost), detail(4, 0));

  // Three lists go in, and restoreClasses takes each class number from its list's position.
  restoreClasses(grid(kDepreciation), {detail(5, 0), detail(5, 1), detail(5, 2)});

  if (const auto& m = table(6).main) recordToCells(*m, badDebtValues(), grid(kBadDebtValues));
  restoreGrid(grid(kBadDebtIncurred), detail(6, 0));
  restoreGrid(grid(kBadDebtCollected), detail(6, 1));

  if (const auto& m = table(7).main) recordToCells(*m, column(notes::kValue, 0, 3), grid(kAdvertisingNotes));
  restoreClasses(grid(kAdvertising), {detail(7, 0), detail(7, 1), detail(7, 2), detail(7, 3)});

  if (const auto& m = table(8).main) recordToCells(*m, column(notes::kValue, 0, 5), grid(kDonationNotes));
  restoreGrid(grid(kDonations), detail(8, 0));

  if (const auto& m = table(9).main) grid(kLossNote).setCell(0, losses::kNoteValue, (*m)["Remark"]);
  restoreGrid(grid(kLosses), detail(9, 0));

  restoreGrid(grid(kTaxes), detail(10, 0));
}

int carryAnnual(const MaterialContent& lastYear, const Period& next, const Dictionaries& dictionaries,
                std::vector<GridData*>& grids) {
  if (grids.size() != kGridCount) throw Error("年度申报表的表格不完整");
  // Scratch grids, one per definition, owned here and freed on return. The live grids are written
  // only through carryGrid.
  std::vector<std::unique_ptr<GridData>> owned;
  std::vector<GridData*> restored;
  for (int g = 0; g < kGridCount; ++g) {
    owned.push_back(std::make_unique<GridData>(gridDefinition(static_cast<Grid>(g))));
    restored.push_back(owned.back().get());
  }
  // Starts as next. restoreAnnual replaces it with last year's period when the file holds both
  // dates.
  Period period = next;
  std::string code;
  Taxpayer taxpayer;
  restoreAnnual(lastYear, period, code, taxpayer, restored);
  const RecalcContext context{dictionaries, "SB016"};
  int carried = 0;
  for (size_t g = 0; g < grids.size(); ++g)
    carried += carryGrid(*grids[g], *restored[g], context, {period, next});
  return carried;
}

std::optional<RSimpleInfo> lastYearsAnnual(const InfoList& earlier, const Period& next) {
  // Returns the first entry, in the list's order, whose period ends in the year before next
  // begins. Entries whose end date does not parse are skipped.
  for (const RSimpleInfo& e : earlier) {
    const auto end = parseIsoDate(e.TaxTermEnd);
    if (end && end->year == next.begin.year - 1) return e;
  }
  return std::nullopt;
}

}  // namespace quill
