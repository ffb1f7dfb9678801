#include "print/print_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "base/names.h"
#include "store/doc_index.h"
#include "store/receipts.h"
#include "support/program_folder.h"

namespace quill::print {

using testing::ProgramFolder;

namespace {

Block text(Block::Kind kind, const std::string& t) {
  Block b;
  b.kind = kind;
  b.text = t;
  return b;
}

Block table(int rows, bool footer, int rowSpanAt = -1) {
  Block b;
  b.kind = Block::Kind::Table;
  b.table.widths = {100, 100};
  b.table.headings = {{Cell{"项目"}, Cell{"金额"}}};
  for (int r = 0; r < rows; ++r) {
    Row row = {Cell{"行" + std::to_string(r)}, Cell{"1.00"}};
    if (r == rowSpanAt) row[0].rowSpan = 3;
    if (r > rowSpanAt && r < rowSpanAt + 3 && rowSpanAt >= 0) row[0].columnSpan = 0;
    b.table.rows.push_back(row);
  }
  if (footer) b.table.footer = {{Cell{"合计"}, Cell{"9.00"}}};
  return b;
}

BlockHeights heightsOf(const Block& b, int own, int row) {
  BlockHeights h;
  if (b.kind != Block::Kind::Table) {
    h.own = own;
    return h;
  }
  h.headings = row * static_cast<int>(b.table.headings.size());
  h.rows.assign(b.table.rows.size(), row);
  h.footer = row * static_cast<int>(b.table.footer.size());
  return h;
}

// What every pagination must keep: each table row exactly once and in order,
// headings on every slice of a table, the footer once and never alone, every
// slice inside its page (unless alone and taller), every page non-empty.
void checkInvariants(const Document& doc, const std::vector<BlockHeights>& hs,
                     const std::vector<Page>& pages, int pageHeight) {
  std::vector<int> nextRow(doc.blocks.size(), 0);
  std::vector<int> footers(doc.blocks.size(), 0);
  std::vector<int> placed(doc.blocks.size(), 0);
  for (const Page& page : pages) {
    ASSERT_FALSE(page.empty());
    for (const Slice& s : page) {
      const Block& b = doc.blocks[static_cast<size_t>(s.block)];
      ++placed[static_cast<size_t>(s.block)];
      if (page.size() > 1 || s.height <= pageHeight) {
        EXPECT_LE(s.top + s.height, pageHeight);
      }
      if (b.kind != Block::Kind::Table) continue;
      EXPECT_TRUE(s.headings);
      EXPECT_EQ(s.firstRow, nextRow[static_cast<size_t>(s.block)]);
      EXPECT_TRUE(s.endRow > s.firstRow || b.table.rows.empty());
      nextRow[static_cast<size_t>(s.block)] = s.endRow;
      if (s.footer) ++footers[static_cast<size_t>(s.block)];
      int height = hs[static_cast<size_t>(s.block)].headings + (s.footer ? hs[static_cast<size_t>(s.block)].footer : 0);
      for (int r = s.firstRow; r < s.endRow; ++r) height += hs[static_cast<size_t>(s.block)].rows[static_cast<size_t>(r)];
      EXPECT_EQ(s.height, height);
    }
  }
  for (size_t b = 0; b < doc.blocks.size(); ++b) {
    EXPECT_GE(placed[b], 1);
    if (doc.blocks[b].kind != Block::Kind::Table) continue;
    EXPECT_EQ(nextRow[b], static_cast<int>(doc.blocks[b].table.rows.size()));
    EXPECT_EQ(footers[b], 1) << "the last slice, and only it, closes the table";
  }
}

}  // namespace

TEST(PrintLayout, PagesKeepHeadingsFootersAndMergedRowsTogether) {
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    int pageHeight;
    std::vector<std::vector<std::pair<int, int>>> expected;  // per page: (first, end) rows of block 1
  } cases[] = {
      // Title 30 + gap 0; headings 10 + 10 rows of 10 + footer 10 per 60: 4 rows a page.
      {"a long table continues under its headings", {text(Block::Kind::Title, "T"), table(10, true)}, 60,
       {{{0, 2}}, {{2, 7}}, {{7, 10}}}},
      {"the sums take the last row with them", {text(Block::Kind::Title, "T"), table(2, true)}, 60,
       {{{0, 1}}, {{1, 2}}}},
      {"a merged group is not torn", {text(Block::Kind::Title, "T"), table(6, false, 1)}, 60,
       {{{0, 1}}, {{1, 6}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc{c.blocks};
    std::vector<BlockHeights> hs;
    for (const Block& b : doc.blocks) hs.push_back(heightsOf(b, 30, 10));
    const std::vector<Page> pages = paginate(doc, hs, c.pageHeight, 0);
    checkInvariants(doc, hs, pages, c.pageHeight);
    std::vector<std::vector<std::pair<int, int>>> got;
    for (const Page& p : pages) {
      got.emplace_back();
      for (const Slice& s : p)
        if (s.block == 1) got.back().emplace_back(s.firstRow, s.endRow);
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(PrintLayout, ManyRowsAndOversizedPartsAlwaysProgress) {
  // A detail list of ten thousand persons, a sub-title that must stay with its
  // table, and parts taller than a page (placed alone, never looping).
  Document doc{{text(Block::Kind::Title, "T"), text(Block::Kind::Text, "line"),
                text(Block::Kind::SubTitle, "明细"), table(10000, true),
                text(Block::Kind::Text, "tall")}};
  std::vector<BlockHeights> hs;
  for (const Block& b : doc.blocks) hs.push_back(heightsOf(b, 30, 12));
  hs[4].own = 5000;
  hs[3].rows[500] = 900;  // a row taller than a page
  const int pageHeight = 600;
  const std::vector<Page> pages = paginate(doc, hs, pageHeight, 4);
  checkInvariants(doc, hs, pages, pageHeight);
  // The sub-title shares a page with the start of its table.
  for (const Page& p : pages)
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i].block == 2) {
        ASSERT_LT(i + 1, p.size());
        EXPECT_EQ(p[i + 1].block, 3);
      }
  EXPECT_GT(pages.size(), 200u);
  EXPECT_LT(pages.size(), 260u);
  EXPECT_EQ(pages.back().size(), 1u) << "the tall text alone";
}

TEST(PrintLayout, FooterLineNamesTheMaterialAndThePage) {
  const CopyFacts facts{"A1B2", "3", "已上传", Date{2026, 12, 13}, std::nullopt};
  EXPECT_EQ(footerLine(facts, 2, 5),
            "资料ID：A1B2  版本：3  状态：已上传  打印日期：2026-12-13    第 2 页 共 5 页");
}

TEST(PrintLayout, CopyFactsComeFromTheIndexAndTheReceipts) {
  ProgramFolder folder;
  std::filesystem::create_directories("xml/u1");
  createUserIndex("u1");
  RSimpleInfo i;
  i.MaterialId = "M-1";
  i.DataClassCode = "01";
  i.MaterialTypeCode = "SB001";
  i.TaxTermBegin = "2026-11-01";
  i.TaxTermEnd = "2026-11-30";
  i.TaxStutasCode = "1";
  i.TaxStutasName = "已录入";
  i.UserId = "u1";
  i.DeclareDate = "2026-12-01";
  i.FileName = addOrReplaceIndexEntry(i, [](const std::string& path, const std::string&) {
                 ProgramFolder::write(path, "<SB001/>");
               }).fileName;
  const Date today{2026, 12, 13};
  struct Case {
    const char* name;
    std::string id, file, user;
    std::string wantId, wantVersion, wantStatus;
  } cases[] = {
      {"by id", "M-1", "", "u1", "M-1", "1", "已录入"},
      {"by file name (view mode has no id)", "", i.FileName, "u1", "M-1", "1", "已录入"},
      {"never saved", "NEW", "", "u1", "NEW", "", "未保存"},
      {"no file, no id", "", "", "u1", "", "", "未保存"},
      {"no such user", "M-1", "", "../x", "M-1", "", "未保存"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CopyFacts f = copyFacts(c.user, "SB001", c.id, c.file, today);
    EXPECT_EQ(f.materialId, c.wantId);
    EXPECT_EQ(f.version, c.wantVersion);
    EXPECT_EQ(f.status, c.wantStatus);
    EXPECT_EQ(f.printDate, today);
    EXPECT_FALSE(f.receipt);
  }
  addReceipt(userFolder("u1"), makeReceipt("1", "受理", "2026-12-12 08:00:00", "declare", "u1", {i}));
  const CopyFacts f = copyFacts("u1", "SB001", "", i.FileName, today);
  ASSERT_TRUE(f.receipt);
  EXPECT_EQ(f.receipt->dealMsg, "受理");
}

// Where printed text may break: "|" separates the pieces, "_" marks a piece
// that has white space before it.
std::string piecesOf(const std::string& text) {
  std::string out;
  for (const Piece& p : textPieces(text)) {
    if (!out.empty()) out += "|";
    out += (p.gap.empty() ? "" : "_") + p.text;
  }
  return out;
}

TEST(PrintText, BreaksOnlyBetweenCjkCharactersAndAtSpaces) {
  const struct {
    const char* text;
    const char* pieces;
  } cases[] = {
      {"税率(%)", "税|率|(%)"},
      {"应纳税额（元）", "应|纳|税|额|（元）"},
      {"310104198010009999", "310104198010009999"},
      {"-12,345,678,901,234.56", "-12,345,678,901,234.56"},
      {"2026-11-01", "2026-11-01"},
      {"Excel文件", "Excel文|件"},  // no break between a Latin word and CJK text
      {"第1行合计", "第1行|合|计"},
      {"甲，乙：丙", "甲，|乙：|丙"},   // a stop ends its line, never starts one
      {"营业税（解缴 申报）表", "营|业|税|（解缴 申报）|表"},  // not even at a space inside brackets
      {"(未配对 左", "(未|配|对|_左"}  /* a lone bracket holds nothing */,
      {"无效)", "无|效)"},
      {"√ 是", "√|_是"},
      {"资料ID：A1  版本：3", "资|料ID：A1|_版|本：3"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(piecesOf(c.text), c.pieces) << c.text;
}

// Every character one unit wide.
double chars(const std::string& s) {
  double n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

TEST(PrintText, LinesFillTheWidthAndKeepPiecesWhole) {
  const struct {
    const char* text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"税率(%)", 5, {"税率(%)"}},
      {"税率(%)", 4, {"税率", "(%)"}},
      {"税率(%)", 3, {"税率", "(%)"}},
      {"纳税人识别号 310104198010009999", 20, {"纳税人识别号", "310104198010009999"}},
      {"代扣代缴税款所属期", 4, {"代扣代缴", "税款所属", "期"}},
      {"甲乙\n丙", 10, {"甲乙", "丙"}},
      {"a  b", 10, {"a  b"}},
      // Only a piece wider than its column on its own is cut.
      {"12345678", 3, {"123", "456", "78"}},
      {"", 3, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(breakLines(c.text, c.width, chars), c.lines) << c.text;
}

TEST(PrintColumns, WidthsComeFromTheContent) {
  // A code column (least = natural), a wrapping heading column, an empty one.
  const std::vector<ColumnNeed> need = {{180, 180}, {40, 160}, {20, 20}};
  const auto sum = [](const std::vector<double>& w) { return std::accumulate(w.begin(), w.end(), 0.0); };

  // Room for everything on one line: as wide as the screen's table when room allows.
  std::vector<double> w = columnWidths(need, 1000, 0);
  EXPECT_DOUBLE_EQ(w[0], 180);
  EXPECT_DOUBLE_EQ(w[1], 160);
  w = columnWidths(need, 1000, 540);
  EXPECT_DOUBLE_EQ(sum(w), 540);
  EXPECT_DOUBLE_EQ(w[0], 270);
  w = columnWidths(need, 400, 540);
  EXPECT_DOUBLE_EQ(sum(w), 400);

  // Too little room: the code keeps its width, the heading wraps.
  w = columnWidths(need, 300, 540);
  EXPECT_DOUBLE_EQ(w[0], 180);
  EXPECT_DOUBLE_EQ(w[1], 100);
  EXPECT_DOUBLE_EQ(w[2], 20);
  // Two wrapping columns: the one that lacks little stands on one line.
  w = columnWidths({{30, 40}, {30, 130}}, 110, 0);
  EXPECT_DOUBLE_EQ(w[0], 40);
  EXPECT_DOUBLE_EQ(w[1], 70);
  // Less than the least: the least, for the painter to shrink its type.
  w = columnWidths(need, 200, 540);
  EXPECT_DOUBLE_EQ(sum(w), 240);
  EXPECT_DOUBLE_EQ(leastWidth(need), 240);
}

TEST(PrintColumns, MergedCellsShareTheirNeedOverTheirColumns) {
  const std::vector<ColumnNeed> need = {{10, 10}, {10, 30}, {50, 50}};
  const auto spread = spreadSpans(need, {{0, 2, 60, 100}, {2, 5, 10, 10}, {7, 1, 999, 999}});
  ASSERT_EQ(spread.size(), 3u);
  EXPECT_DOUBLE_EQ(spread[0].least, 30);
  EXPECT_DOUBLE_EQ(spread[1].least, 30);
  EXPECT_DOUBLE_EQ(spread[0].natural + spread[1].natural, 100);
  EXPECT_DOUBLE_EQ(spread[2].least, 50);  // already enough; a span past the end is ignored
  EXPECT_DOUBLE_EQ(leastWidth(spread), 110);
}

}  // namespace quill::print
