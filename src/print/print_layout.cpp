#include "print/print_layout.h"

#include <algorithm>

#include "base/names.h"
#include "store/doc_index.h"

namespace quill::print {

int Document::width() const {
  int w = 0;
  for (const Block& b : blocks) {
    int sum = 0;
    for (int c : b.table.widths) sum += c;
    w = std::max(w, sum);
  }
  return w;
}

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
    const int need = h.headings + (first < rows ? h.rows[static_cast<size_t>(first)] : h.footer);
    if (!pager.fresh() && need > pager.room()) pager.newPage();
    int end = fill(pager.room());
    if (end == first && first < rows) end = first + 1;  // taller than a page: alone, clipped
    if (end == rows) {
      int height = h.headings + h.footer;
      for (int r = first; r < end; ++r) height += h.rows[static_cast<size_t>(r)];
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
      need += gap + next.headings + (next.rows.empty() ? next.footer : next.rows.front());
    }
    if (!pager.fresh() && need > pager.room()) pager.newPage();
    pager.place({static_cast<int>(b), 0, 0, false, false, 0, h.own});
  }
  return pager.finish();
}

std::string footerLine(const CopyFacts& f, int page, int pages) {
  return "资料ID：" + f.materialId + "  版本：" + f.version + "  状态：" + f.status +
         "  打印日期：" + isoText(f.printDate) + "    第 " + std::to_string(page) + " 页 共 " +
         std::to_string(pages) + " 页";
}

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
