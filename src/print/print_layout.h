#pragma once
// The printed copy of a stored material apart from any window or printer:
// what it holds (titles, lines of text, tables with headings, rows and
// footer sums), how it is cut into pages (tables continue on the next page
// under their repeated headings, footer sums stay with a row of their table,
// merged rows are not torn apart), and the line at the foot of every page.
// The window layer reads the blocks off a form, measures them and paints the
// pages this layout decides.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "store/receipts.h"

namespace quill::print {

enum class Align { Left, Centre, Right };

struct Cell {
  std::string text;
  int columnSpan = 1;  // 0: covered by a merged cell to its left or above
  int rowSpan = 1;
  bool bold = false;
  bool shaded = false;  // a heading or label cell
  Align align = Align::Left;
};
using Row = std::vector<Cell>;

struct Table {
  std::vector<int> widths;    // of the shown columns, in screen pixels
  std::vector<Row> headings;  // repeated at the top of every page the table reaches
  std::vector<Row> rows;
  std::vector<Row> footer;    // the sums, never alone on a page
};

struct Block {
  enum class Kind { Title, SubTitle, Text, Table };
  Kind kind = Kind::Text;
  std::string text;
  Table table;
};

struct Document {
  std::vector<Block> blocks;
  int width() const;  // of the widest table, at least of any text's share
};

// ---- Breaking printed text over lines -------------------------------------------

// A piece of printed text that is never broken over lines, with the white
// space before it (dropped when the piece starts a line).
struct Piece {
  std::string gap;
  std::string text;
};

// The pieces of one line of text (no '\n'). A line may break only between two
// CJK characters, before an opening bracket or after a closing one or a CJK
// stop that follows CJK text, and at white space: a run of Latin letters,
// digits and signs (a code, an amount, a date) is one piece, and so is a
// bracket pair with all it holds ("(%)", "（元）"). A CJK stop ("，", "：") or
// closing bracket never starts a line.
std::vector<Piece> textPieces(const std::string& line);

// The text laid out in lines no wider than `width`, as `advance` measures a
// text; a line of the text ('\n') always starts a new one. A piece wider than
// `width` on its own is cut by characters: the table's widths make that the
// last resort.
std::vector<std::string> breakLines(const std::string& text, double width,
                                    const std::function<double(const std::string&)>& advance);

// ---- Column widths on paper -------------------------------------------------------

// What a column's texts need: `least` holds its widest unbreakable piece,
// `natural` its widest text on one line (both with the cell's padding).
struct ColumnNeed {
  double least = 0;
  double natural = 0;
};
// The same for a cell merged over `count` columns from `first`.
struct SpanNeed {
  size_t first = 0;
  size_t count = 1;
  double least = 0;
  double natural = 0;
};

// The columns' needs once every merged cell's need is shared out over the
// columns it covers.
std::vector<ColumnNeed> spreadSpans(std::vector<ColumnNeed> columns, const std::vector<SpanNeed>& spans);

// The width of a table that no piece of it is broken in.
double leastWidth(const std::vector<ColumnNeed>& columns);

// Widths of a table's columns in `available` room. When every text fits on
// one line the table is as wide as that or, with room, as `preferred` (its
// width on screen); otherwise every column gets its least and the rest of
// the room is shared evenly among the columns whose texts wrap, none taking
// more than it lacks. A table whose least is wider than the room gets its least.
std::vector<double> columnWidths(const std::vector<ColumnNeed>& columns, double available,
                                 double preferred);

// How tall each part of a block is, in the unit the painter uses.
struct BlockHeights {
  int own = 0;                // a title or text; a table's caption-less blocks use 0
  int headings = 0;           // all heading rows together
  std::vector<int> rows;      // one per table row
  int footer = 0;             // all footer rows together
};

// One block's part on a page: a text, or rows [firstRow, endRow) of a table,
// with or without its headings and footer.
struct Slice {
  int block = 0;
  int firstRow = 0;
  int endRow = 0;
  bool headings = false;
  bool footer = false;
  int top = 0;  // from the top of the page's body
  int height = 0;
};
using Page = std::vector<Slice>;

// Cuts the blocks into pages of `pageHeight`, `gap` apart. Every page holds
// something; a part taller than a page gets a page of its own and is clipped.
std::vector<Page> paginate(const Document& doc, const std::vector<BlockHeights>& heights,
                           int pageHeight, int gap);

// Whether a table may be cut before `row`: no merged cell above reaches it.
std::vector<bool> breakableRows(const Table& table);

// What the foot of every page says about the material.
struct CopyFacts {
  std::string materialId;
  std::string version;
  std::string status;
  Date printDate;
  std::optional<Receipt> receipt;
};
// "资料ID：… 版本：… 状态：… 打印日期：yyyy-mm-dd  第 n 页 共 m 页".
std::string footerLine(const CopyFacts& facts, int page, int pages);

// The facts of a stored material from the document index (found by its id,
// else by its file name) and its receipt; a material not in the index (one
// never saved) reads "未保存".
CopyFacts copyFacts(const std::string& userId, const std::string& typeCode,
                    const std::string& materialId, const std::string& fileName, const Date& today);

}  // namespace quill::print
