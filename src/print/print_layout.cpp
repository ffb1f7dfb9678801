/*
 * Lays out a printed copy apart from any window: it cuts measured blocks into pages, breaks text
 * into lines, shares paper width among table columns and gathers the facts for each page's foot.
 * paginate drives a Pager, the running state of the current page, and hands tables to placeTable,
 * which cuts them at rows no merged cell crosses. breakLines builds lines from the pieces
 * textPieces returns. columnWidths expects needs that spreadSpans has already adjusted for merged
 * cells.
 */
#include "print/print_layout.h"

#include <algorithm>
#include <numeric>

#include "base/names.h"
#include "base/utf8.h"
#include "store/doc_index.h"

namespace quill::print {

// Sums each block's column widths and keeps the largest sum; a block without table widths adds 0.
int Document::width() const {
  int w = 0;
  for (const Block& b : blocks) {
    int sum = 0;
    for (int c : b.table.widths) sum += c;
    w = std::max(w, sum);
  }
  return w;
}

// The vector has one entry past the last row. A cell at row 2 with rowSpan 3 makes rows 3 and 4
// unbreakable; a rowSpan below 1 counts as 1.
std::vector<bool> breakableRows(const Table& table) {
  const size_t n = table.rows.size();
  std::vector<bool> ok(n + 1, true);
  for (size_t r = 0; r < n; ++r)
    for (const Cell& c : table.rows[r])
      for (size_t k = r + 1; k < std::min(n + 1, r + static_cast<size_t>(std::max(c.rowSpan, 1)));
           ++k)
        ok[k] = false;
  return ok;
}

namespace {

// y_ is the bottom of the last slice placed. A gap comes only between slices on the same page, and
// pageHeight is at least 1.
class Pager {
 public:
  Pager(int pageHeight, int gap) : pageHeight_(std::max(pageHeight, 1)), gap_(gap) {}

  // Room left on the page for a part that starts now.
  int room() const { return pageHeight_ - y_ - (page_.empty() ? 0 : gap_); }
  bool fresh() const { return page_.empty(); }
  void place(Slice s) {
    s.top = page_.empty() ? 0 : y_ + gap_;
    y_ = s.top + s.height;
    page_.push_back(s);
  }
  // Does nothing on an empty page, so calling it twice never leaves a blank page.
  void newPage() {
    if (page_.empty()) return;
    pages_.push_back(std::move(page_));
    page_.clear();
    y_ = 0;
  }
  std::vector<Page> finish() {
    newPage();
    return std::move(pages_);
  }
  int pageHeight() const { return pageHeight_; }

 private:
  int pageHeight_;
  int gap_;
  int y_ = 0;
  Page page_;
  std::vector<Page> pages_;
};

// Each pass places rows [first, end) under repeated headings, then starts a new page; only the
// final slice carries the footer. An empty table still gets one slice with its headings and
// footer.
void placeTable(Pager& pager, int block, const Table& table, const BlockHeights& h) {
  const int rows = static_cast<int>(table.rows.size());
  const std::vector<bool> breakable = breakableRows(table);
  int first = 0;
  while (true) {
    // Rows that fit under the headings; the footer must fit after the last row.
    auto fill = [&](int room) {
      int end = first, used = h.headings;
      while (end < rows && used + h.rows[static_cast<size_t>(end)] <= room)
        used += h.rows[static_cast<size_t>(end++)];
      // Not inside a merged group, unless the group alone is taller than a page.
      if (end < rows) {
        int back = end;
        while (back > first && !breakable[static_cast<size_t>(back)]) --back;
        if (back > first) end = back;
      }
      return end;
    };
    // What must fit for this pass to start here: the headings and the first remaining row, or the
    // footer when no rows remain.
    const int need = h.headings + (first < rows ? h.rows[static_cast<size_t>(first)] : h.footer);
    if (!pager.fresh() && need > pager.room()) pager.newPage();
    int end = fill(pager.room());
    // Guarantees progress: a row taller than the room is placed alone and clipped.
    if (end == first && first < rows) end = first + 1;  // taller than a page: alone, clipped
    if (end == rows) {
      int height = h.headings + h.footer;
      for (int r = first; r < end; ++r) height += h.rows[static_cast<size_t>(r)];
      // Example: headings 20, three rows of 30, footer 25, room 120. All rows fit (110), but with
      // the footer the height is 135, so end moves back to 2. Rows 0 and 1 are placed, and row 2
      // goes on with the footer on the next page (75). At least one row always stays on the
      // current page.
      if (height > pager.room() && end - first > 1) {
        // The sums do not fit: the last row goes on with them.
        int back = end - 1;
        while (back > first + 1 && !breakable[static_cast<size_t>(back)]) --back;
        end = back;
      } else {
        pager.place({block, first, end, true, true, 0, height});
        return;
      }
    }
    int height = h.headings;
    for (int r = first; r < end; ++r) height += h.rows[static_cast<size_t>(r)];
    pager.place({block, first, end, true, false, 0, height});
    pager.newPage();
    first = end;
  }
}

}  // namespace

// Pairs blocks and heights by index; blocks beyond heights are ignored. Non-table blocks are
// placed whole, and only a non-fresh page is left for the next one, so a block taller than a page
// is clipped.
std::vector<Page> paginate(const Document& doc, const std::vector<BlockHeights>& heights,
                           int pageHeight, int gap) {
  Pager pager(pageHeight, gap);
  for (size_t b = 0; b < doc.blocks.size() && b < heights.size(); ++b) {
    const Block& block = doc.blocks[b];
    const BlockHeights& h = heights[b];
    if (block.kind == Block::Kind::Table) {
      placeTable(pager, static_cast<int>(b), block.table, h);
      continue;
    }
    // A sub-title stays with what follows it: with the headings and first row of a table.
    int need = h.own;
    if (block.kind == Block::Kind::SubTitle && b + 1 < doc.blocks.size() &&
        doc.blocks[b + 1].kind == Block::Kind::Table) {
      const BlockHeights& next = heights[b + 1];
      // Example: a gap of 10, then headings 20 and a first row 30 under a 40-high sub-title, gives
      // a need of 100, so both move together to a new page when the page cannot hold that.
      need += gap + next.headings + (next.rows.empty() ? next.footer : next.rows.front());
    }
    if (!pager.fresh() && need > pager.room()) pager.newPage();
    pager.place({static_cast<int>(b), 0, 0, false, false, 0, h.own});
  }
  return pager.finish();
}

namespace {

enum class Kind { Space, Cjk, Open, Close, Stop, Word };

// Classifies one code point for line breaking: spaces, CJK and full-width brackets and stops, the
// ideograph, kana and Hangul ranges as Cjk, and everything else as Word.
Kind kindOf(char32_t c) {
  switch (c) {
    case U' ': case U'\t': case 0x00A0: case 0x3000:
      return Kind::Space;
    case U'(': case U'[': case U'{': case 0xFF08: case 0xFF3B: case 0xFF5B: case 0x3010:
    case 0x300A: case 0x3008: case 0x300C: case 0x300E: case 0x201C: case 0x2018: case 0x3014:
    case 0x3016:
      return Kind::Open;
    case U')': case U']': case U'}': case 0xFF09: case 0xFF3D: case 0xFF5D: case 0x3011:
    case 0x300B: case 0x3009: case 0x300D: case 0x300F: case 0x201D: case 0x2019: case 0x3015:
    case 0x3017:
      return Kind::Close;
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF1A: case 0xFF1B: case 0xFF01: case 0xFF1F:
    case 0xFF0E: case 0x2026:
      return Kind::Stop;
    default:
      break;
  }
  const bool cjk = (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3005 && c <= 0x3007) ||
                   (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                   (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
                   (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x20000 && c <= 0x3FFFF);
  return cjk ? Kind::Cjk : Kind::Word;
}

// The code point of one UTF-8 character; a malformed one reads as a Latin sign.
char32_t codePoint(std::string_view ch) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(ch[i]); };
  const size_t n = ch.size();
  // Decodes only when the lead byte's sequence length matches the slice; any other length reads as
  // '?', which counts as Word.
  if (n == 2 && utf8SequenceLength(b(0)) == 2) return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  if (n == 3 && utf8SequenceLength(b(0)) == 3)
    return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
  if (n == 4 && utf8SequenceLength(b(0)) == 4)
    return ((b(0) & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
  return n == 1 ? b(0) : U'?';
}

// Whether a line may break between characters of these kinds (outside brackets).
bool mayBreak(Kind before, Kind after) {
  if (after == Kind::Stop || after == Kind::Close || before == Kind::Open) return false;
  return (before == Kind::Cjk || before == Kind::Close || before == Kind::Stop) &&
         (after == Kind::Cjk || after == Kind::Open);
}

}  // namespace

std::vector<Piece> textPieces(const std::string& line) {
  std::vector<std::string_view> chars;
  std::vector<Kind> kinds;
  for (size_t pos = 0; pos < line.size();) {
    const size_t end = nextCharEnd(line, pos);
    chars.emplace_back(line.data() + pos, end - pos);
    kinds.push_back(kindOf(codePoint(chars.back())));
    pos = end;
  }
  const size_t n = chars.size();
  // Matched bracket pairs: nothing between an opening bracket and its closing
  // one is a place to break, not even a space.
  std::vector<int> held(n + 1, 0);  // held[i] > 0: the gap before character i is inside a pair
  std::vector<size_t> open;
  for (size_t i = 0; i < n; ++i) {
    if (kinds[i] == Kind::Open) open.push_back(i);
    if (kinds[i] == Kind::Close && !open.empty()) {
      ++held[open.back() + 1];
      --held[i + 1];
      open.pop_back();
    }
  }
  std::partial_sum(held.begin(), held.end(), held.begin());
  std::vector<Piece> pieces;
  Piece cur;
  for (size_t i = 0; i < n; ++i) {
    // A space stays inside the piece only when the gaps before and after it are both held.
    const bool inside = held[i] > 0 && i > 0 && held[i + 1] > 0;  // both sides held
    if (kinds[i] == Kind::Space && !inside) {
      // A run of spaces ends the current piece and becomes the next piece's gap. Spaces after the
      // last piece are dropped.
      if (!cur.text.empty()) pieces.push_back(std::move(cur)), cur = {};
      cur.gap += chars[i];
      continue;
    }
    if (!cur.text.empty() && held[i] == 0 && mayBreak(kinds[i - 1], kinds[i]))
      pieces.push_back(std::move(cur)), cur = {};
    cur.text += chars[i];
  }
  if (!cur.text.empty()) pieces.push_back(std::move(cur));
  return pieces;
}

// An empty text gives one empty line. A paragraph that fits whole is kept as is, inner spaces
// included. Otherwise pieces are added greedily, and a piece that does not fit starts a new line
// with its gap dropped.
std::vector<std::string> breakLines(const std::string& text, double width,
                                    const std::function<double(const std::string&)>& advance) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (advance(para) <= width) {
      lines.push_back(para);
    } else {
      std::string line;
      for (const Piece& p : textPieces(para)) {
        std::string candidate = line.empty() ? p.text : line + p.gap + p.text;
        if (line.empty() || advance(candidate) > width) {
          if (!line.empty()) lines.push_back(line);
          // A piece too wide for the column: cut it where it must be.
          line.clear();
          // Cuts by characters, one at a time; the last part stays open for the pieces that
          // follow.
          for (size_t pos = 0; pos < p.text.size();) {
            const size_t end = nextCharEnd(p.text, pos);
            const std::string more = line + p.text.substr(pos, end - pos);
            if (!line.empty() && advance(more) > width) {
              lines.push_back(line);
              line = p.text.substr(pos, end - pos);
            } else {
              line = more;
            }
            pos = end;
          }
          continue;
        }
        line = std::move(candidate);
      }
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Narrower spans go first, so wider ones see the columns already raised. A span's shortfall is
// split evenly. Example: a span over columns with least 30 and 40 needs 100, so each column gains
// 15, giving 45 and 55. A span running past the last column is clipped; an empty or out-of-range
// span is skipped.
std::vector<ColumnNeed> spreadSpans(std::vector<ColumnNeed> columns, const std::vector<SpanNeed>& spans) {
  std::vector<SpanNeed> ordered = spans;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const SpanNeed& a, const SpanNeed& b) { return a.count < b.count; });
  for (const SpanNeed& s : ordered) {
    if (s.first >= columns.size() || s.count == 0) continue;
    const size_t end = std::min(columns.size(), s.first + s.count);
    const double n = static_cast<double>(end - s.first);
    double least = 0;
    for (size_t c = s.first; c < end; ++c) least += columns[c].least;
    if (s.least > least)
      for (size_t c = s.first; c < end; ++c) columns[c].least += (s.least - least) / n;
    double natural = 0;
    for (size_t c = s.first; c < end; ++c)
      natural += columns[c].natural = std::max(columns[c].natural, columns[c].least);
    if (s.natural > natural)
      for (size_t c = s.first; c < end; ++c) columns[c].natural += (s.natural - natural) / n;
  }
  for (ColumnNeed& c : columns) c.natural = std::max(c.natural, c.least);
  return columns;
}

double leastWidth(const std::vector<ColumnNeed>& columns) {
  double w = 0;
  for (const ColumnNeed& c : columns) w += c.least;
  return w;
}

std::vector<double> columnWidths(const std::vector<ColumnNeed>& columns, double available,
                                 double preferred) {
  const size_t n = columns.size();
  std::vector<double> widths(n, 0);
  if (n == 0) return widths;
  double least = 0, natural = 0;
  for (const ColumnNeed& c : columns) {
    least += c.least;
    natural += std::max(c.natural, c.least);
  }
  // Extra room is shared in proportion to natural width. Example: naturals 60 and 40, available
  // 200, preferred 150 give an extra of 50, so the widths are 90 and 60.
  if (natural <= available) {
    const double extra = std::min(available, std::max(natural, preferred)) - natural;
    for (size_t i = 0; i < n; ++i) {
      const double own = std::max(columns[i].natural, columns[i].least);
      widths[i] = own + extra * (natural > 0 ? own / natural : 1.0 / static_cast<double>(n));
    }
  } else if (least < available) {
    // The room over the least is shared evenly, a column taking no more than
    // it lacks: short headings stand on one line, long ones wrap.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    auto lack = [&](size_t i) { return std::max(columns[i].natural, columns[i].least) - columns[i].least; };
    // Columns lacking least come first, so what they leave over goes to the rest. Example: least
    // 50 each, naturals 60, 150 and 200, available 250 give widths 60, 95 and 95.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lack(a) < lack(b); });
    double room = available - least;
    size_t left = n;
    for (size_t i : order) {
      const double share = std::min(lack(i), room / static_cast<double>(left--));
      widths[i] = columns[i].least + share;
      room -= share;
    }
  } else {
    for (size_t i = 0; i < n; ++i) widths[i] = columns[i].least;
  }
  return widths;
}

std::string footerLine(const CopyFacts& f, int page, int pages) {
  return "资料ID：" + f.materialId + "  版本：" + f.version + "  状态：" + f.status +
         "  打印日期：" + isoText(f.printDate) + "    第 " + std::to_string(page) + " 页 共 " +
         std::to_string(pages) + " 页";
}

// Defaults to the given id, an empty version and "未保存". An unusable user id or an unreadable index
// returns these without a receipt. An entry matches by id when one is given, else by a non-empty
// file name, and the first match wins. The receipt is looked up by the matched id, or by the given
// id when nothing matched.
CopyFacts copyFacts(const std::string& userId, const std::string& typeCode,
                    const std::string& materialId, const std::string& fileName, const Date& today) {
  CopyFacts f{materialId, "", "未保存", today, std::nullopt};
  if (!isSafePathComponent(userId)) return f;
  InfoList entries;
  try {
    entries = searchIndex(userId, "", "", "", typeCode, "");
  } catch (const std::exception&) {
    return f;  // no readable index: the copy says what the form shows
  }
  for (const RSimpleInfo& e : entries) {
    if (materialId.empty() ? (fileName.empty() || e.FileName != fileName) : e.MaterialId != materialId)
      continue;
    f.materialId = e.MaterialId;
    f.version = e.Version;
    f.status = e.TaxStutasName;
    break;
  }
  f.receipt = receiptFor(userFolder(userId), f.materialId);
  return f;
}

}  // namespace quill::print
