// The business tax return in its window: typing into the grid as an
// operator would, the rule messages, save, reopen and view mode.
#include "returns/return_forms.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "returns/business_tax.h"
#include "store/materials.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"

using namespace quill;
using namespace quill::business_tax;
using quill::testing::RecordingOperator;

namespace {

// Each test builds its own fixture. open() creates the form on the sample world's context with a
// fixed material id. It then shows the form and waits for exposure, so geometry, editors and child
// widgets are real before a test touches them.
struct Fixture : testing::SampleWindowWorld {
  ReturnForm* open() {
    auto* form = new TBusinessTaxForm(context);
    form->setMaterialId("{0B0F6E8C-4D2A-4C55-9E10-3A6A2B7C1D01}");
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
};

QModelIndex cell(ReturnForm* form, int grid, int row, int column) {
  // Index into the model of the detail grid numbered grid. Row and column follow the detail
  // columns, such as kIncome or kPayable.
  return form->detailGrid(grid)->model()->index(row, column);
}
QString shown(ReturnForm* form, int grid, int row, int column) {
  return cell(form, grid, row, column).data().toString();
}
QString footer(ReturnForm* form, int grid, int column) {
  // The footer model has a single row, row 0. Its columns line up with the detail columns, so
  // footer(form, 0, kPayable) reads the payable total.
  return form->detailGrid(grid)->footerModel()->index(0, column).data().toString();
}

// Types into a cell through its editor and ends with Enter.
void type(ReturnForm* form, int grid, int row, int column, const QString& text) {
  // The editor is looked up after the cell is made current. The helper expects the grid to place a
  // widget on the current cell. If none is there, QVERIFY returns from this void helper and no
  // keys are sent.
  QTableView* view = form->detailGrid(grid)->view();
  view->setCurrentIndex(cell(form, grid, row, column));
  QWidget* editor = view->indexWidget(cell(form, grid, row, column));
  QVERIFY(editor);
  // Only line edits are cleared, so the typed text replaces the old value. Other editors get the
  // keystrokes as they are.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->clear();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // Processing events lets the commit that follows Return reach the model before the caller reads
  // cells or footers.
  QApplication::processEvents();
}

void shoot(QWidget* w, const char* name) {
  // Screenshots are written only when QUILL_SCREENSHOTS names a folder. The file becomes name plus
  // .png in that folder.
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

}  // namespace

class BusinessTaxFormTest : public QObject {
  Q_OBJECT
 private slots:
  void newFormShowsHeaderPeriodAndEmptyGrids() {
    Fixture f;
    QPointer<ReturnForm> form = f.open();
    QCOMPARE(form->windowTitle(), QString("营业税纳税（解缴）申报表"));
    // A new return is expected to propose 1 to 30 November 2026 as its period, with the start
    // picker enabled.
    QCOMPARE(form->findChild<QDateEdit*>("DateTimePicker1")->date(), QDate(2026, 11, 1));
    QCOMPARE(form->findChild<QDateEdit*>("DateTimePicker2")->date(), QDate(2026, 11, 30));
    QVERIFY(form->findChild<QDateEdit*>("DateTimePicker1")->isEnabled());
    QCOMPARE(form->headerGrid()->block()->text(0, 1), std::string(testing::kSampleUser));
    QCOMPARE(form->headerGrid()->block()->text(2, 1), std::string("正常申报"));
    // A new return starts with three blank detail rows. The footer shows its label in the tax item
    // column and 0.00 payable.
    QCOMPARE(form->detailGrid(0)->grid().rowCount(), 3);
    QCOMPARE(footer(form, 0, kTaxItem), QString("合计"));
    QCOMPARE(footer(form, 0, kPayable), QString("0.00"));
    // Nothing may be cut off at the bottom: the declaration block fits the window.
    const QRect decl = form->declarationGrid()->geometry();
    // The declaration block's bottom edge must lie inside the form, and the form must stay within
    // kMaxHeight.
    QVERIFY2(decl.bottom() < form->height(), "declaration block clipped");
    QVERIFY(form->height() <= ReturnForm::kMaxHeight);
    shoot(form, "business_tax_empty");
    form->close();
  }

  // 10000 typed into the taxable income of a row with a 5 percent scope.
  void typedIncomeFillsTheRowAndTheFooter() {
    Fixture f;
    // The test stops here if the dictionaries have no scope with rate 0.05.
    const RArticleItem* scope = testing::sampleScope(f.session.dictionaries, "0.05");
    QVERIFY(scope);
    QPointer<ReturnForm> form = f.open();
    auto* model = form->detailGrid(0)->model();
    // The codes go straight into the model. Only the income is typed through the editor, so the
    // typed value is what starts the row's recalculation.
    model->setData(cell(form, 0, 0, kTaxItem), QString::fromStdString(scope->TaxItemCode));
    model->setData(cell(form, 0, 0, kScope), QString::fromStdString(scope->ArticleItemCode));
    type(form, 0, 0, kIncome, "10000");
    QCOMPARE(shown(form, 0, 0, kIncomeDeduction), QString("0.00"));
    QCOMPARE(shown(form, 0, 0, kExemptIncome), QString("0.00"));
    QCOMPARE(shown(form, 0, 0, kExemptDeduction), QString("0.00"));
    QCOMPARE(shown(form, 0, 0, kCredit), QString("0.00"));
    QCOMPARE(shown(form, 0, 0, kExemptTurnover), QString("0.00"));
    // Every deduction, exemption and credit is 0.00, so turnover equals the typed 10000.00. The
    // rate shows 5, and 10000 × 0.05 gives 500.00 for tax due, payable and both footer totals.
    QCOMPARE(shown(form, 0, 0, kTurnover), QString("10000.00"));
    QCOMPARE(shown(form, 0, 0, kRate), QString("5"));
    QCOMPARE(shown(form, 0, 0, kTaxDue), QString("500.00"));
    QCOMPARE(shown(form, 0, 0, kExemptTax), QString("0.00"));
    QCOMPARE(shown(form, 0, 0, kPayable), QString("500.00"));
    QCOMPARE(footer(form, 0, kTaxDue), QString("500.00"));
    QCOMPARE(footer(form, 0, kPayable), QString("500.00"));
    shoot(form, "business_tax_filled");
    form->close();
  }

  void mismatchedScopeAndHugeAmountAreRefusedAndTheFormStays() {
    Fixture f;
    QPointer<ReturnForm> form = f.open();
    auto* model = form->detailGrid(0)->model();
    // This item and scope do not belong together. Save refuses with a message naming row 1, and
    // the form stays open.
    model->setData(cell(form, 0, 0, kTaxItem), "0301");
    model->setData(cell(form, 0, 0, kScope), "030201");
    type(form, 0, 0, kIncome, "100");
    form->save();
    // The QPointer becomes null if the form was deleted, so this checks that save neither closed
    // nor destroyed the window.
    QVERIFY(form && form->isVisible());
    QCOMPARE(f.op.last().text, std::string("第1行适用税目和征税范围不符！"));
    QCOMPARE(f.op.last().caption, std::string("错误提示"));
    QCOMPARE(f.op.last().flags, 48);

    // The scope now matches. 1e400 is beyond the range of a double, so the income is refused as
    // not being an amount.
    model->setData(cell(form, 0, 0, kScope), "030101");
    type(form, 0, 0, kIncome, "1e400");
    form->save();
    QVERIFY(form && form->isVisible());
    QCOMPARE(f.op.last().text, std::string("第1行应税收入必须为金额！"));
    form->close();
  }

  // Saved, listed, reopened with the same values; in view mode nothing edits.
  void savesReopensAndViews() {
    Fixture f;
    const RArticleItem* scope = testing::sampleScope(f.session.dictionaries, "0.03");
    QVERIFY(scope);
    QPointer<ReturnForm> form = f.open();
    auto* model = form->detailGrid(0)->model();
    model->setData(cell(form, 0, 0, kTaxItem), QString::fromStdString(scope->TaxItemCode));
    model->setData(cell(form, 0, 0, kScope), QString::fromStdString(scope->ArticleItemCode));
    // 2000.5 × 0.03 = 60.015. This is expected as 60.02 in the index entry's TaxFinal and in the
    // reopened footer, with the income shown as 2000.50.
    type(form, 0, 0, kIncome, "2000.5");
    // The declaration cell at (0, 1) is filled here so the reopened form can be checked for the
    // same text.
    form->declarationGrid()->block()->setData(form->declarationGrid()->block()->index(0, 1),
                                              "王敏");
    form->save();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QCOMPARE(f.op.last().caption, std::string("成功提示"));
    // A successful save closes and deletes the form. QTRY_VERIFY waits until the QPointer becomes
    // null.
    QTRY_VERIFY(!form);

    // Exactly one SB001 index entry for the sample user must exist after the save.
    const InfoList saved = searchIndex(testing::kSampleUser, "01", "", "1", "SB001", "");
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0].TaxFinal, std::string("60.02"));
    const auto content = readMaterial(saved[0].FileName, testing::kSampleUser, "01", "SB001");
    QVERIFY(content);

    // The same stored content is opened twice, first for editing, then in view mode. Values must
    // match both times, and only editability differs.
    for (bool viewing : {false, true}) {
      QPointer<ReturnForm> again = new TBusinessTaxForm(f.context);
      again->setFileName(saved[0].FileName);
      again->initContent(*content);
      if (viewing) again->setViewMode();
      again->show();
      QCOMPARE(shown(again, 0, 0, kRate), QString("3"));
      QCOMPARE(shown(again, 0, 0, kIncome), QString("2000.50"));
      QCOMPARE(footer(again, 0, kPayable), QString("60.02"));
      // The reopened form holds just the one filled row, not the three blank rows a new form
      // starts with.
      QCOMPARE(again->detailGrid(0)->grid().rowCount(), 1);
      QCOMPARE(again->declarationGrid()->block()->text(0, 1), std::string("王敏"));
      // In view mode Button1 is hidden and the start picker is disabled. Neither detail nor
      // declaration cells are editable.
      QCOMPARE(again->findChild<QPushButton*>("Button1")->isVisible(), !viewing);
      QCOMPARE(again->findChild<QDateEdit*>("DateTimePicker1")->isEnabled(), !viewing);
      QCOMPARE(bool(cell(again, 0, 0, kIncome).flags() & Qt::ItemIsEditable), !viewing);
      QCOMPARE(bool(again->declarationGrid()->block()->flags(
                        again->declarationGrid()->block()->index(0, 1)) &
                    Qt::ItemIsEditable),
               !viewing);
      again->close();
    }
  }

  void emptyReturnSaysSoAndSameDayPeriodIsRefused() {
    Fixture f;
    QPointer<ReturnForm> form = f.open();
    // Saving with no detail data is refused.
    form->save();
    QCOMPARE(f.op.last().text, std::string("至少有一条申报数据！"));
    // An end date equal to the start date is refused as a wrong period, and the form stays
    // visible.
    form->findChild<QDateEdit*>("DateTimePicker2")->setDate(QDate(2026, 11, 1));
    form->save();
    QCOMPARE(f.op.last().text, std::string("税款所属期范围不对！"));
    QVERIFY(form->isVisible());
    form->close();
  }

  // Enter moves right and, past the last cell of the third row, back to row 0
  // column 1; Down in the third row goes to row 0.
  void declarationBlockCyclesThroughItsRows() {
    Fixture f;
    QPointer<ReturnForm> form = f.open();
    CellBlock* block = form->declarationGrid();
    // (2, 5) is the last cell of the third row, so Enter wraps to row 0, column 1.
    block->setCurrentIndex(block->block()->index(2, 5));
    QTest::keyClick(block, Qt::Key_Return);
    QCOMPARE(block->currentIndex(), block->block()->index(0, 1));
    block->setCurrentIndex(block->block()->index(2, 3));
    QTest::keyClick(block, Qt::Key_Down);
    QCOMPARE(block->currentIndex(), block->block()->index(0, 3));
    form->close();
  }

  void declarationCellsTakeAtMostTwentyCharacters() {
    Fixture f;
    QPointer<ReturnForm> form = f.open();
    CellBlockModel* block = form->declarationGrid()->block();
    // Twenty-five copies of one CJK character are set, and the stored text keeps only 20
    // characters.
    block->setData(block->index(1, 3), QString(25, QChar(0x4E2D)));
    QCOMPARE(QString::fromStdString(block->text(1, 3)).size(), 20);
    // Column 0 holds a label, so setData refuses it and returns false.
    QVERIFY(!block->setData(block->index(0, 0), "x"));  // a label
    form->close();
  }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT test class lives in
// this .cpp.
QTEST_MAIN(BusinessTaxFormTest)
#include "business_tax_form_test.moc"
