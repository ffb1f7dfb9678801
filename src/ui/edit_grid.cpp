#include "ui/edit_grid.h"

#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "base/decimal.h"
#include "engine/carry.h"
#include "ui/column_fit.h"
#include "ui/qt_dates.h"

namespace quill {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Editing starts with the first key or click. A click on the current cell is
// the view's own (EditGridView::mouseReleaseEvent), never Qt's delayed
// SelectedClicked edit, which drops the keys typed right after the click.
constexpr QAbstractItemView::EditTriggers kEditTriggers =
    QAbstractItemView::EditTriggers(QAbstractItemView::AllEditTriggers) &
    ~QAbstractItemView::EditTriggers(QAbstractItemView::SelectedClicked);

const ColumnDefinition& columnOf(const GridData& grid, int column) {
  return grid.definition().columns.at(static_cast<size_t>(column));
}

}  // namespace

// ---- Data rows ----------------------------------------------------------------

GridDataModel::GridDataModel(GridData& grid, RecalcContext context, QObject* parent)
    : QAbstractTableModel(parent),
      grid_(&grid),
      def_(grid.definition()),
      watch_(grid.watch([this] { detach(); })),
      context_(std::move(context)) {}

GridDataModel::~GridDataModel() {
  if (grid_) grid_->unwatch(watch_);
}

// The cells are being freed (the GridData's destructor calls this): from now
// on nothing reads them. Views learn of it with a reset once control is back
// in the event loop; whatever asks before then gets no row.
void GridDataModel::detach() {
  grid_ = nullptr;
  QMetaObject::invokeMethod(
      this, [this] {
        beginResetModel();
        endResetModel();
      },
      Qt::QueuedConnection);
}

void GridDataModel::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridDataModel::appendRow() {
  if (!grid_) return;
  const int row = grid_->rowCount();
  beginInsertRows({}, row, row);
  grid_->appendRow();
  endInsertRows();
}

bool GridDataModel::deleteRow(int row) {
  if (!grid_ || grid_->rowCount() <= 1 || row < 0 || row >= grid_->rowCount()) return false;
  beginRemoveRows({}, row, row);
  grid_->deleteRow(row);
  endRemoveRows();
  emit footerChanged();
  emit edited();
  return true;
}

void GridDataModel::reload() {
  beginResetModel();
  endResetModel();
  emit footerChanged();
}

int GridDataModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !grid_ ? 0 : grid_->rowCount();
}

int GridDataModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(def_.columns.size());
}

QVariant GridDataModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !grid_ || index.row() >= grid_->rowCount()) return {};
  const GridData& grid = *grid_;
  const std::string& text = grid.cell(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      // Amounts show two decimals; a rate shows the percent as looked up.
      if (grid.amountCell(index.row(), index.column()) && isNumber(text))
        return qs(fixedText(parseNumber(text), 2));
      return qs(text);
    case Qt::EditRole:
      return qs(text);
    case Qt::BackgroundRole:
      // A carried code the dictionaries no longer hold stands out until changed.
      if (grid.stale(index.row(), index.column())) return QColor(255, 210, 210);
      return {};
    case Qt::ToolTipRole:
      if (grid.stale(index.row(), index.column())) return qs(kStaleCodeText);
      // A grid without shown headings names the column under the mouse.
      if (def_.headingHeight == 0) return qs(columnOf(grid, index.column()).heading);
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(grid.centred(index.row(), index.column())
                                     ? Qt::Alignment(Qt::AlignCenter)
                                     : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

QVariant GridDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return qs(def_.columns.at(static_cast<size_t>(section)).heading);
  return {};
}

Qt::ItemFlags GridDataModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || !grid_ || index.row() >= grid_->rowCount()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!readOnly_ && grid_->editable(index.row(), index.column())) f |= Qt::ItemIsEditable;
  return f;
}

// The end of an edit: store the text (an amount as it is shown, see
// GridData::entryText), recompute the row in the form's order.
bool GridDataModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
    return false;
  std::string text = value.toString().toStdString();
  const int limit = def_.maxCellLength;
  if (limit > 0 && value.toString().size() > limit)
    text = value.toString().left(limit).toStdString();
  const bool changed = text != grid_->cell(index.row(), index.column());
  grid_->edit(index.row(), index.column(), std::move(text), context_);
  // A sheet's recalculation reaches other lines; a free-row grid's stays in its row.
  const bool sheet = def_.isSheet();
  emit dataChanged(this->index(sheet ? 0 : index.row(), 0),
                   this->index(sheet ? rowCount() - 1 : index.row(), columnCount() - 1));
  emit footerChanged();
  if (changed) emit edited();
  return true;
}

// ---- Footer -------------------------------------------------------------------

GridFooterModel::GridFooterModel(const GridData& grid, QObject* parent)
    : QAbstractTableModel(parent),
      grid_(&grid),
      def_(grid.definition()),
      watch_(grid.watch([this] { grid_ = nullptr; })) {}

GridFooterModel::~GridFooterModel() {
  if (grid_) grid_->unwatch(watch_);
}

void GridFooterModel::refresh() { emit dataChanged(index(0, 0), index(0, columnCount() - 1)); }

int GridFooterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

int GridFooterModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(def_.columns.size());
}

QVariant GridFooterModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const size_t c = static_cast<size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
      return grid_ && c < grid_->footer().size() ? qs(grid_->footer()[c]) : QString();
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(def_.columns.at(c).footerCentred
                                     ? Qt::Alignment(Qt::AlignCenter)
                                     : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

// ---- Editors ------------------------------------------------------------------

namespace {

// A choose-only list that knows whether its popup was open: an entry chosen
// from the popup ends the edit at once, while the arrow keys on the closed
// list only browse it and Enter then ends the edit.
class PickCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  bool takeChosenFromPopup() {
    const bool chosen = popupShown_;
    popupShown_ = false;
    return chosen;
  }
  void showPopup() override {
    popupShown_ = true;
    QComboBox::showPopup();
  }

 private:
  bool popupShown_ = false;
};

}  // namespace

EditGridDelegate::EditGridDelegate(GridDataModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QWidget* EditGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  if (!model_.attached()) return nullptr;
  GridData& grid = model_.grid();
  if (grid.pickSource(index.row(), index.column())) {
    // A list that needs another cell of the row first sends the operator there.
    const int missing = grid.missingDependency(index.row(), index.column());
    if (missing >= 0) {
      emit needsCell(index.row(), missing, qs(columnOf(grid, index.column()).dependsText));
      return nullptr;
    }
    auto* combo = new PickCombo(parent);
    combo->setEditable(false);
    combo->setObjectName("pickList");
    // Choosing an entry from the open list ends the edit at once.
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
      if (!combo->takeChosenFromPopup()) return;
      auto* self = const_cast<EditGridDelegate*>(this);
      self->ending_ = Ending::Pick;
      emit self->commitData(combo);
      emit self->closeEditor(combo, QAbstractItemDelegate::SubmitModelCache);
    });
    return combo;
  }
  if (grid.dateCell(index.row(), index.column())) {
    auto* edit = new QDateEdit(parent);
    edit->setDisplayFormat("yyyy-MM-dd");
    edit->setCalendarPopup(true);
    return edit;
  }
  auto* editor = QStyledItemDelegate::createEditor(parent, option, index);
  const int limit = grid.definition().maxCellLength;
  if (auto* line = qobject_cast<QLineEdit*>(editor); line && limit > 0) line->setMaxLength(limit);
  if (auto* line = qobject_cast<QLineEdit*>(editor))
    if (const std::string& mask = columnOf(grid, index.column()).inputMask; !mask.empty())
      line->setInputMask(qs(mask));
  return editor;
}

// A pick list is filled when it opens: a blank first entry, then the codes.
// A code the cell holds that the list no longer offers (a dependent cell
// whose row's parent code changed) is shown as it is, right after the blank
// entry, so that only the operator's own choice ever changes it: the row's
// rule refuses the mismatch when the form is saved.
void EditGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (!model_.attached()) return;
  const QString current = index.data(Qt::EditRole).toString();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    combo->clear();
    combo->addItem(QString(), QString());
    for (const PickEntry& e :
         model_.grid().pickEntries(index.row(), index.column(), model_.context()))
      combo->addItem(qs(e.code), qs(e.name));
    int at = combo->findText(current);
    if (at < 0 && !current.isEmpty()) {
      combo->insertItem(1, current, QString());
      combo->setItemData(1, QString("不在本行的可选代码中"), Qt::ToolTipRole);
      at = 1;
    }
    // A blank cell's list opens on the column's initial entry, if it has one.
    if (current.isEmpty() && !model_.definition().isSheet())
      if (const std::string& initial = columnOf(model_.grid(), index.column()).pickInitial;
          !initial.empty())
        at = combo->findText(qs(initial));
    combo->setCurrentIndex(at < 0 ? 0 : at);
    return;
  }
  if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    const QDate d = QDate::fromString(current, "yyyy-MM-dd");
    if (d.isValid()) {
      date->setDate(d);
    } else {
      static const SystemClock system;
      const Clock* clock = model_.context().clock;
      date->setDate(toQDate((clock ? *clock : static_cast<const Clock&>(system)).today()));
    }
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void EditGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  // Cells already freed (the form going away) take nothing.
  if (!model_.attached() || model != &model_) return;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // A list only passed through keeps its blank cell, even when it opened
    // on the column's initial entry.
    if (ending_ == Ending::None && index.data(Qt::EditRole).toString().isEmpty() &&
        !model_.definition().isSheet() &&
        combo->currentText() == qs(columnOf(model_.grid(), index.column()).pickInitial))
      return;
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
    // Enter in a pick list chooses its entry, like a choice from the open list.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
      ending_ = qobject_cast<QComboBox*>(object) ? Ending::Pick : Ending::Enter;
  }
  if (event->type() == QEvent::MouseButtonDblClick) emit editorDoubleClicked();
  return QStyledItemDelegate::eventFilter(object, event);
}

EditGridDelegate::Ending EditGridDelegate::takeEnding() {
  const Ending e = ending_;
  ending_ = Ending::None;
  return e;
}

// ---- Headings -----------------------------------------------------------------

// Headings of one or two rows: a group heading spans its columns, in the top
// row of two or over the whole height of one; word-wrapped, centred.
class GroupedHeader : public QHeaderView {
 public:
  GroupedHeader(const GridDefinition& def, QWidget* parent)
      : QHeaderView(Qt::Horizontal, parent), def_(def) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    const HeadingGroup* group = nullptr;
    for (const HeadingGroup& g : def_.headingGroups)
      if (logical >= g.column && logical < g.column + g.span) group = &g;
    const QString heading = qs(columnOf(logical));
    if (!group) {
      cell(painter, QRect(rect.x(), 0, rect.width(), height()), heading);
      return;
    }
    int x = sectionViewportPosition(group->column), width = 0;
    for (int c = group->column; c < group->column + group->span; ++c)
      if (!isSectionHidden(c)) width += sectionSize(c);
    const bool split = def_.headingRows == 2 && !group->bothRows;
    const int top = split ? height() / 2 : height();
    painter->save();
    painter->setClipRect(rect);
    cell(painter, QRect(x, 0, width, top), qs(group->text));
    painter->restore();
    if (split) cell(painter, QRect(rect.x(), top, rect.width(), height() - top), heading);
  }

 private:
  std::string columnOf(int logical) const {
    return logical >= 0 && logical < static_cast<int>(def_.columns.size())
               ? def_.columns[static_cast<size_t>(logical)].heading
               : std::string();
  }
  void cell(QPainter* painter, const QRect& r, const QString& text) const {
    painter->fillRect(r, palette().button());
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, text);
  }
  const GridDefinition& def_;
};

// ---- The view -----------------------------------------------------------------

class EditGridView : public QTableView {
 public:
  EditGridView(EditGrid* grid, QWidget* parent) : QTableView(parent), grid_(grid) {}

  // Enter (or a pick) moves on: in a sheet to its jump or the next cell the
  // operator may edit; in a free-row grid to the next shown cell, and in the
  // appending column of the last row to a new row.
  void advance(bool byPick) {
    const QModelIndex at = currentIndex();
    if (!at.isValid() || !grid_->model()->attached()) return;
    const GridDefinition& def = grid_->grid().definition();
    if (def.isSheet()) {
      moveInSheet(at, def);
      return;
    }
    const int columns = model()->columnCount();
    int row = at.row(), column = at.column();
    int append = byPick ? def.pickAppendColumn : def.enterAppendColumn;
    if (append < 0) append = lastShownColumn();
    const bool lastRow = row + 1 >= model()->rowCount();
    if (lastRow && column == def.uniqueColumn && !grid_->model()->readOnly()) {
      // The same key in another row: a row holding only the key is dropped
      // and the other row becomes current; a fuller row stays.
      const GridData::Duplicate dup = grid_->grid().duplicateOf(row);
      if (dup.otherRow >= 0) {
        if (dup.onlyKey && grid_->deleteRow(row)) {
          setCurrentIndex(model()->index(dup.otherRow > row ? dup.otherRow - 1 : dup.otherRow,
                                         column));
        } else {
          emit grid_->duplicateKept(row, dup.otherRow);
        }
        return;
      }
    }
    if (lastRow && column == append) {
      if (grid_->model()->readOnly()) return;
      grid_->addRow();
      setCurrentIndex(model()->index(row + 1, firstShownColumn()));
      return;
    }
    do {
      ++column;
    } while (column < columns && isColumnHidden(column));
    if (column >= columns) {
      if (lastRow) return;
      column = firstShownColumn();
      ++row;
    }
    setCurrentIndex(model()->index(row, column));
  }

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    // Only an edit ended by Enter (or a pick) moves on; the view also ends
    // edits with this hint when the current cell changes.
    const EditGridDelegate::Ending ending = grid_->delegate_->takeEnding();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::SubmitModelCache && ending != EditGridDelegate::Ending::None)
      advance(ending == EditGridDelegate::Ending::Pick);
  }

  // A click on the current cell starts its edit at once. Qt would wait out
  // the double-click interval first (its SelectedClicked trigger), and every
  // key typed meanwhile would be lost; a double click still reaches the open
  // editor, which reports it.
  void mousePressEvent(QMouseEvent* event) override {
    const QModelIndex at = indexAt(event->position().toPoint());
    clickOnCurrent_ = event->button() == Qt::LeftButton && at.isValid() && at == currentIndex() &&
                      state() != EditingState;
    QTableView::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    const bool start = clickOnCurrent_ && event->button() == Qt::LeftButton && at.isValid() &&
                       at == currentIndex() && state() != EditingState &&
                       editTriggers() != EditTriggers(NoEditTriggers) && !indexWidget(at);
    clickOnCurrent_ = false;
    if (start) edit(at);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
      advance(false);
      return;
    }
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
      if (currentIndex().isValid() && !grid_->model()->readOnly())
        grid_->deleteRow(currentIndex().row());
      return;
    }
    QTableView::keyPressEvent(event);
  }

 public:
  // Closes an open editor without committing it.
  void dropEditor() {
    const QModelIndex at = currentIndex();
    if (QWidget* editor = at.isValid() ? indexWidget(at) : nullptr)
      QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  }

 private:
  int firstShownColumn() const {
    int c = 0;
    while (c < model()->columnCount() && isColumnHidden(c)) ++c;
    return c;
  }
  int lastShownColumn() const {
    int c = model()->columnCount() - 1;
    while (c > 0 && isColumnHidden(c)) --c;
    return c;
  }
  void moveInSheet(const QModelIndex& at, const GridDefinition& def) {
    for (const CellJump& j : def.enterJumps)
      if (j.row == at.row() && j.column == at.column()) {
        setCurrentIndex(model()->index(j.toRow, j.toColumn));
        return;
      }
    const GridData& data = grid_->grid();
    const int rows = model()->rowCount(), columns = model()->columnCount();
    int cell = at.row() * columns + at.column();
    for (int step = 1; step <= rows * columns; ++step) {
      const int next = (cell + step) % (rows * columns);
      if (data.editable(next / columns, next % columns)) {
        setCurrentIndex(model()->index(next / columns, next % columns));
        return;
      }
    }
  }

  EditGrid* grid_;
  bool clickOnCurrent_ = false;
};

// ---- The grid -----------------------------------------------------------------

EditGrid::EditGrid(GridData& grid, RecalcContext context, QWidget* parent)
    : QWidget(parent),
      model_(new GridDataModel(grid, std::move(context), this)),
      footerModel_(new GridFooterModel(grid, this)),
      delegate_(new EditGridDelegate(*model_, this)),
      view_(new EditGridView(this, this)),
      footer_(new QTableView(this)),
      footerPad_(new QWidget(this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)) {
  setObjectName(QString::fromStdString(grid.definition().name));
  view_->setObjectName(objectName() + "View");
  footer_->setObjectName(objectName() + "Footer");

  const GridDefinition& def = grid.definition();
  view_->setHorizontalHeader(new GroupedHeader(def, view_));
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  view_->setFrameShape(QFrame::NoFrame);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  view_->horizontalHeader()->setFixedHeight(def.headingHeight);
  if (def.headingHeight == 0) view_->horizontalHeader()->hide();
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter |
                                                 Qt::Alignment(Qt::TextWordWrap));
  view_->horizontalHeader()->setHighlightSections(false);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  view_->setEditTriggers(kEditTriggers);
  view_->setWordWrap(def.wordWrap);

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
  // The footer's ground is the button colour (as headings are), set by palette:
  // a style sheet per grid costs more than the rest of the grid to build.
  QPalette footerColours = footer_->palette();
  for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
    footerColours.setBrush(role, footerColours.button());
  footer_->setPalette(footerColours);
  footer_->setVisible(def.hasFooter());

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
  // Every move of the current cell (Enter, Tab, arrows, a cell a rule sends
  // the operator to) brings it into view, here and in any scroll area around.
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            revealCell(current);
            // Again once heights and layouts changed by the move have settled.
            QTimer::singleShot(0, this, [this, at = QPersistentModelIndex(current)] {
              if (at.isValid() && at == view_->currentIndex()) revealCell(at);
            });
          });
  connect(view_, &QTableView::pressed, this, &EditGrid::cellClicked);
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit cellDoubleClicked(index.row(), index.column());
  });
  connect(delegate_, &EditGridDelegate::editorDoubleClicked, this, [this] {
    const QModelIndex at = view_->currentIndex();
    if (at.isValid()) emit cellDoubleClicked(at.row(), at.column());
  });
  connect(delegate_, &EditGridDelegate::picked, this,
          [this](int, int, const QString&, const QString& name) { emit statusText(name); });
  // Sent after the editor request has ended, so the view can take the move.
  connect(delegate_, &EditGridDelegate::needsCell, this,
          [this](int row, int column, const QString& text) {
            QTimer::singleShot(0, this, [this, row, column, text] {
              emit hint(text);
              view_->setCurrentIndex(model_->index(row, column));
            });
          }, Qt::DirectConnection);
  hbar_->hide();
  applySpans();
  updateHeight();
  fitColumns();
  // An entry longer than its column widens it at once.
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            for (int r = from.row(); r <= to.row(); ++r)
              for (int c = from.column(); c <= to.column(); ++c)
                if (!view_->isColumnHidden(c) && view_->columnSpan(r, c) == 1 &&
                    cellNeed(view_, model_->index(r, c)) > view_->columnWidth(c)) {
                  fitColumns();
                  return;
                }
          });
}

EditGrid::~EditGrid() {
  // The view goes first, while the models and the delegate it uses still
  // exist, and its open editor goes without committing.
  view_->dropEditor();
  delete view_;
}

QTableView* EditGrid::view() const { return view_; }

QModelIndex EditGrid::firstEditableCell() const {
  if (model_->readOnly() || !model_->attached()) return {};
  for (int r = 0; r < model_->rowCount(); ++r)
    for (int c = 0; c < model_->columnCount(); ++c)
      if (!view_->isColumnHidden(c) && (model_->flags(model_->index(r, c)) & Qt::ItemIsEditable))
        return model_->index(r, c);
  return {};
}

void EditGrid::focusFirstCell() {
  const QModelIndex first = firstEditableCell();
  if (!first.isValid()) return;
  view_->setFocus(Qt::OtherFocusReason);
  view_->setCurrentIndex(first);
}

// The first editable grid of a window takes the focus when the window is
// first shown: the new form opens with its first editable cell current and
// its editor open (a pick list closed, never popped open).
void EditGrid::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // After the window's own showing and focusing are done.
  QTimer::singleShot(0, this, [this] {
    static const char* const kTaken = "quillFirstCellTaken";
    QWidget* top = window();
    if (top->property(kTaken).toBool() || !isVisible() || !firstEditableCell().isValid()) return;
    top->setProperty(kTaken, true);
    focusFirstCell();
  });
}

void EditGrid::revealCell(const QModelIndex& index) {
  if (!index.isValid() || !view_->isVisible()) return;
  view_->scrollTo(index);
  const QRect cell = view_->visualRect(index);
  if (!cell.isValid()) return;
  QWidget* viewport = view_->viewport();
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(view_)) continue;
    const QPoint centre = viewport->mapTo(area->widget(), cell.center());
    area->ensureVisible(centre.x(), centre.y(), cell.width() / 2 + 2, cell.height() / 2 + 2);
  }
}

// A one-pixel frame in the palette's mid colour, inside the layout's margin.
void EditGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void EditGrid::setReadOnly(bool readOnly) {
  model_->setReadOnly(readOnly);
  view_->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : kEditTriggers);
}

void EditGrid::reload() {
  model_->reload();
  applySpans();
  updateHeight();
  fitColumns();
}

// A sheet's merged cells and taller lines; set again after every reset.
void EditGrid::applySpans() {
  const GridDefinition& def = model_->definition();
  if (!def.isSheet()) return;
  view_->clearSpans();
  for (size_t r = 0; r < def.lines.size(); ++r) {
    const LineDefinition& line = def.lines[r];
    for (const auto& [column, span] : line.spans)
      view_->setSpan(static_cast<int>(r), column, 1, span);
    for (const LineArea& area : line.areas)
      view_->setSpan(static_cast<int>(r), area.column, area.rows, area.columns);
    view_->setRowHeight(static_cast<int>(r), line.height * kRowHeight);
  }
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

// The height of the data rows shown: a sheet shows every line; a free-row
// grid shows its rows up to the visible count (heading and footer included)
// and scrolls beyond.
static int rowsHeight(const GridData& grid) {
  const GridDefinition& def = grid.definition();
  if (def.isSheet()) {
    int h = 0;
    for (const LineDefinition& line : def.lines) h += line.height * EditGrid::kRowHeight;
    return def.sheetHeight > 0 ? std::min(h, def.sheetHeight) : h;
  }
  const int visibleData = std::max(1, def.visibleRows - 2);
  return std::min(grid.rowCount(), visibleData) * EditGrid::kRowHeight;
}

int EditGrid::preferredHeight() const {
  if (!model_->attached()) return height();
  const GridDefinition& def = model_->definition();
  int h = 2 + def.headingHeight + rowsHeight(grid()) + (def.hasFooter() ? kRowHeight : 0);
  if (!hbar_->isHidden()) h += hbar_->sizeHint().height();
  return h;
}

void EditGrid::updateHeight() {
  if (!model_->attached()) return;
  const GridDefinition& def = model_->definition();
  const int visibleData = std::max(1, def.visibleRows - 2);
  footerPad_->setVisible(def.isSheet() ? def.sheetHeight > 0
                                        : grid().rowCount() > visibleData);
  view_->setFixedHeight(def.headingHeight + rowsHeight(grid()));
  const int h = preferredHeight();
  if (h != height() || minimumHeight() != h) {
    setFixedHeight(h);
    emit heightChanged(h);
  }
}

// A click clears the status bar, then names the code under it.
void EditGrid::cellClicked(const QModelIndex& index) {
  emit statusText(QString());
  if (!index.isValid() || !model_->attached()) return;
  if (grid().stale(index.row(), index.column())) {
    emit statusText(qs(kStaleCodeText));
    return;
  }
  const std::string& code = grid().cell(index.row(), index.column());
  if (!grid().pickSource(index.row(), index.column()) || code.empty()) return;
  for (const PickEntry& e : grid().pickEntries(index.row(), index.column(), model_->context()))
    if (e.code == code) {
      emit statusText(qs(e.name));
      return;
    }
}

void EditGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitColumns();
}

void EditGrid::fitColumns() {
  const auto& columns = grid().definition().columns;
  std::vector<int> given, floor;
  int total = 0;
  for (const ColumnDefinition& c : columns) total += c.hidden ? 0 : c.width;
  // A grid wider than its columns (a window made larger) shares the extra
  // width out over them.
  // (The footer's pad stands under the vertical scroll bar whenever the rows scroll.)
  const int room = width() - 2 - (footerPad_->isHidden()
                                      ? 0
                                      : view_->verticalScrollBar()->sizeHint().width());
  const double scale = total > 0 && room > total ? static_cast<double>(room) / total : 1.0;
  const GridDefinition& def = grid().definition();
  const QHeaderView* header = view_->horizontalHeader();
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnDefinition& c = columns[i];
    given.push_back(c.hidden ? 0 : static_cast<int>(c.width * scale));
    // A row number column holds up to 99,999 rows from the start.
    int least = c.kind == CellKind::Number
                    ? view_->fontMetrics().horizontalAdvance(QStringLiteral("99999")) +
                          cellMargins(view_)
                    : 0;
    // Its heading, word-wrapped, within its part of the heading row(s).
    if (!header->isHidden()) {
      bool split = false;
      for (const HeadingGroup& g : def.headingGroups)
        if (static_cast<int>(i) >= g.column && static_cast<int>(i) < g.column + g.span)
          split = def.headingRows == 2 && !g.bothRows;
      const int height = split ? def.headingHeight - def.headingHeight / 2 : def.headingHeight;
      least = std::max(least, wrappedWidth(header->fontMetrics(), qs(c.heading), height - 2) + 4);
    }
    floor.push_back(least);
  }
  fitViewColumns(view_, given, {footer_}, floor);
}

}  // namespace quill
