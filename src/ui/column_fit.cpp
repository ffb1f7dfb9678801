#include "ui/column_fit.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTextDocumentFragment>
#include <algorithm>
#include <numeric>

namespace quill {

std::vector<int> fitWidths(const std::vector<int>& given, const std::vector<int>& need,
                           const std::vector<FitSpan>& spans) {
  const std::size_t n = given.size();
  // The least each shown column may have: its own need, raised where a
  // merged run needs more than its columns' needs add up to (shared out in
  // proportion to the widths the layout gave them).
  std::vector<int> least(n, 0);
  for (std::size_t c = 0; c < n; ++c)
    if (given[c] > 0 && c < need.size()) least[c] = std::max(0, need[c]);
  for (const FitSpan& s : spans) {
    const std::size_t first = static_cast<std::size_t>(std::max(0, s.column));
    const std::size_t end = std::min(n, first + static_cast<std::size_t>(std::max(1, s.count)));
    int have = 0, headroom = 0, base = 0;
    std::size_t last = end;
    for (std::size_t c = first; c < end; ++c) {
      if (given[c] <= 0) continue;
      have += least[c];
      headroom += std::max(0, given[c] - least[c]);
      base += given[c];
      last = c;
    }
    if (s.need <= have || last == end) continue;
    // First up to the widths given (so these columns spare nothing the merged
    // text needs), then beyond them, in proportion.
    int shortfall = s.need - have;
    const int upTo = std::min(shortfall, headroom);
    int added = 0;
    for (std::size_t c = first; c < end && headroom > 0; ++c) {
      if (given[c] <= 0) continue;
      const int part = static_cast<int>(static_cast<long long>(std::max(0, given[c] - least[c])) *
                                        upTo / headroom);
      least[c] += part;
      added += part;
    }
    for (std::size_t c = first; c < end && added < upTo; ++c)
      if (given[c] > least[c]) {
        const int more = std::min(upTo - added, given[c] - least[c]);
        least[c] += more;
        added += more;
      }
    shortfall -= added;
    if (shortfall <= 0) continue;
    int shared = 0;
    for (std::size_t c = first; c < end; ++c) {
      if (given[c] <= 0) continue;
      const int part = static_cast<int>(static_cast<long long>(shortfall) * given[c] / base);
      least[c] += part;
      shared += part;
    }
    least[last] += shortfall - shared;
  }

  std::vector<int> widths = given;
  long long deficit = 0, spare = 0;
  for (std::size_t c = 0; c < n; ++c) {
    if (given[c] <= 0) continue;
    if (least[c] > given[c]) {
      deficit += least[c] - given[c];
      widths[c] = least[c];
    } else {
      spare += given[c] - least[c];
    }
  }
  if (deficit == 0 || spare == 0) return widths;

  // Take what is needed (or all there is) from the columns that can spare it.
  const long long take = std::min(deficit, spare);
  long long taken = 0;
  std::vector<std::size_t> donors;
  for (std::size_t c = 0; c < n; ++c) {
    if (given[c] <= 0 || least[c] >= given[c]) continue;
    const long long part = (given[c] - least[c]) * take / spare;
    widths[c] -= static_cast<int>(part);
    taken += part;
    donors.push_back(c);
  }
  // What rounding left over comes from the columns with most to spare.
  std::sort(donors.begin(), donors.end(), [&](std::size_t a, std::size_t b) {
    return widths[a] - least[a] > widths[b] - least[b];
  });
  for (std::size_t i = 0; taken < take && !donors.empty(); i = (i + 1) % donors.size()) {
    const std::size_t c = donors[i];
    if (widths[c] > least[c]) {
      --widths[c];
      ++taken;
    }
  }
  return widths;
}

int textWidth(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
  return widest;
}

QString shownText(const QModelIndex& index) {
  const QString text = index.data(Qt::DisplayRole).toString();
  // A link cell holds a paragraph of HTML: what it shows is its plain text.
  if (text.startsWith(QLatin1Char('<')) && Qt::mightBeRichText(text))
    return QTextDocumentFragment::fromHtml(text).toPlainText();
  return text;
}

int wrappedWidth(const QFontMetrics& metrics, const QString& text, int height) {
  // Its one-line width as a layout rounds it, so that this width keeps it on one line.
  const int single = metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).width();
  auto fitsIn = [&](int width) {
    return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                text).height() <= height;
  };
  if (text.isEmpty() || !fitsIn(single)) return single;  // not even one line: no wrapping helps
  int low = 1, high = single;  // the narrowest width whose lines fit the height
  while (low < high) {
    const int mid = (low + high) / 2;
    if (fitsIn(mid))
      high = mid;
    else
      low = mid + 1;
  }
  return high;
}

int cellNeed(const QTableView* view, const QModelIndex& index) {
  const QString text = shownText(index);
  const QVariant font = index.data(Qt::FontRole);
  const QFontMetrics metrics =
      font.isValid() ? QFontMetrics(font.value<QFont>()) : view->fontMetrics();
  const QStyle* style = view->style();
  int width = textWidth(metrics, text);
  if (view->wordWrap()) {
    // Wrapped in a word-wrapping view: as narrow as its lines fit the cell's height.
    int height = 0;
    for (int r = index.row(); r < index.row() + std::max(1, view->rowSpan(index.row(), index.column())); ++r)
      height += view->rowHeight(r);
    width = wrappedWidth(metrics, text, height - (view->showGrid() ? 1 : 0));
  }
  int need = width + cellMargins(view);
  if (index.data(Qt::CheckStateRole).isValid())
    need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) +
            2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  return need;
}

int cellMargins(const QTableView* view) {
  // The delegate keeps the focus frame's margin and one pixel on each side.
  return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) +
         (view->showGrid() ? 1 : 0);
}

namespace {

// How wide a text is likely to be, in half-ideographs: enough to pick the
// texts worth measuring in a long column.
int roughWidth(const QString& text) {
  int w = 0;
  for (const QChar ch : text) w += ch.unicode() >= 0x2E80 ? 2 : 1;
  return w;
}

// The rows measured: all of them, or in a long table its first and last
// thousand, so that opening a list of many rows stays quick.
std::vector<int> measuredRows(int rows) {
  constexpr int kEnds = 1000;
  std::vector<int> out;
  if (rows <= 2 * kEnds) {
    out.resize(static_cast<std::size_t>(rows));
    std::iota(out.begin(), out.end(), 0);
    return out;
  }
  for (int r = 0; r < kEnds; ++r) out.push_back(r);
  for (int r = rows - kEnds; r < rows; ++r) out.push_back(r);
  return out;
}

void measure(const QTableView* view, std::vector<int>& need, std::vector<FitSpan>& spans) {
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const int columns = std::min(model->columnCount(), static_cast<int>(need.size()));
  const std::vector<int> rows = measuredRows(model->rowCount());
  for (int c = 0; c < columns; ++c) {
    if (view->isColumnHidden(c)) continue;
    // Only texts near the longest in characters can be the widest.
    int longest = 0;
    for (const int r : rows) {
      if (view->columnSpan(r, c) > 1) continue;
      longest = std::max(longest, roughWidth(shownText(model->index(r, c))));
    }
    for (const int r : rows) {
      const QModelIndex index = model->index(r, c);
      const int span = view->columnSpan(r, c);
      if (span < 1) continue;
      if (span > 1) {
        // Measured once, at the merged cell's top-left corner.
        const QRect at = view->visualRect(index);
        if (at.left() == view->columnViewportPosition(c) &&
            at.top() == view->rowViewportPosition(r) && !shownText(index).isEmpty())
          spans.push_back({c, span, cellNeed(view, index)});
        continue;
      }
      if (rows.size() > 200 && roughWidth(shownText(index)) * 4 < longest * 3) continue;
      need[static_cast<std::size_t>(c)] =
          std::max(need[static_cast<std::size_t>(c)], cellNeed(view, index));
    }
  }
}

}  // namespace

std::vector<int> fitViewColumns(QTableView* view, const std::vector<int>& given,
                                const std::vector<QTableView*>& more,
                                const std::vector<int>& floor) {
  std::vector<int> shown = given;
  for (std::size_t c = 0; c < shown.size(); ++c)
    if (view->isColumnHidden(static_cast<int>(c))) shown[c] = 0;
  std::vector<int> need(shown.size(), 0);
  for (std::size_t c = 0; c < floor.size() && c < need.size(); ++c) need[c] = floor[c];
  std::vector<FitSpan> spans;
  measure(view, need, spans);
  for (const QTableView* other : more) measure(other, need, spans);
  const std::vector<int> widths = fitWidths(shown, need, spans);
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (shown[c] <= 0) continue;
    const int column = static_cast<int>(c);
    if (view->columnWidth(column) != widths[c]) view->setColumnWidth(column, widths[c]);
    for (QTableView* other : more)
      if (other->columnWidth(column) != widths[c]) other->setColumnWidth(column, widths[c]);
  }
  return widths;
}

}  // namespace quill
