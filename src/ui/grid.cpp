/*
 * Keeps a table of texts with its layout (columns, heading and footer row counts, merged cells)
 * and per-row check, checkable and tooltip state, and shows it in a read-only view selected by
 * row. A model reset makes the view reapply column widths and spans, and spansChanged reapplies
 * only the spans, both ending in fitColumns. setRows clears all per-row state, so setCheckable,
 * setChecked and setRowToolTip must follow it. The keyboard and the wheel only reach body rows and
 * non-fixed columns, and fixed cells are painted like header sections.
 */
#include "ui/grid.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

#include "ui/column_fit.h"

namespace quill {

// ---- GridModel ---------------------------------------------------------------

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Existing rows are padded or cut to the new column count. The reset makes Grid::applyLayout apply
// the new widths.
void GridModel::setColumns(std::vector<GridColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  for (QStringList& row : rows_) row.resize(static_cast<qsizetype>(columns_.size()));
  endResetModel();
}

// Negative counts are taken as zero.
void GridModel::setFixedRows(int heading, int footer) {
  beginResetModel();
  headingRows_ = std::max(0, heading);
  footerRows_ = std::max(0, footer);
  endResetModel();
}

// No reset here: a dataChanged over the whole table asks views to query TextAlignmentRole again.
// With no rows there is nothing to repaint.
void GridModel::setFixedRowAlignment(Qt::Alignment alignment) {
  fixedRowAlignment_ = alignment;
  if (!rows_.isEmpty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::TextAlignmentRole});
}

// Each row is padded with empty strings or cut to the column count. The three per-row vectors are
// sized to the new row count, so every row starts unticked, checkable and without a tip. spans_ is
// left alone, so merged cells survive.
void GridModel::setRows(QList<QStringList> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  for (QStringList& row : rows_) row.resize(static_cast<qsizetype>(columns_.size()));
  checked_.assign(static_cast<std::size_t>(rows_.size()), false);
  uncheckable_.assign(static_cast<std::size_t>(rows_.size()), false);
  toolTips_.assign(static_cast<std::size_t>(rows_.size()), QString());
  endResetModel();
}

// Out-of-range rows are ignored. No signal is sent, because the tip is read only when the tooltip
// is asked for.
void GridModel::setRowToolTip(int row, const QString& tip) {
  if (row < 0 || static_cast<std::size_t>(row) >= toolTips_.size()) return;
  toolTips_[static_cast<std::size_t>(row)] = tip;
}

void GridModel::setCheckable(int row, bool checkable) {
  if (row < 0 || static_cast<std::size_t>(row) >= uncheckable_.size()) return;
  // Making a row uncheckable also unticks it. A row made checkable again starts unticked.
  uncheckable_[static_cast<std::size_t>(row)] = !checkable;
  if (!checkable) checked_[static_cast<std::size_t>(row)] = false;
  // Views are told only when a check column exists, since otherwise no cell shows a check state.
  if (checkColumn_ >= 0) {
    const QModelIndex at = index(row, checkColumn_);
    emit dataChanged(at, at, {Qt::CheckStateRole});
  }
}

void GridModel::setCheckColumn(int column) {
  beginResetModel();
  checkColumn_ = column;
  endResetModel();
}

// A check cell needs a check column, the matching column, a body row, and a row not marked
// uncheckable. For example, with 5 rows, 1 heading and 1 footer, only rows 1 to 3 qualify.
bool GridModel::isCheckCell(int row, int column) const {
  return checkColumn_ >= 0 && column == checkColumn_ && row >= firstBodyRow() &&
         row <= lastBodyRow() &&
         !(static_cast<std::size_t>(row) < uncheckable_.size() &&
           uncheckable_[static_cast<std::size_t>(row)]);
}

bool GridModel::isChecked(int row) const {
  return row >= 0 && static_cast<std::size_t>(row) < checked_.size() &&
         checked_[static_cast<std::size_t>(row)];
}

void GridModel::setChecked(int row, bool checked) {
  // isCheckCell keeps heading, footer and uncheckable rows out. It also bounds the row to the
  // body, so indexing checked_ stays within the size set by setRows.
  if (!isCheckCell(row, checkColumn_)) return;
  checked_[static_cast<std::size_t>(row)] = checked;
  const QModelIndex at = index(row, checkColumn_);
  emit dataChanged(at, at, {Qt::CheckStateRole});
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || !isCheckCell(index.row(), index.column()))
    return false;
  // Any state other than Qt::Checked unticks, so PartiallyChecked counts as unticked.
  setChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

void GridModel::setRows(const std::vector<std::vector<std::string>>& utf8Rows) {
  QList<QStringList> rows;
  rows.reserve(static_cast<qsizetype>(utf8Rows.size()));
  for (const auto& r : utf8Rows) {
    QStringList row;
    for (const std::string& cell : r) row.append(QString::fromStdString(cell));
    rows.append(row);
  }
  setRows(std::move(rows));
}

void GridModel::setSpan(const GridSpan& span) {
  // A span at the same top-left cell is replaced. A 1x1 span only removes the old one, for example
  // {2, 0, 1, 1} unmerges the cell at (2, 0).
  std::erase_if(spans_,
                [&](const GridSpan& s) { return s.row == span.row && s.column == span.column; });
  if (span.rowSpan > 1 || span.columnSpan > 1) spans_.push_back(span);
  emit spansChanged();
}

void GridModel::clearSpans() {
  spans_.clear();
  emit spansChanged();
}

QString GridModel::text(int row, int column) const {
  // Out-of-range coordinates give an empty string instead of indexing past rows_.
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
  return rows_[row][column];
}

bool GridModel::isFixedRow(int row) const {
  // For example, with 5 rows, 1 heading and 1 footer, rows 0 and 4 are fixed. The second test
  // keeps a footer from also claiming a heading row when the two overlap.
  return row < headingRows_ || (row >= rowCount() - footerRows_ && row >= headingRows_);
}

bool GridModel::isFixed(int row, int column) const {
  if (column < 0 || column >= columnCount()) return false;
  return columns_[static_cast<std::size_t>(column)].fixed || isFixedRow(row);
}

// With fewer rows than headings, the body starts past the last row.
int GridModel::firstBodyRow() const { return std::min(headingRows_, rowCount()); }

int GridModel::lastBodyRow() const {
  // For example, 5 rows with 1 heading and 1 footer give 1 to 3. A single row gives first 1 and
  // last 0, meaning no body rows.
  return std::max(firstBodyRow(), rowCount() - footerRows_) - 1;
}

int GridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  // checkIndex rejects indexes outside rowCount and columnCount, so the indexing below stays in
  // range.
  if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid)) return {};
  const int row = index.row(), column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return rows_[row][column];
    case Qt::ToolTipRole: {
      // Values may be wider than their column; labels never are. A row's own
      // tip (a receipt) follows the value.
      const QString& rowTip = toolTips_[static_cast<std::size_t>(row)];
      if (isFixed(row, column) || rows_[row][column].isEmpty())
        return rowTip.isEmpty() ? QVariant() : QVariant(rowTip);
      const QString value = rows_[row][column];
      return rowTip.isEmpty() ? value : value + "\n" + rowTip;
    }
    case Qt::TextAlignmentRole:
      // Heading and footer rows share one alignment. A label column in a body row keeps its
      // column's alignment.
      if (isFixedRow(row)) return QVariant::fromValue(fixedRowAlignment_);
      return QVariant::fromValue(columns_[static_cast<std::size_t>(column)].alignment);
    case FixedRole:
      return isFixed(row, column);
    case Qt::CheckStateRole:
      if (isCheckCell(row, column)) return isChecked(row) ? Qt::Checked : Qt::Unchecked;
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
    return Qt::NoItemFlags;
  // Label cells still take clicks; they are never selected or edited.
  if (isCheckCell(index.row(), index.column()))
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
  if (isFixed(index.row(), index.column())) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QSize GridModel::span(const QModelIndex& index) const {
  // A linear search over the spans. Only a top-left cell reports its size, and cells inside a span
  // answer 1x1.
  for (const GridSpan& s : spans_)
    if (s.row == index.row() && s.column == index.column()) return QSize(s.columnSpan, s.rowSpan);
  return QSize(1, 1);
}

// ---- Grid --------------------------------------------------------------------

void Grid::setListColumns(const std::vector<int>& widths, int labelColumn, int checkColumn) {
  // The label column becomes fixed, and the check column is left-aligned while the other columns
  // are centred.
  std::vector<GridColumn> columns;
  for (size_t c = 0; c < widths.size(); ++c) {
    GridColumn col;
    col.width = widths[c];
    col.fixed = static_cast<int>(c) == labelColumn;
    col.alignment = static_cast<int>(c) == checkColumn
                        ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                        : Qt::Alignment(Qt::AlignCenter);
    columns.push_back(col);
  }
  // Both calls reset the model, so applyLayout sets widths before the hiding below.
  model_->setColumns(std::move(columns));
  model_->setFixedRows(1, 1);
  // setCheckColumn resets the model too, so it is skipped when there are no check boxes.
  if (checkColumn >= 0) model_->setCheckColumn(checkColumn);
  // A zero width hides the column, but the column stays in the model and keeps its index.
  for (size_t c = 0; c < widths.size(); ++c) setColumnHidden(static_cast<int>(c), widths[c] == 0);
}

namespace {

// Fixed cells are drawn like header sections: button face, a light top-left
// edge, button text; they never show selection or focus. Other cells are drawn
// as usual without a focus frame, since the whole row is the selection.
class GridDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Focus is removed for every cell, because the selected row as a whole marks the current
    // position.
    opt.state &= ~QStyle::State_HasFocus;
    if (!index.data(GridModel::FixedRole).toBool()) {
      QStyledItemDelegate::paint(painter, opt, index);
      return;
    }
    painter->save();
    const QRect r = opt.rect;
    // Button face with a light line on the top and left edges, like a raised header section.
    painter->fillRect(r, opt.palette.button());
    painter->setPen(opt.palette.color(QPalette::Light));
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->setPen(opt.palette.color(QPalette::ButtonText));
    // A label wider than its column is drawn smaller rather than cut off.
    const QRect textRect = r.adjusted(3, 0, -3, 0);
    QFont font = opt.font;
    // The font shrinks by half a point until the text fits or 6pt is reached, and whatever still
    // does not fit is elided. A pixel-sized font reports pointSizeF as -1, so it is only elided.
    while (QFontMetrics(font).horizontalAdvance(opt.text) > textRect.width() &&
           font.pointSizeF() > 6)
      font.setPointSizeF(font.pointSizeF() - 0.5);
    painter->setFont(font);
    painter->drawText(textRect, static_cast<int>(opt.displayAlignment),
                      QFontMetrics(font).elidedText(opt.text, Qt::ElideRight, textRect.width()));
    painter->restore();
  }
};

}  // namespace

Grid::Grid(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
  setModel(model_);
  setItemDelegate(new GridDelegate(this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // Fixed section modes stop the operator from resizing rows or columns. A minimum of 1 lets very
  // narrow widths stand.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(1);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // No edit triggers: cells are only selected or, in a check column, ticked.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Columns that content widened beyond the grid's width stay reachable.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setTabKeyNavigation(false);  // Tab leaves the grid; the arrows move within it
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);

  // Each reset (setColumns, setFixedRows, setRows, setCheckColumn) reapplies widths and spans.
  // spansChanged reapplies only the spans.
  connect(model_, &QAbstractItemModel::modelReset, this, &Grid::applyLayout);
  connect(model_, &GridModel::spansChanged, this, &Grid::applySpans);
  // Fixed cells are enabled, so clicks on labels, headings and footers are reported too.
  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
}

void Grid::applyLayout() {
  const auto& columns = model_->columns();
  for (std::size_t c = 0; c < columns.size(); ++c)
    setColumnWidth(static_cast<int>(c), columns[c].width);
  applySpans();
}

void Grid::applySpans() {
  // The view's spans are rebuilt from the model. Spans starting outside the table are skipped, and
  // spans reaching past it are clipped. For example, in 6 rows a span at row 4 with rowSpan 3
  // becomes 2 rows.
  clearSpans();
  const int rows = model_->rowCount(), columns = model_->columnCount();
  for (const GridSpan& s : model_->spans()) {
    if (s.row < 0 || s.column < 0 || s.row >= rows || s.column >= columns) continue;
    setSpan(s.row, s.column, std::min(s.rowSpan, rows - s.row),
            std::min(s.columnSpan, columns - s.column));
  }
  fitColumns();
}

// The layout's widths, with the room a longer code, name or amount needs
// taken from the columns that need less.
void Grid::fitColumns() {
  std::vector<int> given;
  for (const GridColumn& c : model_->columns()) given.push_back(c.width);
  // The columns' declared widths are passed on, not the current view widths, so repeated fitting
  // starts from the layout each time.
  fitViewColumns(this, given);
}

QSize Grid::sizeForHeight(int height) const {
  // Hidden columns add their declared width rather than 0. Visible columns add the width currently
  // shown after fitting.
  int width = 2 * frameWidth();
  const auto& columns = model_->columns();
  for (std::size_t c = 0; c < columns.size(); ++c)
    width += isColumnHidden(static_cast<int>(c)) ? columns[c].width
                                                  : columnWidth(static_cast<int>(c));
  // The scroll bar's width is added when the rows overflow. For example, 10 rows of 24 px with a
  // height of 200 and a frame of 2 give 240 > 196, so room is left. Row heights are assumed to be
  // the default.
  if (model_->rowCount() * defaultRowHeight() > height - 2 * frameWidth())
    width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return {width, height};
}

QSize Grid::fittedSize() const {
  // The height holds every row exactly, so the overflow test above never adds scroll bar width.
  return sizeForHeight(model_->rowCount() * defaultRowHeight() + 2 * frameWidth());
}

void Grid::selectBodyRow(int row) {
  QModelIndex current = currentIndex();
  int column = current.isValid() ? current.column() : 0;
  // Keep the column when it can be selected, else the row's first one that can.
  if (model_->isFixed(row, column)) {
    for (int c = 0; c < model_->columnCount(); ++c)
      if (!model_->isFixed(row, c)) {
        column = c;
        break;
      }
  }
  setCurrentIndex(model_->index(row, column));
  scrollTo(currentIndex());
}

// With a row selected the wheel moves the selection a row per notch, like the
// arrow keys; down from the last row it starts again at the top and the grid
// takes the focus. Without a selection the wheel scrolls.
void Grid::wheelEvent(QWheelEvent* event) {
  const QModelIndex current = currentIndex();
  const int first = model_->firstBodyRow(), last = model_->lastBodyRow();
  if (!current.isValid() || current.row() < first || current.row() > last) {
    QTableView::wheelEvent(event);
    return;
  }
  // The remainder carries across events, so high-resolution wheels sending smaller steps still
  // move a row per 120 units. For example, two events of -60 move one row down on the second.
  wheelRemainder_ += event->angleDelta().y();
  int row = current.row();
  for (; wheelRemainder_ <= -120; wheelRemainder_ += 120) {
    // Scrolling down wraps from the last body row to the first. Scrolling up stops at the first
    // body row without wrapping.
    if (row == last) {
      row = first;
      setFocus(Qt::MouseFocusReason);
    } else {
      ++row;
    }
  }
  for (; wheelRemainder_ >= 120; wheelRemainder_ -= 120) row = std::max(first, row - 1);
  if (row != current.row()) selectBodyRow(row);
  // The event is taken even when the row did not change, so the view does not scroll under a
  // selected row.
  event->accept();
}

// The keyboard moves only between body rows and selectable columns.
QModelIndex Grid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  // Qt's own move is computed first and then pulled back into the body. For example, Up from the
  // first body row lands on a heading row and is clamped back to it.
  QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
  const int first = model_->firstBodyRow(), last = model_->lastBodyRow();
  // Without body rows the base result is returned unchanged.
  if (!next.isValid() || last < first) return next;
  const int row = std::clamp(next.row(), first, last);
  int column = next.column();
  if (model_->isFixed(row, column)) {
    const QModelIndex current = currentIndex();
    // A move sideways into a label column, such as Left from the first selectable column, keeps
    // the current cell.
    if (current.isValid() && current.row() == row && !model_->isFixed(row, current.column()))
      return current;
    // Otherwise, as after a vertical move that lands on a label column, the row's first selectable
    // column is taken.
    for (int c = 0; c < model_->columnCount(); ++c)
      if (!model_->isFixed(row, c)) {
        column = c;
        break;
      }
  }
  return model_->index(row, column);
}

}  // namespace quill
