// The stamp tax, surcharge and prepayment returns in their windows, driven as
// an operator would: pick lists opened and chosen, amounts typed and ended
// with Enter, the hint of a list that needs another cell, save, reopen, view.
#include "returns/return_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "returns/prepayment.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"
#include "support/return_form_driver.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"

using namespace quill;

namespace {

// Each test builds its own Fixture. Forms come from createStoredForm by type code, and every
// message a form shows the operator is recorded on op, which the tests read through op.last().
struct Fixture : testing::SampleWindowWorld {
  ReturnForm* open(const char* typeCode) {
    StoredForm* stored = createStoredForm(typeCode, context);
    auto* form = dynamic_cast<ReturnForm*>(stored);
    form->setMaterialId("{0B0F6E8C-4D2A-4C55-9E10-3A6A2B7C1D02}");
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
  // The stored return of a type, reopened in a new form.
  ReturnForm* reopen(const char* typeCode, bool viewing) {
    // The sample user must have exactly one stored entry of the type. With none or several, reopen
    // returns nullptr, so the caller's QVERIFY fails rather than one being picked.
    const InfoList saved = searchIndex(testing::kSampleUser, "01", "", "", typeCode, "");
    if (saved.size() != 1) return nullptr;
    auto content = readMaterial(saved[0].FileName, testing::kSampleUser, "01", typeCode);
    auto* form = dynamic_cast<ReturnForm*>(createStoredForm(typeCode, context));
    // The reopened form gets the stored file name and the saved content. With viewing set, it is
    // switched to view mode before it is shown.
    form->setFileName(saved[0].FileName);
    form->initContent(*content);
    if (viewing) form->setViewMode();
    form->show();
    return form;
  }
};

// The first grid of a form, through the shared window driver.
QModelIndex cell(ReturnForm* form, int row, int column) { return testing::driver::cell(form, 0, row, column); }
QString shown(ReturnForm* form, int row, int column) { return testing::driver::shown(form, 0, row, column); }
QString footer(ReturnForm* form, int column) { return testing::driver::footer(form, 0, column); }
// type enters text into a cell and pick chooses a code from the cell's pick list, both on grid 0
// through the shared driver, so formulas and hints run as they do for an operator.
void type(ReturnForm* form, int row, int column, const QString& text) {
  testing::driver::type(form, 0, row, column, text);
}
void pick(ReturnForm* form, int row, int column, const QString& code) {
  testing::driver::pick(form, 0, row, column, code);
}

// Screenshots are written, as name.png, only when QUILL_SCREENSHOTS names a directory. With it
// unset the call does nothing, so the tests behave the same either way.
void shoot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Nothing may be cut off at the bottom of the window.
void fitsTheWindow(ReturnForm* form) {
  // QRect::bottom() is top plus height minus one, so this passes only when the grid's last pixel
  // row lies inside the form.
  QVERIFY2(form->declarationGrid()->geometry().bottom() < form->height(), "declaration block clipped");
  QVERIFY(form->height() <= ReturnForm::kMaxHeight);
}

}  // namespace

class ReturnFormsTest : public QObject {
  Q_OBJECT
 private slots:
  // The stamp tax return opens with 9 rows, its payable column hidden and its date picker locked.
  // An amount of 20000 at the shown rate 0.03 gives 6.00 both in the row and in the footer.
  void stampTaxCopiesPicksSavesAndReopens() {
    using namespace stamp_tax;
    Fixture f;
    QPointer<ReturnForm> form = f.open("SB004");
    QVERIFY(qobject_cast<Tyinhuatax*>(form.data()));
    QCOMPARE(form->windowTitle(), QString("印花税纳税申报表"));
    QVERIFY(form->findChild<QPushButton*>("Button2"));
    QVERIFY(form->findChild<QPushButton*>("Button3"));
    QVERIFY(!form->findChild<QDateEdit*>("DateTimePicker1")->isEnabled());
    QVERIFY(form->detailGrid(0)->view()->isColumnHidden(kPayable));
    QCOMPARE(form->detailGrid(0)->grid().rowCount(), 9);
    fitsTheWindow(form);

    // Picked item and category codes are copied into the exempt columns, and the copied cell stays
    // read-only.
    pick(form, 0, kItem, "1201");
    QCOMPARE(shown(form, 0, kExemptItem), QString("1201"));
    pick(form, 0, kCategory, "120101");
    QCOMPARE(shown(form, 0, kExemptCategory), QString("120101"));
    QVERIFY(!(cell(form, 0, kExemptItem).flags() & Qt::ItemIsEditable));
    type(form, 0, kAmount, "20000");
    QCOMPARE(shown(form, 0, kRate), QString("0.03"));
    QCOMPARE(shown(form, 0, kTaxDue), QString("6.00"));
    QCOMPARE(footer(form, kTaxDue), QString("6.00"));
    QCOMPARE(form->statusText(), QString("购销合同"));
    shoot(form, "stamp_tax");

    // Enter in 免税税额 of the last row appends a row; elsewhere it only moves on.
    QTableView* view = form->detailGrid(0)->view();
    // Typing empty text still ends with Enter. In kAmount of the last row the current cell only
    // moves one column right and there are still 9 rows. In kExemptTax, Enter appends a tenth row
    // and makes row index 9 current.
    type(form, 8, kAmount, "");
    QCOMPARE(view->currentIndex().column(), int(kAmount) + 1);
    QCOMPARE(form->detailGrid(0)->grid().rowCount(), 9);
    type(form, 8, kExemptTax, "");
    QCOMPARE(form->detailGrid(0)->grid().rowCount(), 10);
    QCOMPARE(view->currentIndex().row(), 9);

    form->saveButton()->click();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    // A successful save closes the form. QTRY_VERIFY keeps running the event loop until the
    // QPointer clears, so a deletion after click() returns is still seen.
    QTRY_VERIFY(!form);
    QCOMPARE(searchIndex(testing::kSampleUser, "01", "", "1", "SB004", "")[0].TaxFinal,
             std::string("6.00"));
    // Reopened for viewing, the values and the hidden payable column come back, but the save
    // button is hidden and the amount cells can no longer be edited.
    QPointer<ReturnForm> again = f.reopen("SB004", true);
    QVERIFY(again);
    QCOMPARE(shown(again, 0, kTaxDue), QString("6.00"));
    QCOMPARE(shown(again, 0, kRate), QString("0.03"));
    QVERIFY(again->detailGrid(0)->view()->isColumnHidden(kPayable));
    QVERIFY(!again->saveButton()->isVisible());
    QVERIFY(!(cell(again, 0, kAmount).flags() & Qt::ItemIsEditable));
    again->close();
  }

  void surchargeListNeedsItsKindFirst() {
    using namespace surcharge;
    Fixture f;
    QPointer<ReturnForm> form = f.open("SB003");
    QVERIFY(qobject_cast<TCityAndEducationForm*>(form.data()));
    QCOMPARE(form->detailGrid(0)->grid().rowCount(), 10);
    QCOMPARE(footer(form, kKind), QString("合      计"));
    fitsTheWindow(form);

    // Moving into kBasis of row 2 before any kind is chosen sends the current cell back to kKind
    // and shows a hint with flags 48. The move back may come after setCurrentIndex returns, hence
    // QTRY_COMPARE.
    QTableView* view = form->detailGrid(0)->view();
    view->setCurrentIndex(cell(form, 2, kBasis));
    QTRY_COMPARE(view->currentIndex(), cell(form, 2, kKind));
    QCOMPARE(f.op.last().text, std::string("请先选择税种！"));
    QCOMPARE(f.op.last().caption, std::string("系统提示"));
    QCOMPARE(f.op.last().flags, 48);

    // With kind 10 chosen, an amount of 1000 shows rate 7 and tax due 70.00, which agrees with
    // 1000 × 7 / 100. Payable and its footer follow at 70.00.
    pick(form, 0, kKind, "10");
    QCOMPARE(form->statusText(), QString("城市维护建设税"));
    pick(form, 0, kBasis, "100101");
    type(form, 0, kAmount, "1000");
    QCOMPARE(shown(form, 0, kRate), QString("7"));
    QCOMPARE(shown(form, 0, kTaxDue), QString("70.00"));
    QCOMPARE(shown(form, 0, kPayable), QString("70.00"));
    QCOMPARE(footer(form, kPayable), QString("70.00"));
    shoot(form, "surcharge");
    form->saveButton()->click();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QTRY_VERIFY(!form);

    // A new return of empty rows saves, with a total of 0.00.
    QPointer<ReturnForm> empty = f.open("SB003");
    empty->save();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QTRY_VERIFY(!empty);
  }

  void prepaymentSheetComputesSavesAndReopens() {
    using namespace prepayment;
    Fixture f;
    // On a new prepayment sheet the date picker is editable, labels span two or four columns, the
    // note row is double height and the footer is hidden.
    QPointer<ReturnForm> form = f.open("SB005");
    QVERIFY(qobject_cast<TEnIncomeTaxForm*>(form.data()));
    QVERIFY(form->findChild<QDateEdit*>("DateTimePicker1")->isEnabled());
    QTableView* view = form->detailGrid(0)->view();
    QCOMPARE(view->columnSpan(1, kLabel), 2);
    QCOMPARE(view->columnSpan(kNoteRow, kLabel2), 4);
    QCOMPARE(view->rowHeight(kNoteRow), 2 * EditGrid::kRowHeight);
    QVERIFY(!form->detailGrid(0)->footerView()->isVisible());
    fitsTheWindow(form);

    // The expected item code and status text come from the SB005 item whose rate is 0.25. The test
    // fails if there is no such item.
    const RArticleItem* item = nullptr;
    for (const RArticleItem* a : listArticleItems(f.session.dictionaries, "SB005", ""))
      if (a->TaxRate == "0.25") item = a;
    QVERIFY(item);
    pick(form, 0, kCurrent, QString::fromStdString(item->ArticleItemCode));
    QCOMPARE(form->statusText(), QString::fromStdString(item->ArticleItemName));
    const auto row = [](int line) { return prepaymentSheet().lineRow(line); };
    for (int column : {int(kCurrent), int(kCumulative)})
      for (auto [line, text] : {std::pair{2, "1000"}, {3, "400"}, {5, "0"}, {6, "0"}, {10, "0"}, {11, "100"}})
        type(form, row(line), column, text);
    QCOMPARE(shown(form, row(4), kCurrent), QString("600.00"));
    QCOMPARE(shown(form, row(8), kCurrent), QString("25"));
    QCOMPARE(shown(form, row(9), kCumulative), QString("150.00"));
    QCOMPARE(shown(form, row(12), kCurrent), QString("50.00"));
    // Enter moves to the next cell the operator may edit; from the note back to the item.
    type(form, row(2), kCurrent, "1000");
    QCOMPARE(view->currentIndex(), cell(form, row(2), kCumulative));
    type(form, kNoteRow, kLabel2, "按季预缴");
    QCOMPARE(view->currentIndex(), cell(form, 0, kCurrent));
    shoot(form, "prepayment");

    form->save();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QTRY_VERIFY(!form);
    QCOMPARE(searchIndex(testing::kSampleUser, "01", "", "1", "SB005", "")[0].TaxFinal,
             std::string("50.00"));
    // Reopened for editing, the computed lines, the note and the item code come back. The cells
    // stay editable until setViewMode locks them and the date picker.
    QPointer<ReturnForm> again = f.reopen("SB005", false);
    QVERIFY(again);
    QCOMPARE(shown(again, row(8), kCurrent), QString("25"));
    QCOMPARE(shown(again, row(12), kCumulative), QString("50.00"));
    QCOMPARE(shown(again, kNoteRow, kLabel2), QString("按季预缴"));
    QCOMPARE(shown(again, 0, kCurrent), QString::fromStdString(item->ArticleItemCode));
    QVERIFY(cell(again, row(2), kCurrent).flags() & Qt::ItemIsEditable);
    again->setViewMode();
    QVERIFY(!(cell(again, row(2), kCurrent).flags() & Qt::ItemIsEditable));
    QVERIFY(!again->findChild<QDateEdit*>("DateTimePicker1")->isEnabled());
    again->close();
  }

  // A sheet with no item picked is refused with an error caption, and the form stays open instead
  // of closing as it does after a successful save.
  void saveWithoutItemIsRefusedAndTheFormStays() {
    Fixture f;
    QPointer<ReturnForm> form = f.open("SB005");
    form->save();
    QCOMPARE(f.op.last().text, std::string("所得项目不能为空！"));
    QCOMPARE(f.op.last().caption, std::string("错误提示"));
    QVERIFY(form && form->isVisible());
    form->close();
  }
};

QTEST_MAIN(ReturnFormsTest)
#include "return_forms_test.moc"
