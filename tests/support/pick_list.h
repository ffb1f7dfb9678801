#pragma once
// Choosing in a grid's pick list as an operator does: from its open popup
// with the mouse, or with the arrow keys on the closed list and Enter.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace quill::testing {

// Opens the popup and clicks the entry at `index`.
inline void chooseFromPopup(QComboBox* combo, int index) {
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  const QModelIndex item = list->model()->index(index, 0);
  list->scrollTo(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
  QApplication::processEvents();
}

// Moves from the current entry to `index` with the arrow keys, then Enter.
inline void chooseByKeys(QComboBox* combo, int index) {
  combo->setFocus();
  while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
  while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
  QTest::keyClick(combo, Qt::Key_Return);
  QApplication::processEvents();
}

}  // namespace quill::testing
