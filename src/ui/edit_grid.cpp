#include "ui/edit_grid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/decimal.h"

namespace quill {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const ColumnDefinition& columnOf(const GridData& grid, int column) {
  return grid.definition().columns.at(static_cast<size_t>(column));
}

}  // namespace

// ---- Data rows ----------------------------------------------------------------

GridDataModel::GridDataModel(GridData& grid, RecalcContext context, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), context_(std::move(context)) {}

void GridDataModel::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridDataModel::appendRow() {
  const int row = grid_.rowCount();
  beginInsertRows({}, row, row);
  grid_.appendRow();
  endInsertRows();
}

bool GridDataModel::deleteRow(int row) {
  if (grid_.rowCount() <= 1 || row < 0 || row >= grid_.rowCount()) return false;
  beginRemoveRows({}, row, row);
  grid_.deleteRow(row);
  endRemoveRows();
  emit footerChanged();
  return true;
}

void GridDataModel::reload() {
  beginResetModel();
  endResetModel();
  emit footerChanged();
}

int GridDataModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_.rowCount();
}

int GridDataModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.definition().columns.size());
}

QVariant GridDataModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const ColumnDefinition& col = columnOf(grid_, index.column());
  const std::string& text = grid_.cell(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      // Amounts show two decimals; a rate shows the percent as looked up.
      if (col.amount && !col.rate && isNumber(text)) return qs(fixedText(parseNumber(text), 2));
      return qs(text);
    case Qt::EditRole:
      return qs(text);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

QVariant GridDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return qs(columnOf(grid_, section).heading);
  return {};
}

Qt::ItemFlags GridDataModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const ColumnDefinition& col = columnOf(grid_, index.column());
  if (!readOnly_ && col.editable && col.kind != CellKind::Calc) f |= Qt::ItemIsEditable;
  return f;
}

// The end of an edit: store the text, recompute the row in the form's order.
bool GridDataModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
    return false;
  std::string text = value.toString().toStdString();
  const int limit = grid_.definition().maxCellLength;
  if (limit > 0 && value.toString().size() > limit)
    text = value.toString().left(limit).toStdString();
  grid_.setCell(index.row(), index.column(), std::move(text));
  grid_.recalculate(index.row(), context_);
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  emit footerChanged();
  return true;
}

// ---- Footer -------------------------------------------------------------------

GridFooterModel::GridFooterModel(const GridData& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

void GridFooterModel::refresh() { emit dataChanged(index(0, 0), index(0, columnCount() - 1)); }

int GridFooterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

int GridFooterModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.definition().columns.size());
}

QVariant GridFooterModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const size_t c = static_cast<size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
      return c < grid_.footer().size() ? qs(grid_.footer()[c]) : QString();
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(columnOf(grid_, index.column()).footerCentred
                                     ? Qt::Alignment(Qt::AlignCenter)
                                     : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

// ---- Editors ------------------------------------------------------------------

EditGridDelegate::EditGridDelegate(const GridDefinition& def, QObject* parent)
    : QStyledItemDelegate(parent), def_(def) {}

QWidget* EditGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  const ColumnDefinition& col = def_.columns.at(static_cast<size_t>(index.column()));
  if (col.kind == CellKind::Pick) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setObjectName("pickList");
    // Choosing an entry ends the edit at once, like Enter.
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
      const_cast<EditGridDelegate*>(this)->enterPending_ = true;
      emit const_cast<EditGridDelegate*>(this)->commitData(combo);
      emit const_cast<EditGridDelegate*>(this)->closeEditor(
          combo, QAbstractItemDelegate::SubmitModelCache);
    });
    return combo;
  }
  if (col.date) {
    auto* edit = new QDateEdit(parent);
    edit->setDisplayFormat("yyyy-MM-dd");
    edit->setCalendarPopup(true);
    return edit;
  }
  auto* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor); line && def_.maxCellLength > 0)
    line->setMaxLength(def_.maxCellLength);
  return editor;
}

// A pick list is filled when it opens: a blank first entry, then the codes.
void EditGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString current = index.data(Qt::EditRole).toString();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    combo->clear();
    combo->addItem(QString(), QString());
    if (lister_)
      for (const PickEntry& e : lister_(index.row(), index.column()))
        combo->addItem(qs(e.code), qs(e.name));
    const int at = combo->findText(current);
    combo->setCurrentIndex(at < 0 ? 0 : at);
    return;
  }
  if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    const QDate d = QDate::fromString(current, "yyyy-MM-dd");
    date->setDate(d.isValid() ? d : QDate::currentDate());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void EditGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, combo->currentText());
    if (!combo->currentText().isEmpty())
      emit const_cast<EditGridDelegate*>(this)->picked(index.row(), index.column(),
                                                       combo->currentText(),
                                                       combo->currentData().toString());
    return;
  }
  if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    model->setData(index, date->date().toString("yyyy-MM-dd"));
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

bool EditGridDelegate::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) enterPending_ = true;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

bool EditGridDelegate::takeEnter() {
  const bool pending = enterPending_;
  enterPending_ = false;
  return pending;
}

// ---- The view -----------------------------------------------------------------

class EditGridView : public QTableView {
 public:
  EditGridView(EditGrid* grid, QWidget* parent) : QTableView(parent), grid_(grid) {}

  // Enter: the next visible cell to the right, then the next row; past the
  // last cell of the last row a new row is added.
  void advance() {
    const QModelIndex at = currentIndex();
    if (!at.isValid()) return;
    const int columns = model()->columnCount();
    int row = at.row(), column = at.column();
    do {
      ++column;
    } while (column < columns && isColumnHidden(column));
    if (column >= columns) {
      column = 0;
      while (column < columns && isColumnHidden(column)) ++column;
      if (row + 1 >= model()->rowCount()) {
        if (grid_->model()->readOnly()) return;
        grid_->addRow();
      }
      ++row;
    }
    setCurrentIndex(model()->index(row, column));
  }

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    // Only an edit ended by Enter (or a pick) moves on; the view also ends
    // edits with this hint when the current cell changes.
    const bool entered = grid_->delegate_->takeEnter();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::SubmitModelCache && entered) advance();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
      advance();
      return;
    }
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
      if (currentIndex().isValid() && !grid_->model()->readOnly())
        grid_->deleteRow(currentIndex().row());
      return;
    }
    QTableView::keyPressEvent(event);
  }

 private:
  EditGrid* grid_;
};

// ---- The grid -----------------------------------------------------------------

EditGrid::EditGrid(GridData& grid, RecalcContext context, QWidget* parent)
    : QWidget(parent),
      model_(new GridDataModel(grid, std::move(context), this)),
      footerModel_(new GridFooterModel(grid, this)),
      delegate_(new EditGridDelegate(grid.definition(), this)),
      view_(new EditGridView(this, this)),
      footer_(new QTableView(this)),
      footerPad_(new QWidget(this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)) {
  setObjectName(QString::fromStdString(grid.definition().name));
  view_->setObjectName(objectName() + "View");
  footer_->setObjectName(objectName() + "Footer");

  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  view_->setFrameShape(QFrame::NoFrame);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  view_->horizontalHeader()->setFixedHeight(kHeadingHeight);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter |
                                                 Qt::Alignment(Qt::TextWordWrap));
  view_->horizontalHeader()->setHighlightSections(false);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  view_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  view_->setWordWrap(false);

  footer_->setModel(footerModel_);
  footer_->setFrameShape(QFrame::NoFrame);
  footer_->horizontalHeader()->hide();
  footer_->verticalHeader()->hide();
  footer_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  footer_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  footer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  footer_->setFocusPolicy(Qt::NoFocus);
  footer_->setSelectionMode(QAbstractItemView::NoSelection);
  footer_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  footer_->setFixedHeight(kRowHeight);
  footer_->setStyleSheet("QTableView { background: palette(button); }");

  const auto& columns = grid.definition().columns;
  for (size_t c = 0; c < columns.size(); ++c) {
    const int col = static_cast<int>(c);
    view_->setColumnWidth(col, columns[c].width);
    footer_->setColumnWidth(col, columns[c].width);
    view_->setColumnHidden(col, columns[c].hidden);
    footer_->setColumnHidden(col, columns[c].hidden);
  }

  auto* footerRow = new QHBoxLayout;
  footerRow->setContentsMargins(0, 0, 0, 0);
  footerRow->setSpacing(0);
  footerRow->addWidget(footer_);
  footerRow->addWidget(footerPad_);
  footerPad_->setFixedWidth(view_->verticalScrollBar()->sizeHint().width());
  footerPad_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(view_);
  layout->addLayout(footerRow);
  layout->addWidget(hbar_);

  // One horizontal scroll bar under the footer moves both views.
  QScrollBar* inner = view_->horizontalScrollBar();
  connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
    hbar_->setRange(min, max);
    hbar_->setPageStep(inner->pageStep());
    hbar_->setSingleStep(inner->singleStep());
    const bool needed = max > min;
    if (hbar_->isVisibleTo(this) != needed) {
      hbar_->setVisible(needed);
      updateHeight();
    }
  });
  connect(inner, &QScrollBar::valueChanged, hbar_, &QScrollBar::setValue);
  connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
    view_->horizontalScrollBar()->setValue(v);
    footer_->horizontalScrollBar()->setValue(v);
  });

  connect(model_, &GridDataModel::footerChanged, footerModel_, &GridFooterModel::refresh);
  connect(view_, &QTableView::pressed, this, &EditGrid::cellClicked);
  connect(delegate_, &EditGridDelegate::picked, this,
          [this](int, int, const QString&, const QString& name) { emit statusText(name); });
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString("#%1 { border: 1px solid palette(mid); }").arg(objectName()));
  hbar_->hide();
  updateHeight();
}

QTableView* EditGrid::view() const { return view_; }

void EditGrid::setPickLister(PickLister lister) {
  lister_ = lister;
  delegate_->setPickLister(std::move(lister));
}

void EditGrid::setReadOnly(bool readOnly) {
  model_->setReadOnly(readOnly);
  view_->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::AllEditTriggers);
}

void EditGrid::reload() {
  model_->reload();
  updateHeight();
}

void EditGrid::addRow() {
  model_->appendRow();
  updateHeight();
}

bool EditGrid::deleteRow(int row) {
  const bool removed = model_->deleteRow(row);
  if (removed) updateHeight();
  return removed;
}

int EditGrid::preferredHeight() const {
  const int visibleData = std::max(1, grid().definition().visibleRows - 2);
  const int shown = std::min(grid().rowCount(), visibleData);
  int h = 2 + kHeadingHeight + shown * kRowHeight + kRowHeight;
  if (!hbar_->isHidden()) h += hbar_->sizeHint().height();
  return h;
}

void EditGrid::updateHeight() {
  const int visibleData = std::max(1, grid().definition().visibleRows - 2);
  footerPad_->setVisible(grid().rowCount() > visibleData);
  view_->setFixedHeight(kHeadingHeight + std::min(grid().rowCount(), visibleData) * kRowHeight);
  const int h = preferredHeight();
  if (h != height() || minimumHeight() != h) {
    setFixedHeight(h);
    emit heightChanged(h);
  }
}

// A click clears the status bar, then names the code under it.
void EditGrid::cellClicked(const QModelIndex& index) {
  emit statusText(QString());
  if (!index.isValid() || !lister_) return;
  const ColumnDefinition& col = columnOf(grid(), index.column());
  const std::string& code = grid().cell(index.row(), index.column());
  if (col.kind != CellKind::Pick || code.empty()) return;
  for (const PickEntry& e : lister_(index.row(), index.column()))
    if (e.code == code) {
      emit statusText(qs(e.name));
      return;
    }
}

}  // namespace quill
