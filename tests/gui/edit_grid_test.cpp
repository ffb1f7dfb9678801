// The editable grid: editing and recalculation through the real editors,
// Enter navigation, rows added and removed, heights, pick lists, view mode.
#include "ui/edit_grid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "base/decimal.h"
#include "engine/row_math.h"
#include "support/pick_list.h"

using namespace quill;

namespace {

std::vector<PickEntry> codes(const PickRequest&) {
  return {{"0301", "交通运输业"}, {"0302", "建筑业"}};
}
std::vector<PickEntry> reliefs(const PickRequest&) { return {{"R1", "下岗再就业"}}; }

// Code, amount, twice the amount (summed), relief code last.
GridDefinition smallDefinition(int initialRows) {
  GridDefinition g;
  g.name = "smallGrid";
  g.columns = {
      {.heading = "代码", .kind = CellKind::Pick, .footer = FooterKind::Total, .pick = codes},
      {.heading = "金额", .amount = true},
      {.heading = "两倍金额较长的标题", .width = 90, .kind = CellKind::Calc, .amount = true,
       .footer = FooterKind::Sum},
      {.heading = "依据", .kind = CellKind::Pick, .pick = reliefs},
  };
  g.initialRows = initialRows;
  g.visibleRows = 5;
  g.recalc = [](RowRef& r, const RecalcContext&) {
    if (r.isNumber(1)) setAmount(r, 2, numberAt(r, 1) * 2);
  };
  return g;
}

struct Fixture {
  explicit Fixture(int initialRows = 3)
      : def(smallDefinition(initialRows)), data(def), grid(data, {dictionaries, "SB001"}) {
    grid.resize(400, grid.preferredHeight());
    grid.show();
    (void)QTest::qWaitForWindowExposed(&grid);
  }
  QModelIndex at(int row, int column) const { return grid.model()->index(row, column); }
  QString shown(int row, int column) const { return at(row, column).data().toString(); }
  QWidget* editorAt(int row, int column) {
    grid.view()->setCurrentIndex(at(row, column));
    return grid.view()->indexWidget(at(row, column));
  }

  Dictionaries dictionaries;
  GridDefinition def;
  GridData data;
  EditGrid grid;
};

}  // namespace

class EditGridTest : public QObject {
  Q_OBJECT
 private slots:
  void modelPassesTheModelTester() {
    Fixture f;
    QAbstractItemModelTester tester(f.grid.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.grid.addRow();
    f.grid.deleteRow(0);
  }

  // Typing ends with Enter: the row is recomputed, the footer sums it, and
  // the cursor moves right.
  void typedAmountRecomputesRowAndFooter() {
    Fixture f;
    QWidget* editor = f.editorAt(0, 1);
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    QTest::keyClicks(editor, "0.125");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits after the key
    QCOMPARE(f.shown(0, 1), QString("0.13"));
    // Stored as shown, and computed from the figure shown.
    QCOMPARE(f.at(0, 1).data(Qt::EditRole).toString(), QString("0.13"));
    QCOMPARE(f.shown(0, 2), QString("0.26"));
    QCOMPARE(f.grid.view()->currentIndex(), f.at(0, 2));

    f.grid.model()->setData(f.at(1, 1), "10.005");
    const auto footer = f.grid.footerModel();
    QCOMPARE(footer->index(0, 0).data().toString(), QString("合计"));
    QCOMPARE(footer->index(0, 1).data().toString(), QString("——"));
    QCOMPARE(footer->index(0, 2).data().toString(), QString("20.28"));
    // A non-number is kept as typed and leaves the computed cell alone.
    f.grid.model()->setData(f.at(1, 1), "12a");
    QCOMPARE(f.shown(1, 1), QString("12a"));
    QCOMPARE(f.shown(1, 2), QString("20.02"));
  }

  void onlyEditableColumnsEdit() {
    Fixture f;
    QVERIFY(f.at(0, 1).flags() & Qt::ItemIsEditable);
    QVERIFY(!(f.at(0, 2).flags() & Qt::ItemIsEditable));
    QVERIFY(!f.grid.model()->setData(f.at(0, 2), "5"));
  }

  // Enter in the last cell of the last row adds a row; so does a pick there.
  void enterAndPickInLastCellAppendRows() {
    Fixture f;
    QWidget* editor = f.editorAt(2, 3);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(f.data.rowCount(), 4);
    QCOMPARE(f.grid.view()->currentIndex(), f.at(3, 0));

    auto* combo = qobject_cast<QComboBox*>(f.editorAt(3, 3));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString());
    QSignalSpy status(&f.grid, &EditGrid::statusText);
    testing::chooseFromPopup(combo, 1);
    QCOMPARE(f.data.cell(3, 3), std::string("R1"));
    QCOMPARE(f.data.rowCount(), 5);
    QVERIFY(!status.isEmpty());
    QCOMPARE(status.last().at(0).toString(), QString("下岗再就业"));
  }

  // On the closed list the arrow keys only browse; Enter chooses and moves on.
  void arrowKeysBrowseAndEnterChooses() {
    Fixture f;
    auto* combo = qobject_cast<QComboBox*>(f.editorAt(0, 0));
    QVERIFY(combo);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    QApplication::processEvents();
    QCOMPARE(f.data.cell(0, 0), std::string());
    QCOMPARE(f.grid.view()->currentIndex(), f.at(0, 0));
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(f.data.cell(0, 0), std::string("0302"));
    QCOMPARE(f.grid.view()->currentIndex(), f.at(0, 1));
  }

  // Two heading rows: a group over its columns on top, the others over both rows.
  void twoHeadingRowsWithAGroup() {
    GridDefinition def = smallDefinition(2);
    def.headingRows = 2;
    def.headingHeight = 42;
    def.headingGroups = {{1, 2, "金额（元）"}};
    GridData data(def);
    Dictionaries d;
    EditGrid grid(data, {d, "SB001"});
    grid.resize(400, grid.preferredHeight());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.view()->horizontalHeader()->height(), 42);
    QCOMPARE(grid.preferredHeight(), 2 + 42 + 2 * EditGrid::kRowHeight + EditGrid::kRowHeight);
    const QImage shot = grid.grab().toImage();
    if (const QByteArray dir = qgetenv("QUILL_SCREENSHOTS"); !dir.isEmpty())
      shot.save(QString::fromLocal8Bit(dir) + "/two_heading_rows.png");
    // The group's top cell is one cell: no divider where columns 1 and 2 meet in the top row,
    // while the bottom row has one.
    const int x = grid.view()->horizontalHeader()->sectionViewportPosition(2) + 1;  // +1: the frame
    const QColor top = shot.pixelColor(x - 1, 6), bottom = shot.pixelColor(x - 1, 36);
    QVERIFY2(top != bottom, "the group's heading should span its columns in the top row only");
  }

  void pickListStartsBlankThenCodes() {
    Fixture f;
    auto* combo = qobject_cast<QComboBox*>(f.editorAt(0, 0));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QString());
    QCOMPARE(combo->itemText(1), QString("0301"));
    QVERIFY(!combo->isEditable());
  }

  void clickOnCodeNamesItInStatus() {
    Fixture f;
    f.grid.model()->setData(f.at(0, 0), "0302");
    QSignalSpy status(&f.grid, &EditGrid::statusText);
    const QRect r = f.grid.view()->visualRect(f.at(0, 0));
    QTest::mousePress(f.grid.view()->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(status.size() >= 2);
    QCOMPARE(status.at(status.size() - 2).at(0).toString(), QString());
    QCOMPARE(status.last().at(0).toString(), QString("建筑业"));
  }

  // Grows by a row height up to the visible rows, shrinks back; the only
  // data row stays.
  void rowsGrowShrinkAndTheLastStays() {
    Fixture f(1);
    const int one = f.grid.preferredHeight();
    f.grid.addRow();
    QCOMPARE(f.grid.preferredHeight(), one + EditGrid::kRowHeight);
    f.grid.addRow();
    f.grid.addRow();  // beyond three data rows the grid scrolls
    QCOMPARE(f.grid.preferredHeight(), one + 2 * EditGrid::kRowHeight);

    f.grid.model()->setData(f.at(3, 1), "5");
    QTest::keyClick(f.editorAt(0, 1), Qt::Key_Escape);
    QTest::keyClick(f.grid.view(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.data.rowCount(), 3);
    QCOMPARE(f.grid.footerModel()->index(0, 2).data().toString(), QString("10.00"));
    f.grid.deleteRow(0);
    f.grid.deleteRow(0);
    QCOMPARE(f.data.rowCount(), 1);
    QCOMPARE(f.grid.preferredHeight(), one);
    QVERIFY(!f.grid.deleteRow(0));
    QCOMPARE(f.data.rowCount(), 1);
    QCOMPARE(f.grid.footerModel()->index(0, 2).data().toString(), QString("10.00"));
  }

  void dateColumnsEditWithADateEditor() {
    Fixture f;
    f.def.columns[1].date = true;  // the amount column becomes a date for this case
    auto* editor = qobject_cast<QDateEdit*>(f.editorAt(0, 1));
    QVERIFY(editor);
    editor->setDate(QDate(2026, 2, 28));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(f.data.cell(0, 1), std::string("2026-02-28"));
  }

  void viewModeEditsAndAddsNothing() {
    Fixture f;
    f.grid.setReadOnly(true);
    QVERIFY(!(f.at(0, 1).flags() & Qt::ItemIsEditable));
    f.grid.view()->setCurrentIndex(f.at(2, 3));
    QTest::keyClick(f.grid.view(), Qt::Key_Return);
    QTest::keyClick(f.grid.view(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.data.rowCount(), 3);
  }
};

QTEST_MAIN(EditGridTest)
#include "edit_grid_test.moc"
