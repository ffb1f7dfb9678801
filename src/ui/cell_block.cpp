/*
 * Holds a small grid of cells and shows it as a fixed-size table whose columns and rows adapt to
 * their texts. CellBlockModel keeps each cell's text, bold and centred flags, and decides
 * editability from a read-only flag and an optional per-cell callback. Every dataChanged from the
 * model runs CellBlock::fitToContent. That call first lets fitViewColumns redistribute the widths
 * within the given total. If the texts still do not fit, it shrinks the widened columns back and
 * makes rows taller so their text wraps. LimitDelegate caps typed length and records Enter, so
 * closeEditor moves to the next cell only after Enter.
 */
#include "ui/cell_block.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <numeric>

#include "ui/column_fit.h"

namespace quill {

namespace {

// Editing starts with the first key or click; a click on the current cell
// starts it at once (mouseReleaseEvent), never after Qt's double-click wait,
// which would drop the keys typed right after the click.
constexpr QAbstractItemView::EditTriggers kEditTriggers =
    QAbstractItemView::EditTriggers(QAbstractItemView::AllEditTriggers) &
    ~QAbstractItemView::EditTriggers(QAbstractItemView::SelectedClicked);

// Typed entries stop at the block's length limit.
class LimitDelegate : public QStyledItemDelegate {
 public:
  LimitDelegate(const CellBlockModel* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A maximum of 0 or less means no limit, and an editor that is not a line edit is returned
    // unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && model_->maxLength() > 0)
      line->setMaxLength(model_->maxLength());
    return editor;
  }
  // Whether the edit now ending was ended by Enter; clears it.
  bool takeEnter() {
    const bool pending = enterPending_;
    enterPending_ = false;
    return pending;
  }

 protected:
  // Enter is recorded before the base filter commits and closes the editor, because that close
  // reaches CellBlock::closeEditor, which reads the flag through takeEnter.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) enterPending_ = true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  const CellBlockModel* model_;
  bool enterPending_ = false;
};

}  // namespace

// columns_ is kept apart from cells_ so that columnCount stays right even when there are zero
// rows.
CellBlockModel::CellBlockModel(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(columns),
      cells_(static_cast<size_t>(rows), std::vector<Cell>(static_cast<size_t>(columns))) {}

// at() throws std::out_of_range for a cell outside the grid. The emitted dataChanged makes the
// view refit, so each call may resize the block.
void CellBlockModel::setText(int row, int column, const std::string& text) {
  cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)).text =
      QString::fromStdString(text);
  emit dataChanged(index(row, column), index(row, column));
}

std::string CellBlockModel::text(int row, int column) const {
  return cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)).text.toStdString();
}

// Emits no signal, so widths are refitted for a bold font only at the next dataChanged, such as a
// later setText.
void CellBlockModel::setLabel(int row, int column, bool bold, bool centred) {
  Cell& c = cells_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
  c.bold = bold;
  c.centred = centred;
}

// Covers the whole grid so the view queries flags again; this also triggers a refit.
void CellBlockModel::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int CellBlockModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cells_.size());
}

int CellBlockModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

// Indexes without a bounds check; a valid index of this model is always inside cells_.
QVariant CellBlockModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Cell& c = cells_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return c.text;
    case Qt::FontRole:
      // Uses the same 11 px size as the block font, so a bold label differs only in weight.
      if (c.bold) {
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(c.centred ? Qt::Alignment(Qt::AlignCenter)
                                           : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

Qt::ItemFlags CellBlockModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // With no callback set, no cell is editable.
  if (!readOnly_ && editable_ && editable_(index.row(), index.column())) f |= Qt::ItemIsEditable;
  return f;
}

// Rechecks the flags so that non-editable cells refuse edits made by other means too. Text longer
// than the limit is cut, for example 18 pasted characters with a limit of 15 keep the first 15.
bool CellBlockModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
    return false;
  QString text = value.toString();
  if (maxLength_ > 0 && text.size() > maxLength_) text.truncate(maxLength_);
  cells_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())].text = text;
  emit dataChanged(index, index);
  return true;
}

// The number of widths sets the column count, and the model is owned by the view through its
// parent.
CellBlock::CellBlock(int rows, const std::vector<int>& widths, QWidget* parent)
    : QTableView(parent), model_(new CellBlockModel(rows, static_cast<int>(widths.size()), this)) {
  setModel(model_);
  setItemDelegate(new LimitDelegate(model_, this));
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(kEditTriggers);
  // Cream, with a font small enough that a 15-digit code and the longest
  // label fit their cells; by palette and font, as a style sheet per block
  // costs more than the rest of the block to build.
  QPalette cream = palette();
  for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
    cream.setColor(role, QColor(0xFF, 0xF8, 0xDC));
  setPalette(cream);
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
  // The fixed size adds the frame on both sides: widths {80,120} with a 1 px frame and 3 rows give
  // 202 × 65.
  int total = 0;
  for (size_t c = 0; c < widths.size(); ++c) {
    setColumnWidth(static_cast<int>(c), widths[c]);
    total += widths[c];
  }
  setFixedSize(total + 2 * frameWidth(), rows * kRowHeight + 2 * frameWidth());
  // Every refit starts from these given widths, so widths cannot creep from one refit to the next.
  given_ = widths;
  connect(model_, &QAbstractItemModel::dataChanged, this, &CellBlock::fitToContent);
}

void CellBlock::fitToContent() {
  ensurePolished();  // the block's own font
  std::vector<int> widths = fitViewColumns(this, given_);
  const int total = std::accumulate(given_.begin(), given_.end(), 0);
  int fitted = std::accumulate(widths.begin(), widths.end(), 0);
  // Example: given {100,100} and needs {130,90}, fitWidths returns {130,90}, which is 220. The
  // excess of 20 comes back from column 0, the only one that grew, giving {110,90}.
  if (fitted > total) {
    // Not enough room: the columns that grew give back the excess in
    // proportion to their growth, and their texts wrap instead.
    int grown = 0;
    for (size_t c = 0; c < widths.size(); ++c) grown += std::max(0, widths[c] - given_[c]);
    int excess = fitted - total;
    for (size_t c = 0; c < widths.size() && grown > 0; ++c) {
      const int growth = std::max(0, widths[c] - given_[c]);
      // The +1 rounds each share up so that truncation leaves no pixels over; capping the share at
      // the remaining excess keeps later columns from giving back more than needed.
      const int back = std::min(excess, (fitted - total) * growth / grown + 1);
      widths[c] -= std::min(back, growth);
      excess -= std::min(back, growth);
    }
    for (size_t c = 0; c < widths.size(); ++c) setColumnWidth(static_cast<int>(c), widths[c]);
    fitted = std::accumulate(widths.begin(), widths.end(), 0);
  }
  // A row is as tall as its most wrapped text.
  bool wraps = false;
  int height = 0;
  for (int r = 0; r < model_->rowCount(); ++r) {
    int lines = 1;
    for (int c = 0; c < model_->columnCount(); ++c) {
      const QModelIndex at = model_->index(r, c);
      // Cells spanning rows, and the later columns of a merged cell, are skipped, so each merged
      // cell is measured once over its whole width.
      if (rowSpan(r, c) != 1 || (c > 0 && columnSpan(r, c) > 1 &&
                                 visualRect(at).left() != columnViewportPosition(c)))
        continue;
      int width = 0;
      for (int k = c; k < c + columnSpan(r, c) && k < model_->columnCount(); ++k)
        width += columnWidth(k);
      const int room = width - cellMargins(this);
      const QVariant font = at.data(Qt::FontRole);
      const QFontMetrics metrics = font.isValid() ? QFontMetrics(font.value<QFont>()) : fontMetrics();
      // Nothing to wrap when the text fits on one line or there is no room at all.
      if (room <= 0 || textWidth(metrics, at.data().toString()) <= room) continue;
      const QRect wrapped = metrics.boundingRect(QRect(0, 0, room, 10000),
                                                 Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                                 at.data().toString());
      // The line count rounds up: a wrapped height of 40 with a line spacing of 14 gives
      // (40+13)/14 = 3 lines.
      lines = std::max(lines, (wrapped.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
    }
    wraps = wraps || lines > 1;
    // The wrapped height uses the block font's line spacing, for example 3 × 14 + 6 = 48, while a
    // single line keeps kRowHeight.
    const int rowHeight = lines == 1 ? kRowHeight : lines * fontMetrics().lineSpacing() + 6;
    if (this->rowHeight(r) != rowHeight) setRowHeight(r, rowHeight);
    height += rowHeight;
  }
  // cellNeed measures wrapped widths only while word wrap is on, so this setting affects the next
  // refit.
  setWordWrap(wraps);
  // The block is never narrower than the given total; its height is the sum of the row heights.
  setFixedSize(std::max(fitted, total) + 2 * frameWidth(), height + 2 * frameWidth());
}

// The span takes effect in layout at once but in widths only at the next refit.
void CellBlock::merge(int row, int column, int columnSpan) { setSpan(row, column, 1, columnSpan); }

void CellBlock::setInert() {
  inert_ = true;
  // The model is made read-only as well, so setData also refuses edits.
  model_->setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Unlike setInert, this leaves focus and selection as they are.
void CellBlock::setReadOnly(bool readOnly) {
  model_->setReadOnly(readOnly);
  setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : kEditTriggers);
}

void CellBlock::advance() {
  const QModelIndex at = currentIndex();
  if (!at.isValid()) return;
  const int last = model_->rowCount() - 1;
  // Example with 3 rows and 4 columns: (0,1) spanning 2 columns goes to (0,3); (1,3) goes to
  // (2,0); (2,3) in the last row goes to (0,1).
  int row = at.row(), column = at.column() + columnSpan(at.row(), at.column());
  if (column >= model_->columnCount()) {
    column = row >= last ? 1 : 0;
    row = row >= last ? 0 : row + 1;
  }
  setCurrentIndex(model_->index(row, column));
}

void CellBlock::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // The view also ends edits with this hint when the current cell changes;
  // only Enter moves on.
  const bool entered = static_cast<LimitDelegate*>(itemDelegate())->takeEnter();
  // The base receives NoHint so it does no navigation of its own; the move to the next cell comes
  // only from advance.
  QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (hint == QAbstractItemDelegate::SubmitModelCache && entered) advance();
}

void CellBlock::keyPressEvent(QKeyEvent* event) {
  if (inert_) {
    event->ignore();  // the window's keys (Esc) still reach it
    return;
  }
  const QModelIndex at = currentIndex();
  // Enter pressed while no editor is open moves on in the same way.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    advance();
    return;
  }
  if (event->key() == Qt::Key_Down && at.isValid() && at.row() == model_->rowCount() - 1) {
    setCurrentIndex(model_->index(0, at.column()));
    return;
  }
  QTableView::keyPressEvent(event);
}

void CellBlock::wheelEvent(QWheelEvent* event) {
  const QModelIndex at = currentIndex();
  if (!inert_ && event->angleDelta().y() < 0 && at.isValid() &&
      at.row() == model_->rowCount() - 1)
    setCurrentIndex(model_->index(0, at.column()));
  // The event is always accepted, so the wheel neither scrolls the block nor reaches its parent.
  event->accept();
}

void CellBlock::mousePressEvent(QMouseEvent* event) {
  if (inert_) {
    event->accept();  // neither activates the block nor passes the click on
    return;
  }
  const QModelIndex at = indexAt(event->position().toPoint());
  // Remembers a left press on the cell that was already current while no editor was open;
  // mouseReleaseEvent acts on it.
  clickOnCurrent_ = event->button() == Qt::LeftButton && at.isValid() && at == currentIndex() &&
                    state() != EditingState;
  QTableView::mousePressEvent(event);
}

void CellBlock::mouseReleaseEvent(QMouseEvent* event) {
  // The base handles the release first, so the current index reflects this click before it is
  // compared.
  QTableView::mouseReleaseEvent(event);
  if (inert_) return;
  const QModelIndex at = indexAt(event->position().toPoint());
  // Editing starts only when the press and the release both land on the current cell, editing is
  // allowed, and the cell has no index widget.
  const bool start = clickOnCurrent_ && at.isValid() && at == currentIndex() &&
                     state() != EditingState && editTriggers() != EditTriggers(NoEditTriggers) &&
                     !indexWidget(at);
  clickOnCurrent_ = false;
  if (start) edit(at);
}

}  // namespace quill
