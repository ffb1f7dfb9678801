/*
 * Base window of a stored-material form: it holds the hidden ID and NAME edits, builds the shared
 * save/cancel buttons and status bar, and guards closing. On first show it connects every grid's
 * edit signal to a changed flag and snapshots the form's own field values. entriesChanged is true
 * when that flag is set or a snapshot value differs, and reject sends every close through that
 * check and the operator's save question.
 */
#include "ui/stored_dialog.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/operator.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"

namespace quill {

StoredDialog::StoredDialog(Operator& op, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      op_(op),
      id_(new QLineEdit(this)),
      name_(new QLineEdit(this)) {
  // The dialog deletes itself once closed, so its pointer is not used after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  id_->setObjectName("ID");
  // The identity edits are never shown, and fieldValues skips them, so setting the id or file name
  // never counts as an edit.
  id_->setEnabled(false);
  id_->setReadOnly(true);
  id_->hide();
  name_->setObjectName("NAME");
  name_->hide();
}

void StoredDialog::setMaterialId(const std::string& id) { id_->setText(QString::fromStdString(id)); }
void StoredDialog::setFileName(const std::string& fileName) {
  name_->setText(QString::fromStdString(fileName));
}
std::pair<QPushButton*, QPushButton*> StoredDialog::makeSaveCancel(const QSize& size) {
  auto* save = new QPushButton("保存", this);
  auto* cancel = new QPushButton("取消", this);
  save->setObjectName("Button1");
  cancel->setObjectName("CancelButton");
  for (QPushButton* button : {save, cancel}) {
    button->setFixedSize(size);
    // With autoDefault off, neither button becomes the default when it takes focus, so Enter in a
    // field presses neither.
    button->setAutoDefault(false);
  }
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  // close on the visible dialog reaches reject, and with it the unsaved-changes question.
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  return {save, cancel};
}

QLabel* StoredDialog::makeStatusBar() {
  auto* status = new QLabel(this);
  status->setObjectName("StatusBar1");
  status->setAutoFillBackground(true);
  status->setFixedHeight(20);
  QPalette palette = status->palette();
  // The window role is painted because of autoFillBackground; text takes the link colour.
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
  status->setPalette(palette);
  return status;
}

std::string StoredDialog::materialId() const { return id_->text().toStdString(); }
std::string StoredDialog::fileName() const { return name_->text().toStdString(); }

// ---- Changed entries ----------------------------------------------------------

// The values of the form's own fields, each with its widget. The grids are
// left out (they report their edits), and so are their editors, which come
// and go.
StoredDialog::FieldValues StoredDialog::fieldValues() const {
  FieldValues out;
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w == id_ || w == name_) continue;
    bool inGrid = false;
    // A widget inside an EditGrid at any depth is skipped; grids report edits through their
    // model's signal instead.
    for (QWidget* p = w; p && p != this && !inGrid; p = p->parentWidget())
      inGrid = qobject_cast<EditGrid*>(p) != nullptr;
    if (inGrid) continue;
    QString value;
    if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
      value = date->dateTime().toString(Qt::ISODate);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      value = combo->currentText();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // The text part of a picker or a list is read through its owner.
      if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
          qobject_cast<QComboBox*>(w->parentWidget()))
        continue;
      value = edit->text();
    } else if (auto* block = qobject_cast<CellBlock*>(w)) {
      const CellBlockModel* m = block->block();
      for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
          value += QString::fromStdString(m->text(r, c)) + QChar(0x1F);
    } else {
      continue;
    }
    out.emplace_back(w, std::move(value));
  }
  return out;
}

void StoredDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show connects and snapshots, so a reshow neither duplicates the connections nor
  // resets the comparison.
  if (watching_) return;
  watching_ = true;
  for (EditGrid* grid : findChildren<EditGrid*>())
    connect(grid->model(), &GridDataModel::edited, this, &StoredDialog::markChanged);
  shown_ = fieldValues();
}

void StoredDialog::markChanged() { changed_ = true; }

void StoredDialog::markUnchanged() {
  changed_ = false;
  // Before the first show there is no snapshot to refresh; showEvent takes it.
  if (watching_) shown_ = fieldValues();
}

bool StoredDialog::entriesChanged() const {
  if (changed_) return true;
  QHash<const QWidget*, QString> now;
  for (const auto& [widget, value] : fieldValues()) now.insert(widget.data(), value);
  for (const auto& [widget, value] : shown_) {
    // A widget destroyed since the snapshot, or not reported now, is ignored; widgets added after
    // show are never compared.
    const auto at = widget ? now.constFind(widget.data()) : now.constEnd();
    if (at != now.constEnd() && *at != value) return true;
  }
  return false;
}

void StoredDialog::reject() {
  // A hidden dialog closes without asking.
  if (!isVisible()) {
    QDialog::reject();
    return;
  }
  // A cell still being edited counts as typed: the focus back on its grid
  // ends the edit and commits it.
  QWidget* focus = focusWidget();
  // Starts above the focus widget and stops at the dialog; only the nearest enclosing item view
  // gets focus.
  for (QWidget* w = focus ? focus->parentWidget() : nullptr; w && w != this; w = w->parentWidget())
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      view->setFocus();
      break;
    }
  if (!entriesChanged()) {
    QDialog::reject();
    return;
  }
  switch (op_.askSave("内容已修改，是否保存？", kCaptionSystem)) {
    case SaveAnswer::Save:
      // A successful save marks the entries unchanged and closes the form;
      // from within a close event that close cannot happen, so close here.
      save();
      // Entries still changed mean save did not mark them unchanged, so the window stays open with
      // the edits; a save that already hid it is not closed twice.
      if (!entriesChanged() && isVisible()) QDialog::reject();
      return;
    case SaveAnswer::Discard:
      QDialog::reject();
      return;
    case SaveAnswer::Cancel:
      return;
  }
}

}  // namespace quill
