/*
 * Defines the SB014 land appreciation tax return for non-developers: a main sheet of numbered
 * lines with three project columns, a schedule of per-project property facts, its own header and
 * the filing instructions. The sheet's recalc runs each project column through the same chain:
 * income subtotals, then deductions, the appreciation, the tax and the amount still due. Both
 * grids store one record per line, keyed by grid row, while the free-text remark goes into the
 * main record instead. The form checks require the header's four fields and a number on every line
 * of every project.
 */
#include "returns/land_appreciation.h"

#include "engine/sheet.h"

namespace quill {

using namespace land_appreciation;

namespace {

constexpr int kProjects[] = {kProject1, kProject2, kProject3};
const char* const kProjectNames[] = {"项目一", "项目二", "项目三"};

// A line with its number and its three project cells, typed or computed.
LineDefinition valueLine(int number, bool computed) {
  LineDefinition l;
  l.number = number;
  // Every cell starts empty so that later steps can write any column by index.
  l.texts.assign(kColumns, std::string());
  l.texts[kLine] = std::to_string(number);
  l.centred = {kLine};
  (computed ? l.computed : l.entered) = {kProject1, kProject2, kProject3};
  return l;
}

// A line whose label spans the four label columns.
LineDefinition labelled(int number, const char* label, bool computed) {
  LineDefinition l = valueLine(number, computed);
  l.texts[kGroup] = label;
  // The label spans kGroup through kName2, the four columns left of the line number.
  l.spans = {{kGroup, 4}};
  return l;
}

// The items of a group under "其中": the group label stands over all of them.
void group(std::vector<LineDefinition>& out, int first, std::initializer_list<const char*> items) {
  int n = first;
  for (const char* item : items) {
    LineDefinition l = valueLine(n, false);
    l.texts[kItem] = item;
    // Each item spans the three columns from kItem to kName2, to the right of the group column.
    l.spans = {{kItem, 3}};
    if (n == first) {
      l.texts[kGroup] = "其中";
      l.centred.push_back(kGroup);
      l.areas = {{kGroup, static_cast<int>(items.size())}};
    }
    out.push_back(std::move(l));
    ++n;
  }
}

std::vector<LineDefinition> lines() {
  std::vector<LineDefinition> out;
  out.push_back(labelled(1, "一、转让房地产收入总额", true));
  out.push_back(labelled(2, "1.货币收入", true));
  group(out, 3, {"现金", "支票", "银行存款", "银行本票", "银行汇票", "国库券", "金融债券"});
  out.push_back(labelled(10, "2.实物收入", true));
  group(out, 11, {"钢材", "水泥", "房屋", "土地"});
  out.push_back(labelled(15, "3.其他收入", true));
  group(out, 16, {"专利权", "商标权", "土地使用权", "著作权", "专有技术使用权", "其他收益"});
  out.push_back(labelled(22, "二、扣除项目金额合计", true));
  out.push_back(labelled(23, "1.取得土地使用权所支付的金额", true));
  group(out, 24, {"土地出让金", "地价款", "登记、过户手续费", "契税"});
  out.push_back(labelled(28, "2.房地产开发成本", true));
  group(out, 29, {"土地征用及拆迁补偿费", "前期工程费", "建筑安装工程费", "基础设施费",
                  "公共配套设施费", "开发间接费用"});
  out.push_back(labelled(35, "3.房地产开发费用(A或B)", true));
  // Development expenses: A typed on two lines; B one computed cell per
  // project over lines 38 to 40, which all hold its value.
  for (int n : {36, 37}) {
    LineDefinition l = valueLine(n, false);
    l.texts[kName] = n == 36 ? "贷款利息支出" : "其他房地产开发费用";
    l.spans = {{kName, 2}};
    if (n == 36) {
      l.texts[kGroup] = "其中";
      l.texts[kItem] = "A";
      l.centred.push_back(kGroup);
      l.areas = {{kGroup, 5}, {kItem, 2}};
    }
    out.push_back(std::move(l));
  }
  for (int n : {38, 39, 40}) {
    LineDefinition l = valueLine(n, true);
    l.texts[kLine].clear();
    if (n == 38) {
      l.texts[kItem] = "B";
      l.texts[kName] =
          "不能按转让房地产项目计算分摊利息支出或不能提供金融机构贷款证明的，按取得土地使用权所支付的金额和房地产开发成本金额之和的10％以内";
      l.texts[kLine] = "38\n39\n40";
      l.areas = {{kItem, 3}, {kName, 3, 2}, {kLine, 3}, {kProject1, 3}, {kProject2, 3}, {kProject3, 3}};
    }
    out.push_back(std::move(l));
  }
  out.push_back(labelled(41, "4.旧房及建筑物的评估价格", false));
  out.push_back(labelled(42, "5.与转让房地产有关的税金", true));
  group(out, 43, {"营业税", "城市维护建设税", "教育附加费", "印花税"});
  out.push_back(labelled(47, "6.财政部规定的加计20％扣除数", true));
  out.push_back(labelled(48, "7.财政部规定的其他扣除项目金额", false));
  out.push_back(labelled(49, "三、增值额", true));
  out.push_back(labelled(50, "四、增值额与扣除项目金额之比(％)", true));
  // The rate and the deduction coefficient are kept as typed.
  for (auto [n, label] : {std::pair{51, "五、使用税率(％)"}, std::pair{52, "六、速算扣除系数(％)"}}) {
    LineDefinition l = labelled(n, label, false);
    l.measures = {kProject1, kProject2, kProject3};
    out.push_back(std::move(l));
  }
  out.push_back(labelled(53, "七、应缴土地增值税税额", true));
  out.push_back(labelled(54, "八、本期减免土地增值税税额", false));
  {
    LineDefinition l = valueLine(55, false);
    l.texts[kGroup] = "减免税项目代码";
    l.texts[kName] = "减免税依据";
    l.spans = {{kGroup, 2}};
    l.centred.insert(l.centred.end(), {kGroup, kName});
    out.push_back(std::move(l));
  }
  // Three groups of income, deduction and tax of a relief item.
  const char* const parts[] = {"收入总额", "扣除金额", "税    额"};
  for (int n = 56; n <= 64; ++n) {
    LineDefinition l = valueLine(n, false);
    l.texts[kName2] = parts[(n - 56) % 3];
    if ((n - 56) % 3 == 0) l.areas = {{kGroup, 3, 2}, {kName, 3}};
    out.push_back(std::move(l));
  }
  out.push_back(labelled(65, "九、已缴土地增值税税额", false));
  out.push_back(labelled(66, "    减：期初多缴税额", false));
  out.push_back(labelled(67, "        应补退的税额", false));
  out.push_back(labelled(68, "    加：期末未缴纳的税额", false));
  out.push_back(labelled(69, "        查补以前年度税额", false));
  out.push_back(labelled(70, "    减：已缴纳以前年度税额", false));
  out.push_back(labelled(71, "        实际应补退的税额", false));
  out.push_back(labelled(72, "十、本期实际缴纳土地增值税税额", false));
  out.push_back(labelled(73, "十一、应补(退)土地增值税税额", true));
  // The remark: one free text over the other columns, four rows high.
  LineDefinition remark;
  // The remark has no line number and only two texts: the label in kGroup and the prompt in kItem.
  // Its typed text is saved through the main record, not the line records.
  remark.texts = {"备注", "由纳税人填写本表未尽事宜"};
  remark.entered = {kItem};
  remark.plain = {kItem};
  remark.centred = {kGroup};
  remark.spans = {{kItem, kColumns - 1}};
  remark.height = 4;
  out.push_back(std::move(remark));
  return out;
}

// line := the sum of the lines from `first` to `last`.
LineFormula sumOf(int line, int first, int last) {
  LineFormula f{line, {}};
  for (int n = first; n <= last; ++n) f.terms.push_back({1, n});
  return f;
}

// Development expenses counted in the deductions: A (line 35) when it holds
// an amount other than 0, otherwise B (lines 38 to 40). Nullopt when the one
// chosen is no number.
std::optional<mpq_class> developmentExpenses(const SheetRef& s, int c) {
  if (s.isNumber(35, c) && s.number(35, c) != 0) return s.number(35, c);
  if (s.isNumber(38, c)) return s.number(38, c);
  return std::nullopt;
}

void recalcProject(SheetRef& s, int c) {
  applyFormula(s, c, sumOf(2, 3, 9));
  applyFormula(s, c, sumOf(10, 11, 14));
  applyFormula(s, c, sumOf(15, 16, 21));
  applyFormula(s, c, {1, {{1, 2}, {1, 10}, {1, 15}}});
  applyFormula(s, c, sumOf(23, 24, 27));
  applyFormula(s, c, sumOf(28, 29, 34));
  applyFormula(s, c, sumOf(42, 43, 46));
  applyFormula(s, c, {35, {{1, 36}, {1, 37}}});
  if (s.isNumber(23, c) && s.isNumber(28, c)) {
    const mpq_class base = s.number(23, c) + s.number(28, c);
    s.setAmount(47, c, base / 5);
    // B: the ceiling of 10 percent of land cost and development cost.
    for (int n : {38, 39, 40}) s.setAmount(n, c, base / 10);
  }
  // Line 22: the total of the deduction items 1 to 7.
  const auto development = developmentExpenses(s, c);
  bool all = development.has_value();
  for (int n : {23, 28, 41, 42, 47, 48}) all = all && s.isNumber(n, c);
  if (all)
    s.setAmount(22, c,
                s.number(23, c) + s.number(28, c) + *development + s.number(41, c) +
                    s.number(42, c) + s.number(47, c) + s.number(48, c));
  applyFormula(s, c, {49, {{1, 1}, {-1, 22}}});
  // The ratio as a plain quotient; with no deductions there is none and the
  // cell stays as it is.
  if (s.isNumber(49, c) && s.isNumber(22, c) && s.number(22, c) != 0)
    s.setAmount(50, c, s.number(49, c) / s.number(22, c));
  // Rate and coefficient are percents, hence the divisions by 100. An appreciation of 300 at rate
  // 40, with deductions 500 and coefficient 5, gives 120 − 25 = 95.
  if (s.isNumber(49, c) && s.isNumber(51, c) && s.isNumber(22, c) && s.isNumber(52, c))
    s.setAmount(53, c, s.number(49, c) * s.number(51, c) / 100 - s.number(22, c) * s.number(52, c) / 100);
  // Line 73: the tax due less this period's relief and the tax already paid.
  applyFormula(s, c, {73, {{1, 53}, {-1, 54}, {-1, 65}}});
}

void recalcSheet(RowRef& r, const RecalcContext&) {
  SheetRef s(r.grid());
  // The row argument only supplies the grid, so any edit reruns all three project columns, each on
  // its own.
  for (int c : kProjects) recalcProject(s, c);
}

// Records keyed by the grid row a line stands in: the two heading rows come
// first, so line N is row N + 1.
Rows rowRecords(const GridData& sheet, const char* record, int lines, const std::vector<int>& columns) {
  Rows out;
  const GridDefinition& def = sheet.definition();
  for (int n = 1; n <= lines; ++n) {
    Record rec(recordLayout(record));
    rec.at(0) = std::to_string(n + 1);
    for (size_t i = 0; i < columns.size(); ++i)
      rec.at(i + 1) = sheet.filedText(def.lineRow(n), columns[i]);
    out.push_back(std::move(rec));
  }
  return out;
}

void restoreRows(GridData& sheet, const Rows& records, int lines, const std::vector<int>& columns) {
  const GridDefinition& def = sheet.definition();
  for (const Record& rec : records) {
    int row = 0;
    try {
      // std::stoi throws on text that does not start with a number, which is why it sits in a try
      // block.
      row = std::stoi(rec.at(0));
    } catch (const std::exception&) {
      continue;  // a record without a row belongs nowhere
    }
    if (row < 2 || row > lines + 1) continue;
    // The loop also stops at the record's layout size, so a layout with fewer fields than columns
    // fills only the leading columns.
    for (size_t i = 0; i < columns.size() && i + 1 < rec.layout().size(); ++i)
      sheet.setCell(def.lineRow(row - 1), columns[i], rec.at(i + 1));
  }
}

const std::vector<int> kSheetValues = {kProject1, kProject2, kProject3};
const std::vector<int> kScheduleValues = {kScheduleProject1, kScheduleProject2, kScheduleProject3};

// Every line of every project must hold an amount. Line 50 has no ratio when
// a project's deductions are 0: left blank then, it is not asked for.
std::optional<std::string> checkSheet(const GridData& sheet) {
  SheetRef s(const_cast<GridData&>(sheet));  // only read
  for (int n = 1; n <= kLines; ++n)
    for (int p = 0; p < 3; ++p) {
      const int c = kProjects[p];
      if (s.isNumber(n, c)) continue;
      if (n == 50 && s.blank(n, c) && s.isNumber(22, c) && s.number(22, c) == 0) continue;
      return "第" + std::to_string(n) + "行" + kProjectNames[p] + "金额必须为金额数量！";
    }
  return std::nullopt;
}

std::optional<std::string> checkHeader(const BlockCells& header) {
  const struct {
    int row, column;
    const char* text;
  } checks[] = {{0, 1, "纳税人代码不能为空！"},
                {0, 3, "纳税人名称！"},
                {1, 1, "联系电话！"},
                {1, 3, "纳税人注册地址！"}};
  for (const auto& c : checks) {
    const auto r = static_cast<size_t>(c.row), col = static_cast<size_t>(c.column);
    // A row or column missing from the header block counts as empty text, so it fails like a blank
    // field.
    const std::string text = r < header.size() && col < header[r].size() ? header[r][col] : "";
    // Text of spaces only also fails, since find_first_not_of finds nothing in it.
    if (text.find_first_not_of(' ') == std::string::npos) return std::string(c.text);
  }
  return std::nullopt;
}

}  // namespace

const OwnHeader& landAppreciationHeader() {
  static const OwnHeader h = [] {
    OwnHeader o;
    o.title = "土地增值税纳税申报表(非房地产开发企业)";
    o.fillDate = true;
    o.bankAccountAtSave = true;
    // The header widths add up to 708 (103 + 208 + 85 + 312), the same total as the six
    // declaration widths.
    o.header.widths = {103, 208, 85, 312};
    o.header.labels = {{"纳税人代码", "", "纳税人名称", ""}, {"联 系 电 话", "", "纳税人注册地址", ""}};
    o.header.fields = {{0, 1, "TaxRegCode"}, {0, 3, "TaxpayerName"}, {1, 1, "Tel"}, {1, 3, "Addrees"}};
    o.declaration.widths = {148, 109, 118, 109, 118, 106};
    o.declaration.labels = {{"法定代表人(业主)签章：", "", "授权人签章：", "", "法定代表人签章：", ""},
                            {"主管会计签字：", "", "委托代理合同号码：", "", "代理人盖章：", ""},
                            {"", "", "授权人电话：", "", "", ""}};
    o.declaration.fields = {{0, 1, "Taxpayer_1"},  {1, 1, "Taxpayer_2"},  {0, 3, "Authorize_1"},
                            {1, 3, "Authorize_2"}, {2, 3, "Authorize_3"}, {0, 5, "Agent_1"},
                            {1, 5, "Agent_2"}};
    o.values = [](const Session& session) {
      std::map<std::string, std::string> v;
      // The registration code comes from the session; the other three fields come from the first
      // taxpayer entry and are left out when there is none.
      v["TaxRegCode"] = session.TaxRegCode;
      if (const RTaxpayerBasicInfo* t = session.dictionaries.TaxpayerBasicInfoList.first()) {
        v["TaxpayerName"] = t->TaxpayerName;
        v["Tel"] = t->RegSiteTel;
        v["Addrees"] = t->RegAddress;
      }
      return v;
    };
    return o;
  }();
  return h;
}

const GridDefinition& landAppreciationSheet() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "returnGrid";
    const auto label = [](int id, int width) {
      return ColumnDefinition{.id = id, .heading = "项          目", .width = width,
                              .kind = CellKind::Calc, .footer = FooterKind::Empty};
    };
    const auto project = [](int id, int width) {
      // The heading is found by the offset from kProject1, so the three project ids must be
      // kProject1 and the two ids right after it.
      return ColumnDefinition{.id = id, .heading = kProjectNames[id - kProject1], .width = width,
                              .amount = true, .footer = FooterKind::Empty};
    };
    g.columns = columnTable(g.name, kColumns,
                            {label(kGroup, 31), label(kItem, 72), label(kName, 208), label(kName2, 85),
                             {.id = kLine, .heading = "行\n次", .width = 41, .kind = CellKind::Calc,
                              .footer = FooterKind::Empty},
                             project(kProject1, 85), project(kProject2, 85), project(kProject3, 84)});
    g.headingRows = 2;
    g.headingHeight = 42;
    // Two heading rows: the four label columns and the three project columns each sit under a
    // shared heading.
    g.headingGroups = {{kGroup, 4, "项          目", true}, {kProject1, 3, "纳税人申报金额"}};
    g.lines = lines();
    g.sheetHeight = 11 * 21;
    g.sheetFooter = true;
    g.wordWrap = true;
    g.recalc = recalcSheet;
    g.toRecords = [](const GridData& sheet) {
      return rowRecords(sheet, "RSB014Detail_1", kLines, kSheetValues);
    };
    g.fromRecords = [](GridData& sheet, const Rows& rows) { restoreRows(sheet, rows, kLines, kSheetValues); };
    return g;
  }();
  return def;
}

const GridDefinition& landAppreciationSchedule() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "scheduleGrid";
    const auto project = [](int id, int width) {
      return ColumnDefinition{.id = id, .heading = kProjectNames[id - kScheduleProject1],
                              .width = width, .footer = FooterKind::Empty};
    };
    g.columns = columnTable(g.name, kScheduleColumns,
                            {{.id = kLabel, .heading = "项目", .width = 188, .kind = CellKind::Calc,
                              .footer = FooterKind::Empty},
                             project(kScheduleProject1, 174), project(kScheduleProject2, 174),
                             project(kScheduleProject3, 172)});
    g.headingRows = 2;
    g.headingHeight = 42;
    g.headingGroups = {{kScheduleProject1, 3, "纳税人申报填写"}};
    const char* const labels[kScheduleLines] = {"土地使用权受让合同号或文件号", "土地使用权受让时间",
                                                "土地使用证号码", "房地产号码", "房地产详细座落地点",
                                                "房地产落成时间", "转让合同签订时间"};
    // Each schedule line is two rows high, and its three project cells take plain typed text.
    for (int n = 1; n <= kScheduleLines; ++n) {
      LineDefinition l;
      l.number = n;
      l.texts = {labels[n - 1]};
      l.entered = kScheduleValues;
      l.plain = kScheduleValues;
      l.height = 2;
      g.lines.push_back(std::move(l));
    }
    g.sheetFooter = true;
    g.wordWrap = true;
    // Enter in the last project cell of the last line goes back to the first project cell of the
    // first line.
    g.enterJumps = {{kScheduleLines - 1, kScheduleProject3, 0, kScheduleProject1}};
    g.toRecords = [](const GridData& sheet) {
      return rowRecords(sheet, "RSB014Detail_2", kScheduleLines, kScheduleValues);
    };
    g.fromRecords = [](GridData& sheet, const Rows& rows) {
      restoreRows(sheet, rows, kScheduleLines, kScheduleValues);
    };
    return g;
  }();
  return def;
}

const ReturnDefinition& landAppreciationDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB014";
    s.header = HeaderKind::Monthly;
    s.ownHeader = &landAppreciationHeader();
    s.periodEditable = true;
    s.grids = {&landAppreciationSheet(), &landAppreciationSchedule()};
    s.atLeastOneRow = false;
    s.formRules = {[](const ReturnInput& in) { return checkHeader(in.ownHeader); },
                   [](const ReturnInput& in) { return checkSheet(*in.grids.at(0)); }};
    // The total payable: line 73 over the three projects.
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      SheetRef sheet(const_cast<GridData&>(*grids.at(0)));  // only read
      mpq_class total = 0;
      // Non-numeric project cells add nothing, so 95, a blank and 40 total 135, which fixedText
      // formats to two places.
      for (int c : kProjects)
        if (sheet.isNumber(kLines, c)) total += sheet.number(kLines, c);
      return fixedText(total, 2);
    };
    s.fillMain = [](Record& main, const std::vector<const GridData*>& grids) {
      // The remark cell goes into the main record's Remark field, and restoreMain writes it back
      // into the same cell.
      main["Remark"] = grids.at(0)->cell(kRemarkRow, kItem);
    };
    s.restoreMain = [](const Record& main, std::vector<GridData*>& grids) {
      grids.at(0)->setCell(kRemarkRow, kItem, main["Remark"]);
    };
    return s;
  }();
  return def;
}

const std::string& landAppreciationInstructions() {
  static const std::string text = [] {
    const std::string point(12, ' '), more(15, ' ');
    const char* const lines[] = {
        "填报说明：（包括主、附表）",
        "1、本表适用于转让国有土地使用权、地上建筑物及其附着物并取得收入的非房地产开发单位和",
        "个人， 进行纳税申报时填报。",
        "2、“土地使用证号码”以土地管理部门发放的土地使用证号码填写。",
        "3、纳税人如果同时转让两个或两个以上房地产的，应分项目填报本表。",
        "4、“纳税人代码”按纳税人的税务登记证号码填写。没有税务登记政按技术监督部门确认证书",
        "号码或身份证号码填写。",
        "5、随表附送土地使用权受让、房地产开发成本、房地产开发费用及税金等（行政划拨或转让）",
        "文件复印件。",
        "6、随表附送房地产转让有关文件复印件。",
        "7、随表附送当期财务会计报表（资产负债表、损益表）等资料复印件。",
        "8、随表附送房地产评估机构出具的房地产评估证明文件复印件。",
        "9、随表附送税务机关要求提供的其他资料。",
        "10、本表中所填减免税事项及数额，不代替已经履行了减免税的审批程序。",
        "11、本表一式三份，送主管税务机关审核盖章后，两份由地方税务机关留存，一份退纳税人。"};
    // A point is indented by twelve spaces, its continuation by fifteen.
    std::string out;
    for (size_t i = 0; i < std::size(lines); ++i) {
      const std::string line = lines[i];
      // rfind(prefix, 0) == 0 tests whether the line starts with that prefix. A line starting with
      // "个人", "号码" or "文件" continues the point above it.
      const bool continuation = line.rfind("个人", 0) == 0 || line.rfind("号码", 0) == 0 ||
                                line.rfind("文件", 0) == 0;
      // Entries are separated by a blank line, and the first entry gets no indent.
      if (i > 0) out += "\n\n" + (continuation ? more : point);
      out += line;
    }
    return out;
  }();
  return text;
}

}  // namespace quill
