#include "returns/prepayment.h"

#include "engine/row_math.h"
#include "engine/sheet.h"

namespace quill {

using namespace prepayment;

namespace {

constexpr int kItemLine = 1;

void recalcPrepayment(RowRef& r, const RecalcContext& ctx) {
  SheetRef s(r.grid());
  const std::string& item = s.text(kItemLine, kCurrent);
  // Both columns look the rate up with the one income item.
  for (int c : {kCurrent, kCumulative}) {
    applyFormula(s, c, {4, {{1, 2}, {-1, 3}}});
    applyFormula(s, c, {7, {{1, 4}, {1, 5}, {-1, 6}}});
    if (!s.blank(kItemLine, kCurrent) && s.isNumber(7, c)) {
      const std::string rate = rateFor(ctx, item, s.text(7, c));
      if (rate.empty()) {  // no tax of an earlier rate stays behind
        s.set(9, c, "");
        s.set(12, c, "");
      }
      s.set(8, c, rate);
    }
    if (s.isNumber(7, c) && s.isNumber(8, c))
      s.setAmount(9, c, taxAt(ctx, item, s.number(7, c), s.number(8, c)));
    applyFormula(s, c, {12, {{1, 9}, {1, 10}, {-1, 11}}});
  }
}

// Entered lines hand the two value columns to sheetLine in the argument for entered cells.
// Computed lines pass no entered cells and hand the columns over in the next argument instead.
LineDefinition line(int number, const char* label, bool entered) {
  const std::vector<int> values = {kCurrent, kCumulative};
  LineDefinition l = entered ? sheetLine(number, label, 2, kLine, values)
                             : sheetLine(number, label, 2, kLine, {}, values);
  return l;
}

std::vector<LineDefinition> lines() {
  std::vector<LineDefinition> out;
  // The item line has no value columns of its own; its current-period cell is filled from the
  // article item pick list.
  LineDefinition item = sheetLine(kItemLine, "所得项目", 2, kLine, {});
  item.pick = picks::articleItems;
  item.pickColumn = kCurrent;
  out.push_back(item);
  out.push_back(line(2, "一、销售（营业）收入", true));
  out.push_back(line(3, "二、成本费用支出额", true));
  out.push_back(line(4, "三、利润总额", false));
  out.push_back(line(5, "      加：纳税调整增加额", true));
  out.push_back(line(6, "      减：纳税调整减少额", true));
  out.push_back(line(7, "四、应纳税所得额", false));
  LineDefinition rate = line(8, "      适用税率（％）", false);
  // The rate line is marked plain in both value columns, unlike the amount lines around it.
  rate.plain = {kCurrent, kCumulative};
  out.push_back(rate);
  out.push_back(line(9, "五、应纳所得税额", false));
  out.push_back(line(10, "      加：期初未缴所得税额", true));
  out.push_back(line(11, "      减：实际已缴纳所得税额", true));
  out.push_back(line(12, "六、期末应补（退）所得税额", false));
  // The note: a free text over columns 1 to 4, two rows high.
  LineDefinition note;
  note.texts = {"备   注"};
  note.entered = {kLabel2};
  note.plain = {kLabel2};
  note.centred = {kLabel};
  note.spans = {{kLabel2, 4}};
  note.height = 2;
  // Pushed last, the note lies at index 12, the row kNoteRow names, after the twelve numbered
  // lines.
  out.push_back(note);
  return out;
}

const LineRecords& records() {
  // Built once on the first call and shared by toRecords and fromRecords, so saving and restoring
  // go through the same record layout.
  static const LineRecords m{&recordLayout("RSB005Detail_1"), {kCurrent, kCumulative}, 2, 12, {8}};
  return m;
}

}  // namespace

const GridDefinition& prepaymentSheet() {
  static const GridDefinition def = [] {
    GridDefinition g;
    g.name = "returnGrid";
    g.columns = columnTable(g.name, kColumns, {
        {.id = kLabel, .heading = "项       目", .width = 130, .kind = CellKind::Calc},
        {.id = kLabel2, .heading = "", .width = 136, .kind = CellKind::Calc},
        {.id = kLine, .heading = "行次", .width = 48, .kind = CellKind::Calc},
        {.id = kCurrent, .heading = "本 期 数", .width = 202, .amount = true},
        {.id = kCumulative, .heading = "累 计 数", .width = 192, .amount = true},
    });
    g.headingGroups = {{kLabel, 2, "项       目"}};
    g.headingHeight = 21;
    g.lines = lines();
    // Pressing Enter in the note's text cell moves back to the income item in row 0.
    g.enterJumps = {{kNoteRow, kLabel2, 0, kCurrent}};
    g.recalc = recalcPrepayment;
    // The income item carries; every amount is the period's own.
    g.carry = {.cells = {{kItemLine, kCurrent}}};
    g.toRecords = [](const GridData& sheet) { return lineRecords(sheet, records()); };
    g.fromRecords = [](GridData& sheet, const Rows& rows) { restoreLines(sheet, rows, records()); };
    return g;
  }();
  return def;
}

const ReturnDefinition& prepaymentDefinition() {
  static const ReturnDefinition def = [] {
    ReturnDefinition s;
    s.typeCode = "SB005";
    s.header = HeaderKind::Monthly;
    s.periodEditable = true;
    s.grids = {&prepaymentSheet()};
    s.atLeastOneRow = false;
    std::vector<int> checked;
    for (int n = 2; n <= 11; ++n)
      if (n != 8) checked.push_back(n);
    s.formRules = {
        [](const ReturnInput& in) -> std::optional<std::string> {
          // Row 0 is the income item line. RowRef takes a mutable grid, but only its current cell
          // is read here.
          if (RowRef(const_cast<GridData&>(*in.grids[0]), 0).blank(kCurrent))
            return std::string("所得项目不能为空！");
          return std::nullopt;
        },
        [checked](const ReturnInput& in) {
          return checkLines(*in.grids[0], checked,
                            {{kCurrent, "行本期数必须为金额！", "行本期数必须大于等于零！"},
                             {kCumulative, "行累计数必须为金额！", "行累计数必须大于等于零！"}});
        },
    };
    // The total payable is line 12 of the period.
    s.taxFinal = [](const std::vector<const GridData*>& grids) {
      // The row is found through lineRow(12) rather than a fixed index.
      return grids.at(0)->cell(prepaymentSheet().lineRow(12), kCurrent);
    };
    s.fillMain = [](Record& main, const std::vector<const GridData*>& grids) {
      // The note and the income item are kept in main record fields. restoreReturn calls
      // restoreMain after the grids are restored, so these two values overwrite whatever the line
      // records gave those cells.
      main["Remark"] = grids.at(0)->cell(kNoteRow, kLabel2);
      main["ArticleItem"] = grids.at(0)->cell(prepaymentSheet().lineRow(kItemLine), kCurrent);
    };
    s.restoreMain = [](const Record& main, std::vector<GridData*>& grids) {
      grids.at(0)->setCell(kNoteRow, kLabel2, main["Remark"]);
      grids.at(0)->setCell(prepaymentSheet().lineRow(kItemLine), kCurrent, main["ArticleItem"]);
    };
    return s;
  }();
  return def;
}

}  // namespace quill
