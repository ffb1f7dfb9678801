// The institutions income tax and land appreciation tax returns in their
// windows: headers of their own, long sheets that scroll, the tabs, typing,
// a refused save, save, reopen and view; every label fits its cell.
#include <QApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "returns/institutions_tax.h"
#include "returns/land_appreciation.h"
#include "returns/land_appreciation_form.h"
#include "returns/return_forms.h"
#include "support/return_form_driver.h"
#include "support/sample_taxpayer.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"

using namespace quill;
namespace driver = quill::testing::driver;

namespace {

// Opens a return form of the given type code. A new return gets a fixed material id. A stored
// return is loaded from the single index entry for that type under the sample user. The shared
// `context`, `session` and `op` come from the sample world the fixture derives from.
struct Fixture : testing::SampleWindowWorld {
  template <class Form>
  Form* open(const char* typeCode, bool stored, bool viewing = false) {
    // The template argument names the concrete form class, so each test reaches the accessors that
    // belong only to that class.
    auto* form = dynamic_cast<Form*>(createStoredForm(typeCode, context));
    if (stored) {
      // Reopening needs exactly one saved return of this type. With none or several, the fixture
      // returns nullptr, so the caller's `QVERIFY(again)` fails instead of loading the wrong file.
      const InfoList saved = searchIndex(testing::kSampleUser, "01", "", "", typeCode, "");
      if (saved.size() != 1) return nullptr;
      form->setFileName(saved[0].FileName);
      // The content is read back by the file name the index recorded, the same name the form has
      // just been given.
      form->initContent(*readMaterial(saved[0].FileName, testing::kSampleUser, "01", typeCode));
    } else {
      // A fixed identity makes a new return's material id the same on every run.
      form->setMaterialId("0B0F6E8C-4D2A-4C55-9E10-3A6A2B7C1D06");
    }
    // View mode is set before `show`, so the window first appears read-only.
    if (viewing) form->setViewMode();
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
};

// Writes `<dir>/<name>.png` only when `QUILL_SCREENSHOTS` is set. Otherwise it does nothing, so
// tests run without a screenshot folder.
void shoot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Every text of a sheet fits the cell or merged area it stands in (wrapped
// where the sheet wraps), and every text of a block fits its cell.
void textsFit(QTableView* view) {
  // Text is measured in the view's own font, the one the cells are drawn with.
  const QFontMetrics fm(view->font());
  QAbstractItemModel* m = view->model();
  for (int r = 0; r < m->rowCount(); ++r)
    for (int c = 0; c < m->columnCount(); ++c) {
      // Hidden columns are never drawn, so their texts are skipped.
      if (view->isColumnHidden(c)) continue;
      const QString text = m->index(r, c).data().toString();
      if (text.isEmpty()) continue;
      int width = 0, height = 0;
      // A merged cell's width is the sum of the columns it spans. For example, three columns of 80
      // give 240, and the text may use 234 after the 6-pixel margin.
      for (int i = 0; i < view->columnSpan(r, c); ++i) width += view->columnWidth(c + i);
      for (int i = 0; i < view->rowSpan(r, c); ++i) height += view->rowHeight(r + i);
      // The box is 10000 high, so the measured height is that of every wrapped line. With word
      // wrap off, the text must fit on one line within `width - 6`.
      const QRect needed = fm.boundingRect(QRect(0, 0, width - 6, 10000),
                                           view->wordWrap() ? int(Qt::TextWordWrap) : 0, text);
      // A failure names the view, the row and column, and the clipped text.
      QVERIFY2(needed.width() <= width - 6 && needed.height() <= height,
               qPrintable(QString("%1 (%2,%3) clipped: %4").arg(view->objectName()).arg(r).arg(c).arg(text)));
    }
}

// Nothing is cut off at the bottom of the window: the declaration block and
// the buttons lie inside it.
void fitsTheWindow(ReturnForm* form) {
  // The whole form must first stay within the height limit that the form class sets.
  QVERIFY2(form->height() <= ReturnForm::kMaxHeight, qPrintable(QString::number(form->height())));
  // The bottom edge of the declaration block is mapped into form coordinates and must not pass the
  // form's height.
  const QPoint declaration = form->declarationGrid()->mapTo(form, QPoint(0, form->declarationGrid()->height()));
  QVERIFY2(declaration.y() <= form->height(), "declaration block clipped");
  // The save button's bottom edge is checked the same way, so the buttons are not cut off.
  const QPoint save = form->saveButton()->mapTo(form, QPoint(0, form->saveButton()->height()));
  QVERIFY2(save.y() <= form->height(), "buttons clipped");
}

void scrollToEnd(EditGrid* grid) {
  // Events are processed after moving to the scroll bar's maximum, so the view has scrolled before
  // `shoot` grabs it.
  grid->view()->verticalScrollBar()->setValue(grid->view()->verticalScrollBar()->maximum());
  QApplication::processEvents();
}

}  // namespace

class OwnHeaderFormsTest : public QObject {
  Q_OBJECT
 private slots:
  void institutionsReturnTypedRefusedSavedReopened() {
    using namespace institutions_tax;
    Fixture f;
    // `QPointer` becomes null once a successful save closes and deletes the form, which
    // `QTRY_VERIFY(!form)` below waits for.
    QPointer<ReturnForm> form = f.open<TDifEnterpriseTaxForm>("SB006", false);
    QCOMPARE(form->windowTitle(), QString("事业单位、社会团体、民办非企业单位企业所得税纳税申报表"));
    QCOMPARE(form->findChild<QLineEdit*>("Edit1")->text(), QString(testing::kSampleUser));
    auto* begin = form->findChild<QDateEdit*>("DateTimePicker1");
    QVERIFY(begin->isEnabled());
    QCOMPARE(begin->date(), QDate(2026, 12, 1));
    QCOMPARE(form->findChild<QDateEdit*>("DateTimePicker2")->date(), QDate(2026, 12, 31));
    const RTaxpayerBasicInfo& t = *f.session.dictionaries.TaxpayerBasicInfoList.first();
    QCOMPARE(form->headerGrid()->block()->text(0, 1), t.TaxpayerName);
    QCOMPARE(form->headerGrid()->block()->text(1, 3), t.EnterpriseSortCode);
    // The header block merges cell (2,4) across three columns.
    QCOMPARE(form->headerGrid()->columnSpan(2, 4), 3);
    QCOMPARE(form->declarationGrid()->block()->text(1, 2), std::string("代理人执业证件号码："));
    fitsTheWindow(form);
    textsFit(form->headerGrid());
    textsFit(form->declarationGrid());
    EditGrid* sheet = form->detailGrid(0);
    textsFit(sheet->view());
    QVERIFY(sheet->footerView()->isVisible());
    shoot(form, "institutions_tax_top");

    // Typed as an operator would; a missing book amount is refused.
    driver::type(form, 0, 0, kBook, "1000");
    driver::type(form, 0, 0, kAdjusted, "1000");
    form->save();
    QCOMPARE(f.op.last().text, std::string("第2账载金额不能为空！"));
    QCOMPARE(f.op.last().caption, std::string("错误提示"));
    // Flags 48 are the value the operator recorded for this error box.
    QCOMPARE(f.op.last().flags, 48);
    for (int n = 2; n <= kLines; ++n) {
      if (n != kShareLine && n < kFirstTaxLine) sheet->model()->setData(sheet->model()->index(n - 1, kBook), "0");
      if (n != kShareLine) sheet->model()->setData(sheet->model()->index(n - 1, kAdjusted), "0");
    }
    driver::type(form, 0, kLines - 1, kAdjusted, "-120");
    // Enter in the last cell goes back to line 1.
    QCOMPARE(form->detailGrid(0)->view()->currentIndex(), sheet->model()->index(0, kBook));
    // The share line takes a percent text, which is stored and shown as "35%".
    driver::type(form, 0, kShareLine - 1, kAdjusted, "35%");
    form->declarationGrid()->block()->setData(form->declarationGrid()->block()->index(0, 5), "李四");
    scrollToEnd(sheet);
    shoot(form, "institutions_tax_bottom");
    // Now every required amount is present, so the save succeeds and the form closes.
    form->save();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QTRY_VERIFY(!form);

    QPointer<ReturnForm> again = f.open<TDifEnterpriseTaxForm>("SB006", true);
    QVERIFY(again);
    // Stored amounts come back with two decimals: "1000" shows as "1000.00".
    QCOMPARE(driver::shown(again, 0, 0, kBook), QString("1000.00"));
    QCOMPARE(driver::shown(again, 0, kShareLine - 1, kAdjusted), QString("35%"));
    QCOMPARE(driver::shown(again, 0, kLines - 1, kAdjusted), QString("-120.00"));
    QCOMPARE(again->declarationGrid()->block()->text(0, 5), std::string("李四"));
    // The index entry records the last line's adjusted amount, -120, as the return's final tax.
    QCOMPARE(searchIndex(testing::kSampleUser, "01", "", "", "SB006", "")[0].TaxFinal, std::string("-120.00"));
    // Switching an open form to view mode hides save, disables the period date and makes the cells
    // read-only.
    again->setViewMode();
    QVERIFY(!again->saveButton()->isVisibleTo(again));
    QVERIFY(!again->findChild<QDateEdit*>("DateTimePicker1")->isEnabled());
    QVERIFY(!(driver::cell(again, 0, 0, kBook).flags() & Qt::ItemIsEditable));
    shoot(again, "institutions_tax_view");
    again->close();
  }

  void landAppreciationReturnTabsStepsAndView() {
    using namespace land_appreciation;
    Fixture f;
    QPointer<TSoilAdditionValueMainForm> form = f.open<TSoilAdditionValueMainForm>("SB014", false);
    QCOMPARE(form->windowTitle(), QString("土地增值税纳税申报表"));
    QTabWidget* tabs = form->tabs();
    // The return has two sheets and an instructions page, each on its own tab.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QString("土地增值税纳税申报表主表"));
    QCOMPARE(tabs->tabText(1), QString("土地增值税纳税申报表附表"));
    QCOMPARE(tabs->tabText(2), QString("填表说明"));
    QCOMPARE(form->findChild<QDateEdit*>("DateTimePicker3")->date(), QDate(2026, 12, 11));
    QCOMPARE(form->headerGrid()->block()->text(0, 1), std::string(testing::kSampleUser));
    QVERIFY(form->instructions()->isReadOnly());
    fitsTheWindow(form);
    textsFit(form->headerGrid());
    textsFit(form->declarationGrid());
    EditGrid* sheet = form->detailGrid(0);
    textsFit(sheet->view());
    textsFit(form->detailGrid(1)->view());
    QCOMPARE(sheet->view()->rowSpan(landAppreciationSheet().lineRow(38), kProject2), 3);
    QCOMPARE(sheet->view()->rowSpan(landAppreciationSheet().lineRow(3), kGroup), 7);

    // Cash and cheques of project one give money income and the income total.
    for (int r = 0; r < sheet->grid().rowCount(); ++r)
      for (int c : {kProject1, kProject2, kProject3})
        if (sheet->grid().editable(r, c)) sheet->grid().setCell(r, c, "0");
    driver::type(form, 0, landAppreciationSheet().lineRow(3), kProject1, "100");
    driver::type(form, 0, landAppreciationSheet().lineRow(4), kProject1, "50");
    QCOMPARE(driver::shown(form, 0, landAppreciationSheet().lineRow(2), kProject1), QString("150.00"));
    QCOMPARE(driver::shown(form, 0, landAppreciationSheet().lineRow(1), kProject1), QString("150.00"));
    shoot(form, "land_appreciation_main_top");
    // The merged groups of the development expenses and of the relief items.
    for (auto [line, name] : {std::pair{34, "land_appreciation_main_expenses"}, {53, "land_appreciation_main_relief"}}) {
      // Each group is scrolled to the top of the view, and events are processed, before its
      // screenshot is taken.
      sheet->view()->scrollTo(sheet->model()->index(landAppreciationSheet().lineRow(line), kGroup),
                              QAbstractItemView::PositionAtTop);
      QApplication::processEvents();
      shoot(form, name);
    }
    scrollToEnd(sheet);
    shoot(form, "land_appreciation_main_bottom");
    tabs->setCurrentIndex(1);
    // Detail grid 1 is the schedule on the second tab. Its first row takes a free-text project
    // entry.
    driver::type(form, 1, 0, kScheduleProject1, "沪房2026-01");
    shoot(form, "land_appreciation_schedule");
    tabs->setCurrentIndex(2);
    shoot(form, "land_appreciation_instructions");
    // Saving closes the form. Both sheets are stored together.
    form->save();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QTRY_VERIFY(!form);

    // The declared list shows it read-only, with the stored values.
    QPointer<TSoilAdditionValueMainForm> again = f.open<TSoilAdditionValueMainForm>("SB014", true, true);
    // The return is opened stored and in view mode in one call, as the declared list opens it.
    QVERIFY(again);
    QCOMPARE(driver::shown(again, 0, landAppreciationSheet().lineRow(1), kProject1), QString("150.00"));
    QCOMPARE(driver::shown(again, 1, 0, kScheduleProject1), QString("沪房2026-01"));
    QVERIFY(!again->saveButton()->isVisibleTo(again));
    QVERIFY(!again->findChild<QDateEdit*>("DateTimePicker3")->isEnabled());
    // Cells of both sheets are read-only in view mode.
    QVERIFY(!(driver::cell(again, 0, landAppreciationSheet().lineRow(3), kProject1).flags() & Qt::ItemIsEditable));
    QVERIFY(!(driver::cell(again, 1, 0, kScheduleProject1).flags() & Qt::ItemIsEditable));
    shoot(again, "land_appreciation_view");
    again->close();
  }
};

QTEST_MAIN(OwnHeaderFormsTest)
#include "own_header_forms_test.moc"
