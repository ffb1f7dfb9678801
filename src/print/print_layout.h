#pragma once
// The printed copy of a stored material apart from any window or printer:
// what it holds (titles, lines of text, tables with headings, rows and
// footer sums), how it is cut into pages (tables continue on the next page
// under their repeated headings, footer sums stay with a row of their table,
// merged rows are not torn apart), and the line at the foot of every page.
// The window layer reads the blocks off a form, measures them and paints the
// pages this layout decides.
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
