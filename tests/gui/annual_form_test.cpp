// The annual income tax return in its window, driven as an operator would:
// last year's return entered in the main return and in schedules of every
// shape (a sheet with totals, growing grids, a class list), refused while
// incomplete, a failed write that keeps every entry, save, reopen, view.
#include "returns/annual_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "support/recording_operator.h"
#include "support/return_form_driver.h"
#include "support/sample_taxpayer.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"

using namespace quill;
using namespace quill::annual;
namespace driver = quill::testing::driver;

namespace {

// Builds annual forms over the sample world: open makes a new SB016 form, reopen loads the one
// saved SB016 material back into a form.
struct Fixture : testing::SampleWindowWorld {
  // A new form gets a fixed material id before it is shown; waiting for exposure gives the later
  // geometry checks real sizes.
  TEnIncomeperYearForm* open() {
    auto* form = dynamic_cast<TEnIncomeperYearForm*>(createStoredForm("SB016", context));
    form->setMaterialId("{5C1E0A77-2B7D-4F0E-8A43-0D6B9E1F2A16}");
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
  // Returns null unless the index holds exactly one SB016 entry of data class 01, so a missing or
  // doubled save fails the caller's QVERIFY; with viewing, view mode is set before showing.
  TEnIncomeperYearForm* reopen(bool viewing) {
    const InfoList saved = searchIndex(testing::kSampleUser, "01", "", "", "SB016", "");
    if (saved.size() != 1) return nullptr;
    auto content = readMaterial(saved[0].FileName, testing::kSampleUser, "01", "SB016");
    auto* form = dynamic_cast<TEnIncomeperYearForm*>(createStoredForm("SB016", context));
    form->setFileName(saved[0].FileName);
    form->initContent(*content);
    if (viewing) form->setViewMode();
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
};

// Turns a line number of the return into the grid's model row via the grid definition; the test
// reaches numbered lines only through this.
int row(Grid g, int line) { return gridDefinition(g).lineRow(line); }

// Shoots the window on each tab, and each tab's whole page as it scrolls.
void shootTabs(TEnIncomeperYearForm* form, const QString& prefix) {
  // Without QUILL_SCREENSHOTS nothing is grabbed, so ordinary runs skip this work.
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (dir.isEmpty()) return;
  for (int t = 0; t < form->tabs()->count(); ++t) {
    form->tabs()->setCurrentIndex(t);
    // Lets the newly current tab lay out before it is grabbed.
    QApplication::processEvents();
    const QString base = QString::fromLocal8Bit(dir) + "/" + prefix + QString::number(t + 1);
    form->grab().save(base + "_window.png");
    // Each tab page is a QScrollArea; grabbing its inner widget captures the whole page, beyond
    // the viewport.
    auto* scroll = qobject_cast<QScrollArea*>(form->tabs()->widget(t));
    scroll->widget()->grab().save(base + "_page.png");
    // Grids wider than the page also at their right end.
    bool scrolled = false;
    // Every grid is scrolled to its right end; a third shot is taken only if some grid could
    // scroll, its maximum above zero.
    for (EditGrid* g : scroll->widget()->findChildren<EditGrid*>()) {
      QScrollBar* bar = g->view()->horizontalScrollBar();
      scrolled = scrolled || bar->maximum() > 0;
      bar->setValue(bar->maximum());
    }
    if (scrolled) form->grab().save(base + "_right.png");
  }
  // Back on the first tab, as a freshly opened form would be.
  form->tabs()->setCurrentIndex(0);
}

// Every label of a tab fits its cell: no grid is wider than the page, and the
// tab captions all show.
void fitsTheWindow(TEnIncomeperYearForm* form) {
  QCOMPARE(form->size(), QSize(800, 600));
  QTabBar* bar = form->tabs()->tabBar();
  // The last caption ending inside the bar means every caption shows without scroll buttons.
  QVERIFY2(bar->tabRect(bar->count() - 1).right() <= bar->width(), "tab captions cut off");
  for (int t = 0; t < form->tabs()->count(); ++t) {
    form->tabs()->setCurrentIndex(t);
    QApplication::processEvents();
    auto* scroll = qobject_cast<QScrollArea*>(form->tabs()->widget(t));
    // Each grid's right edge must lie inside the page's viewport; the grid's object name
    // identifies it on failure.
    for (EditGrid* g : scroll->widget()->findChildren<EditGrid*>())
      QVERIFY2(g->geometry().right() < scroll->viewport()->width(), qPrintable(g->objectName()));
  }
  form->tabs()->setCurrentIndex(0);
}

}  // namespace

class AnnualFormTest : public QObject {
  Q_OBJECT
 private slots:
  void lastYearsReturnEnteredSavedReopenedAndViewed() {
    Fixture f;
    QPointer<TEnIncomeperYearForm> form = f.open();
    QVERIFY(form);
    // A new form: its caption, 11 tabs with their first and last captions, editable period pickers
    // and the session's registration code.
    QCOMPARE(form->windowTitle(), QString("企业所得税年度纳税申报表"));
    QCOMPARE(form->tabs()->count(), 11);
    QCOMPARE(form->tabs()->tabText(0), QString("申报表"));
    QCOMPARE(form->tabs()->tabText(10), QString("税金及附加"));
    QCOMPARE(form->beginPicker()->date(), QDate(2025, 1, 1));
    QCOMPARE(form->endPicker()->date(), QDate(2025, 12, 31));
    QVERIFY(form->beginPicker()->isEnabled());
    QCOMPARE(form->taxRegCodeEdit()->text().toStdString(), f.session.TaxRegCode);
    const RTaxpayerBasicInfo* taxpayer = f.session.dictionaries.TaxpayerBasicInfoList.first();
    // Cell (0,1) holds the first taxpayer's name from the dictionary, beside its label spanning
    // four columns.
    QCOMPARE(form->taxpayerGrid()->block()->text(0, 1), taxpayer->TaxpayerName);
    QCOMPARE(form->taxpayerGrid()->block()->text(0, 0), std::string("纳  税  人  名  称"));
    QCOMPARE(form->taxpayerGrid()->columnSpan(0, 1), 4);
    fitsTheWindow(form);
    shootTabs(form, "annual_empty_tab");

    // The main return: every entered line, the rate from its list.
    EditGrid* main = form->grid(kMain);
    using mainsheet::kAmount;
    using mainsheet::kLabel2;
    QCOMPARE(main->view()->rowSpan(row(kMain, 1), mainsheet::kSection), 14);
    QCOMPARE(main->view()->columnSpan(row(kMain, 1), mainsheet::kLabel), 3);
    for (const LineDefinition& line : gridDefinition(kMain).lines)
      if (line.number > 0 && !line.entered.empty())
        driver::type(main, row(kMain, line.number), kAmount, line.number == 1 ? "1000" : "0");
    driver::pick(main, row(kMain, kRateLine), kAmount, "33");
    QCOMPARE(driver::shown(main, row(kMain, 4), kAmount), QString("1000.00"));
    QCOMPARE(driver::shown(main, row(kMain, 74), kAmount), QString("1000.00"));
    QCOMPARE(driver::shown(main, row(kMain, 76), kAmount), QString("330.00"));
    QCOMPARE(driver::shown(main, row(kMain, 83), kAmount), QString("330.00"));
    QVERIFY(!(main->model()->index(row(kMain, 83), kAmount).flags() & Qt::ItemIsEditable));
    // The signature block is filled except the agent's telephone at signature row 88, so the save
    // below is refused.
    driver::type(main, signatureRow(84), kLabel2, "张三");
    driver::type(main, signatureRow(87), kLabel2, "2026-01-20");
    driver::type(main, signatureRow(85), kAmount, "2026-01-21");
    driver::type(main, signatureRow(86), kAmount, "李四");
    driver::type(main, signatureRow(87), kAmount, "ZH-001");
    form->saveButton()->click();
    // The recording operator keeps the last message with its caption and flags; the form stays
    // open after a refusal.
    QCOMPARE(f.op.last().text, std::string("经办人联系电话不能为空！"));
    QCOMPARE(f.op.last().caption, std::string("错误提示"));
    QCOMPARE(f.op.last().flags, 48);
    QVERIFY(form->isVisible());
    driver::type(main, signatureRow(88), kAmount, "021-12345678");
    // Enter in the agent's telephone goes back to line 1.
    QCOMPARE(main->view()->currentIndex(), main->model()->index(row(kMain, 1), kAmount));

    // Table 2, a sheet with its subtotals and total.
    EditGrid* revenue = form->grid(kRevenue);
    for (int line = 2; line <= 10; ++line) driver::type(revenue, row(kRevenue, line), revenue::kAmount, "100");
    for (int line = 12; line <= 18; ++line) driver::type(revenue, row(kRevenue, line), revenue::kAmount, "10");
    QCOMPARE(driver::shown(revenue, row(kRevenue, 1), revenue::kAmount), QString("900.00"));
    QCOMPARE(driver::shown(revenue, row(kRevenue, 19), revenue::kAmount), QString("970.00"));

    // Table 4, growing grids: Enter in the last column of the last row adds one.
    EditGrid* shortTerm = form->grid(kShortInvestment);
    driver::type(shortTerm, 0, investment::kKind, "股票");
    driver::type(shortTerm, 0, investment::kPlace, "上海");
    // Enter in the gain column of the only row appends a second row, numbered 2 in its line
    // column.
    driver::type(shortTerm, 0, investment::kGain, "80");
    QCOMPARE(shortTerm->grid().rowCount(), 2);
    driver::type(shortTerm, 1, investment::kKind, "债券");
    QCOMPARE(driver::shown(shortTerm, 1, investment::kLine), QString("2"));

    // Table 6, classes: a row with figures but no class is refused.
    EditGrid* assets = form->grid(kDepreciation);
    // A value without a class makes save() refuse, naming row 1.
    driver::type(assets, 0, depreciation::kLastValue, "1000");
    form->save();
    QCOMPARE(f.op.last().text, std::string("资产折旧、摊销明细表第1行请选择资产类别！"));
    // Picking the class stores its number 0 in a column kept hidden.
    driver::pick(assets, 0, depreciation::kClass, "一、固定资产");
    QCOMPARE(assets->grid().cell(0, depreciation::kClassNumber), std::string("0"));
    QVERIFY(assets->view()->isColumnHidden(depreciation::kClassNumber));

    // Table 9, a growing grid with its total row.
    EditGrid* donations = form->grid(kDonations);
    driver::type(donations, 0, donation::kUse, "救灾");
    driver::type(donations, 0, donation::kAmount, "100");
    QCOMPARE(donations->grid().rowCount(), 2);
    // The footer adds 100 and 20.5 to 120.50, with the total caption in the use column.
    driver::type(donations, 1, donation::kAmount, "20.5");
    QCOMPARE(donations->footerModel()->index(0, donation::kAmount).data().toString(), QString("120.50"));
    QCOMPARE(donations->footerModel()->index(0, donation::kUse).data().toString(), QString("合计"));

    // Table 10 takes four digits for a year.
    EditGrid* losses = form->grid(kLosses);
    // The cell keeps only 2021 from the typed text.
    driver::type(losses, 0, losses::kYear, "2021x9");
    QCOMPARE(losses->grid().cell(0, losses::kYear), std::string("2021"));
    driver::type(losses, 0, losses::kThisYear, "40");
    // The total row follows the single entry of 40.
    QCOMPARE(driver::shown(losses, losses::kTotalRow, losses::kThisYear), QString("40.00"));

    // Table 11's total adds the subtotal and its items alike.
    EditGrid* taxes = form->grid(kTaxes);
    driver::type(taxes, row(kTaxes, 1), taxes::kDue, "100");
    driver::type(taxes, row(kTaxes, 2), taxes::kDue, "100");
    QCOMPARE(driver::shown(taxes, row(kTaxes, 24), taxes::kDue), QString("200.00"));

    // A failed write keeps the form open with every entry.
    const auto levyTypes = f.session.dictionaries.LevyTypeList;
    // An empty levy-type list makes the write fail; the list is copied first and restored after,
    // so the next save can succeed.
    f.session.dictionaries.LevyTypeList = {};
    form->save();
    QCOMPARE(f.op.last().text, std::string("未知原因保存失败！"));
    QVERIFY(form->isVisible());
    // The computed figure survives the failed write.
    QCOMPARE(driver::shown(main, row(kMain, 83), kAmount), QString("330.00"));
    f.session.dictionaries.LevyTypeList = levyTypes;
    shootTabs(form, "annual_entered_tab");

    // After a successful save the form is deleted, which the QPointer shows by turning null;
    // QTRY_VERIFY polls until then.
    form->saveButton()->click();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QCOMPARE(f.op.last().caption, std::string("成功提示"));
    QTRY_VERIFY(!form);
    const InfoList saved = searchIndex(testing::kSampleUser, "01", "", "1", "SB016", "");
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0].TaxFinal, std::string("330.00"));
    QCOMPARE(saved[0].TaxTermBegin, std::string("2025-01-01"));

    // Reopened: every figure in every tab it was typed in.
    QPointer<TEnIncomeperYearForm> again = f.reopen(false);
    QVERIFY(again);
    QCOMPARE(again->beginPicker()->date(), QDate(2025, 1, 1));
    QCOMPARE(driver::shown(again->grid(kMain), row(kMain, 1), kAmount), QString("1000.00"));
    // The rate comes back as 33, not formatted like an amount.
    QCOMPARE(driver::shown(again->grid(kMain), row(kMain, kRateLine), kAmount), QString("33"));
    QCOMPARE(driver::shown(again->grid(kMain), row(kMain, 83), kAmount), QString("330.00"));
    QCOMPARE(driver::shown(again->grid(kMain), signatureRow(88), kAmount), QString("021-12345678"));
    QCOMPARE(driver::shown(again->grid(kMain), signatureRow(87), kLabel2), QString("2026-01-20"));
    QCOMPARE(driver::shown(again->grid(kRevenue), row(kRevenue, 19), revenue::kAmount), QString("970.00"));
    // Both investment rows, the added one included, come back in order.
    QCOMPARE(again->grid(kShortInvestment)->grid().rowCount(), 2);
    QCOMPARE(driver::shown(again->grid(kShortInvestment), 0, investment::kKind), QString("股票"));
    QCOMPARE(driver::shown(again->grid(kShortInvestment), 1, investment::kKind), QString("债券"));
    QCOMPARE(driver::shown(again->grid(kDepreciation), 0, depreciation::kClass), QString("一、固定资产"));
    QCOMPARE(driver::shown(again->grid(kDepreciation), 0, depreciation::kLastValue), QString("1000.00"));
    QCOMPARE(again->grid(kDonations)->footerModel()->index(0, donation::kAmount).data().toString(),
             QString("120.50"));
    QCOMPARE(driver::shown(again->grid(kLosses), 0, losses::kYear), QString("2021"));
    QCOMPARE(driver::shown(again->grid(kTaxes), row(kTaxes, 24), taxes::kDue), QString("200.00"));
    // An editable reopen keeps its save button; closing it deletes it as well.
    QVERIFY(again->saveButton()->isVisible());
    again->close();
    QTRY_VERIFY(!again);

    // Viewed: nothing editable, no save.
    QPointer<TEnIncomeperYearForm> viewed = f.reopen(true);
    QVERIFY(!viewed->saveButton()->isVisible());
    QVERIFY(!viewed->beginPicker()->isEnabled());
    QVERIFY(!(viewed->grid(kMain)->model()->index(row(kMain, 1), kAmount).flags() & Qt::ItemIsEditable));
    QVERIFY(!(viewed->grid(kDonations)->model()->index(0, donation::kAmount).flags() & Qt::ItemIsEditable));
    viewed->close();
  }
};

// QTEST_MAIN makes the QApplication and runs each private slot; the moc include is needed because
// the Q_OBJECT class lives in this file.
QTEST_MAIN(AnnualFormTest)
#include "annual_form_test.moc"
