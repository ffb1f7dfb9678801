#pragma once
// Driving a return window as an operator does: a grid's cells, typing ended
// with Enter, a pick chosen from the open list; shared by the window tests.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

#include "returns/return_form.h"
#include "support/pick_list.h"
#include "ui/edit_grid.h"

namespace quill::testing::driver {

inline QModelIndex cell(ReturnForm* form, int grid, int row, int column) {
  return form->detailGrid(grid)->model()->index(row, column);
}
inline QString shown(ReturnForm* form, int grid, int row, int column) {
  return cell(form, grid, row, column).data().toString();
}
inline QString footer(ReturnForm* form, int grid, int column) {
  return form->detailGrid(grid)->footerModel()->index(0, column).data().toString();
}

// Opens the cell's editor; types into it and ends with Enter.
inline void type(EditGrid* grid, int row, int column, const QString& text) {
  QTableView* view = grid->view();
  const QModelIndex at = grid->model()->index(row, column);
  view->setCurrentIndex(at);
  // A refused save may already have made the cell current; open its editor then.
  if (!view->indexWidget(at)) view->edit(at);
  QWidget* editor = view->indexWidget(at);
  QVERIFY2(editor, "no editor");
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    date->setDate(QDate::fromString(text, "yyyy-MM-dd"));
  } else {
    if (line) line->clear();
    if (line && text.toLatin1() != text.toUtf8())
      line->insert(text);
    else
      QTest::keyClicks(editor, text);
  }
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
}

// Opens the cell's pick list and chooses an entry as a click would.
inline void pick(EditGrid* grid, int row, int column, const QString& code) {
  QTableView* view = grid->view();
  const QModelIndex at = grid->model()->index(row, column);
  view->setCurrentIndex(at);
  // The cell may be current already, its list closed by the focus of an earlier popup.
  if (!view->indexWidget(at)) view->edit(at);
  auto* combo = qobject_cast<QComboBox*>(view->indexWidget(at));
  QVERIFY2(combo, "no pick list");
  const int index = combo->findText(code);
  QVERIFY2(index > 0, qPrintable("not offered: " + code));
  chooseFromPopup(combo, index);
}

// Fills a cell as the operator would: chooses `text` when the cell opens a
// pick list, types it otherwise.
inline void enter(EditGrid* grid, int row, int column, const QString& text) {
  QTableView* view = grid->view();
  const QModelIndex at = grid->model()->index(row, column);
  view->setCurrentIndex(at);
  if (!view->indexWidget(at)) view->edit(at);
  if (auto* combo = qobject_cast<QComboBox*>(view->indexWidget(at))) {
    const int index = combo->findText(text);
    QVERIFY2(index > 0, qPrintable("not offered: " + text));
    chooseByKeys(combo, index);
    QApplication::processEvents();
    return;
  }
  type(grid, row, column, text);
}

inline QString shown(EditGrid* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}

// The same on grid `grid` of a return window.
inline void type(ReturnForm* form, int grid, int row, int column, const QString& text) {
  type(form->detailGrid(grid), row, column, text);
}
inline void pick(ReturnForm* form, int grid, int row, int column, const QString& code) {
  pick(form->detailGrid(grid), row, column, code);
}

}  // namespace quill::testing::driver
