// The shared grid's edits in real windows, as an operator does them: what is
// typed is what is shown, summed and saved; a changed parent pick never
// blanks the code chosen after it; every move of the current cell keeps it in
// view; keys typed right after a click are all kept; a new form opens on its
// first editable cell; and a form closed or deleted with an editor open never
// reads freed cells (run under AddressSanitizer by the asan CI target).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "insurance/insurance_forms.h"
#include "insurance/social_insurance.h"
#include "returns/annual.h"
#include "returns/annual_form.h"
#include "returns/business_tax.h"
#include "returns/return_forms.h"
#include "returns/surcharge.h"
#include "statements/statement_form.h"
#include "store/materials.h"
#include "support/recording_operator.h"
#include "support/return_form_driver.h"
#include "support/sample_taxpayer.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"

using namespace quill;
namespace driver = quill::testing::driver;

namespace {

// Every form that saves a material, one per family and then some.
const char* const kForms[] = {"SB001", "SB002", "SB003", "SB004", "SB005", "SB006", "SB007",
                              "SB008", "SB009", "SB010", "SB011", "SB013", "SB014", "SB016",
                              "SB027", "CW001", "CW002", "CW003", "GS001", "SHB01"};

struct Fixture : testing::SampleWindowWorld {
  QDialog* open(const char* type) {
    StoredForm* stored = createStoredForm(type, context);
    if (!stored) return nullptr;
    stored->setMaterialId("{7D3C2B1A-0F9E-4D8C-B7A6-112233445566}");
    QDialog* form = stored->dialog();
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    QApplication::processEvents();  // the first cell takes the focus after the showing
    return form;
  }
  template <class Form>
  Form* open(const char* type) {
    return dynamic_cast<Form*>(open(type));
  }
};

// The first shown grid of a window that has a cell the operator may edit.
EditGrid* firstEditableGrid(QWidget* form) {
  for (EditGrid* g : form->findChildren<EditGrid*>())
    if (g->isVisible() && g->firstEditableCell().isValid()) return g;
  return nullptr;
}

bool popupOpen() {
  if (QApplication::activePopupWidget()) return true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::Popup) == Qt::Popup) return true;
  return false;
}

// Whether the current cell lies wholly inside what the operator sees: the
// view's viewport and the viewport of every scroll area around it.
bool currentCellInView(EditGrid* grid) {
  QTableView* view = grid->view();
  const QRect cell = view->visualRect(view->currentIndex());
  if (!cell.isValid() || !view->viewport()->rect().contains(cell)) return false;
  for (QWidget* w = grid->parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      const QRect inArea(view->viewport()->mapTo(area->viewport(), cell.topLeft()), cell.size());
      if (!area->viewport()->rect().contains(inArea)) return false;
    }
  return true;
}

// Enter in the open editor of the current cell (or the view when none is open).
void pressEnter(EditGrid* grid) {
  QTableView* view = grid->view();
  QWidget* editor = view->indexWidget(view->currentIndex());
  QTest::keyClick(editor ? editor : view, Qt::Key_Return);
  QApplication::processEvents();
}

void shoot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Clicks a cell as the mouse does, then at once types into whatever has the
// focus, without waiting for anything.
void clickAndType(QAbstractItemView* view, const QModelIndex& at, const QString& keys) {
  const QPoint centre = view->visualRect(at).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
  for (QChar c : keys) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClick(target, c.toLatin1());
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
}

}  // namespace

class GridEditingTest : public QObject {
  Q_OBJECT
 private slots:
  // Whatever a failed check left open.
  void cleanup() {
    QList<QPointer<QDialog>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w)) open.append(d);
    for (const QPointer<QDialog>& d : open) delete d.data();
  }

  // Fault 1: a typed amount is stored, summed and saved as it is shown.
  void amountsAreStoredAsShown() {
    Fixture f;
    QPointer<ReturnForm> form = f.open<ReturnForm>("SB001");
    QVERIFY(form);
    using namespace business_tax;
    EditGrid* tax = form->detailGrid(0);
    const RArticleItem* scope = testing::sampleScope(f.session.dictionaries, "0.05");
    QVERIFY(scope);
    driver::pick(tax, 0, kTaxItem, QString::fromStdString(scope->TaxItemCode));
    driver::pick(tax, 0, kScope, QString::fromStdString(scope->ArticleItemCode));
    driver::type(tax, 0, kIncome, "1234.555");
    QCOMPARE(driver::shown(form, 0, 0, kIncome), QString("1234.56"));
    QCOMPARE(tax->grid().cell(0, kIncome), std::string("1234.56"));
    QCOMPARE(tax->grid().cell(0, kTurnover), std::string("1234.56"));
    QCOMPARE(driver::footer(form, 0, kTurnover), QString("1234.56"));
    QCOMPARE(tax->grid().cell(0, kTaxDue), std::string("61.73"));
    // Exponents, separators and full-width digits are refused by the row's rule.
    for (const QString& bad : {QString("1e3"), QString("1,000.00"), QString("１０００")}) {
      driver::type(tax, 0, kIncome, bad);
      QCOMPARE(driver::shown(form, 0, 0, kIncome), bad);
      form->save();
      QCOMPARE(QString::fromStdString(f.op.last().text), QString("第1行应税收入必须为金额！"));
      QVERIFY(form->isVisible());
    }
    driver::type(tax, 0, kIncome, "1234.555");
    form->save();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    const InfoList saved = searchIndex(testing::kSampleUser, "01", "", "", "SB001", "");
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0].TaxFinal, std::string("61.73"));
    const auto content = readMaterial(saved[0].FileName, testing::kSampleUser, "01", "SB001");
    QVERIFY(content);
    QCOMPARE(content->tables.at(0).details.at(0).at(0).at(kIncome), std::string("1234.56"));
  }

  // Fault 2: changing the 税种 of a row after its 计税依据 keeps the basis
  // (shown, in its list too), and the save is refused with the mismatch rule.
  void changedParentPickKeepsTheDependentCode() {
    Fixture f;
    QPointer<ReturnForm> form = f.open<ReturnForm>("SB003");
    QVERIFY(form);
    using namespace surcharge;
    EditGrid* grid = form->detailGrid(0);
    driver::pick(grid, 0, kKind, "10");
    driver::pick(grid, 0, kBasis, "100101");
    driver::type(grid, 0, kAmount, "1000");
    QCOMPARE(driver::shown(form, 0, 0, kTaxDue), QString("70.00"));
    driver::pick(grid, 0, kKind, "70");
    QCOMPARE(driver::shown(form, 0, 0, kBasis), QString("100101"));
    QCOMPARE(driver::shown(form, 0, 0, kRate), QString("7"));  // the rate of the code shown
    QCOMPARE(driver::shown(form, 0, 0, kTaxDue), QString("70.00"));

    // Opening the basis list shows the code as it is; passing through it,
    // with Enter or by leaving the cell, writes nothing else.
    QTableView* view = grid->view();
    const QModelIndex basis = grid->model()->index(0, kBasis);
    view->setCurrentIndex(basis);
    if (!view->indexWidget(basis)) view->edit(basis);
    auto* combo = qobject_cast<QComboBox*>(view->indexWidget(basis));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QString("100101"));
    QVERIFY2(combo->findText("700101") > 0, "the list is the new kind's");
    shoot(form, "dependent_pick_kept");
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(driver::shown(form, 0, 0, kBasis), QString("100101"));
    view->setCurrentIndex(basis);
    if (!view->indexWidget(basis)) view->edit(basis);
    view->setCurrentIndex(grid->model()->index(0, kAmount));  // leaves the open list
    QApplication::processEvents();
    QCOMPARE(driver::shown(form, 0, 0, kBasis), QString("100101"));

    form->save();
    QCOMPARE(f.op.last().text, std::string("第1行税种与计税依据不符！"));
    QVERIFY(form->isVisible());
    driver::pick(grid, 0, kBasis, "700101");  // the operator's own choice
    QCOMPARE(driver::shown(form, 0, 0, kBasis), QString("700101"));
    QCOMPARE(driver::shown(form, 0, 0, kTaxDue), QString("30.00"));
    form->save();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
  }

  // The same in the business tax return (税目, 征税范围) and in the
  // insurance return (费种名称, 品目代码).
  void everyDependentPickKeepsItsCode() {
    {
      Fixture f;
      QPointer<ReturnForm> form = f.open<ReturnForm>("SB001");
      using namespace business_tax;
      EditGrid* tax = form->detailGrid(0);
      driver::pick(tax, 0, kTaxItem, "0301");
      driver::pick(tax, 0, kScope, "030101");
      driver::type(tax, 0, kIncome, "1000");
      driver::pick(tax, 0, kTaxItem, "0303");
      QCOMPARE(driver::shown(form, 0, 0, kScope), QString("030101"));
      const QModelIndex scope = tax->model()->index(0, kScope);
      tax->view()->setCurrentIndex(scope);
      if (!tax->view()->indexWidget(scope)) tax->view()->edit(scope);
      auto* combo = qobject_cast<QComboBox*>(tax->view()->indexWidget(scope));
      QVERIFY(combo);
      QCOMPARE(combo->currentText(), QString("030101"));
      QTest::keyClick(combo, Qt::Key_Return);
      QApplication::processEvents();
      QCOMPARE(driver::shown(form, 0, 0, kScope), QString("030101"));
      form->save();
      QCOMPARE(f.op.last().text, std::string("第1行适用税目和征税范围不符！"));
    }
    {
      Fixture f;
      QPointer<TSocialInsuranceForm> form = f.open<TSocialInsuranceForm>("SHB01");
      QVERIFY(form);
      using namespace social_insurance;
      EditGrid* grid = form->detailGrid();
      driver::pick(grid, 0, kFeeType, "51");
      driver::pick(grid, 0, kItem, "510101");
      driver::type(grid, 0, kPayers, "3");
      driver::type(grid, 0, kBase, "10000");
      driver::pick(grid, 0, kFeeType, "52");
      QCOMPARE(driver::shown(grid, 0, kItem), QString("510101"));
      const QModelIndex item = grid->model()->index(0, kItem);
      grid->view()->setCurrentIndex(item);
      if (!grid->view()->indexWidget(item)) grid->view()->edit(item);
      auto* combo = qobject_cast<QComboBox*>(grid->view()->indexWidget(item));
      QVERIFY(combo);
      QCOMPARE(combo->currentText(), QString("510101"));
      grid->view()->setCurrentIndex(grid->model()->index(0, kBase));
      QApplication::processEvents();
      QCOMPARE(driver::shown(grid, 0, kItem), QString("510101"));
      form->save();
      QCOMPARE(f.op.last().text, std::string("第1行品目代码与费种名称不符！"));
    }
  }

  // Fault 4: Enter down the balance sheet keeps the current cell in view.
  void enterDownTheBalanceSheetKeepsTheCellInView() {
    Fixture f;
    QPointer<StatementForm> form = f.open<StatementForm>("CW001");
    QVERIFY(form);
    EditGrid* grid = form->grid();
    QTableView* view = grid->view();
    QVERIFY(view->currentIndex().isValid());
    int steps = 0, lowest = 0;
    for (; steps < 400; ++steps) {
      const int before = view->currentIndex().row();
      pressEnter(grid);
      const int row = view->currentIndex().row();
      QVERIFY2(currentCellInView(grid), qPrintable(QString("line row %1 out of view").arg(row)));
      QVERIFY2(view->indexWidget(view->currentIndex()), "no editor on the current cell");
      lowest = std::max(lowest, row);
      if (row < before) break;  // back at the top
    }
    QVERIFY(lowest > 40);
    QVERIFY2(form->scrollArea()->verticalScrollBar()->maximum() > 0, "the sheet does scroll");
    // Up again with the arrow keys, and a cell sent to by code.
    view->setCurrentIndex(grid->firstEditableCell());
    QApplication::processEvents();
    QVERIFY(currentCellInView(grid));
    for (int i = 0; i < 30; ++i) {
      QTest::keyClick(view, Qt::Key_Down);
      QApplication::processEvents();
      QVERIFY(currentCellInView(grid));
    }
  }

  // And down the annual return's main table, where a pick list off screen opens.
  void enterDownTheAnnualMainTableOpensTheRateList() {
    Fixture f;
    QPointer<TEnIncomeperYearForm> form = f.open<TEnIncomeperYearForm>("SB016");
    QVERIFY(form);
    EditGrid* grid = form->grid(annual::kMain);
    QTableView* view = grid->view();
    const int rateRow = annual::gridDefinition(annual::kMain).lineRow(annual::kRateLine);
    view->setCurrentIndex(grid->firstEditableCell());
    QApplication::processEvents();
    for (int steps = 0; steps < 200 && view->currentIndex().row() < rateRow; ++steps) {
      pressEnter(grid);
      QVERIFY2(currentCellInView(grid),
               qPrintable(QString("row %1 out of view").arg(view->currentIndex().row())));
    }
    QCOMPARE(view->currentIndex().row(), rateRow);
    auto* combo = qobject_cast<QComboBox*>(view->indexWidget(view->currentIndex()));
    QVERIFY2(combo, "the rate list of line 75 is open");
    QVERIFY(combo->isVisible());
    shoot(form, "annual_main_line75");
    combo->showPopup();
    QVERIFY(combo->view()->isVisible());
    combo->hidePopup();
    // Down with the arrow keys from the top again.
    view->setCurrentIndex(grid->firstEditableCell());
    QApplication::processEvents();
    for (int i = 0; i < 30; ++i) {
      QTest::keyClick(view, Qt::Key_Down);
      QApplication::processEvents();
      QVERIFY(currentCellInView(grid));
    }
  }

  // Fault 5: a click on the current cell and the keys typed at once.
  void keysTypedRightAfterAClickAreKept() {
    Fixture f;
    QPointer<ReturnForm> form = f.open<ReturnForm>("SB001");
    QVERIFY(form);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    using namespace business_tax;
    EditGrid* tax = form->detailGrid(0);
    QTableView* view = tax->view();
    const QModelIndex income = tax->model()->index(0, kIncome);
    view->setCurrentIndex(income);
    QWidget* editor = view->indexWidget(income);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Escape);  // the current cell without an editor
    QApplication::processEvents();
    QVERIFY(!view->indexWidget(income));
    QCOMPARE(view->currentIndex(), income);
    clickAndType(view, income, "1234.5");
    QCOMPARE(tax->grid().cell(0, kIncome), std::string("1234.50"));

    // And after a click on another cell, and on the cell just left.
    const QModelIndex deduction = tax->model()->index(0, kIncomeDeduction);
    clickAndType(view, deduction, "12");
    QCOMPARE(tax->grid().cell(0, kIncomeDeduction), std::string("12.00"));
    view->setCurrentIndex(income);
    QTest::keyClick(view->indexWidget(income), Qt::Key_Escape);
    QApplication::processEvents();
    clickAndType(view, income, "99");
    QCOMPARE(tax->grid().cell(0, kIncome), std::string("99.00"));

    // The declaration block the same.
    CellBlock* decl = form->declarationGrid();
    QModelIndex field;
    for (int r = 0; r < decl->block()->rowCount() && !field.isValid(); ++r)
      for (int c = 0; c < decl->block()->columnCount(); ++c)
        if (decl->block()->flags(decl->block()->index(r, c)) & Qt::ItemIsEditable) {
          field = decl->block()->index(r, c);
          break;
        }
    QVERIFY(field.isValid());
    decl->setCurrentIndex(field);
    if (QWidget* open = decl->indexWidget(field)) QTest::keyClick(open, Qt::Key_Escape);
    QApplication::processEvents();
    clickAndType(decl, field, "zhang");
    QCOMPARE(decl->block()->text(field.row(), field.column()), std::string("zhang"));
  }

  // Fault 6, in every form: the first editable cell is current and has the
  // focus, and no pick list is popped open.
  void everyFormOpensOnItsFirstEditableCell() {
    for (const char* type : kForms) {
      Fixture f;
      QPointer<QDialog> form = f.open(type);
      QVERIFY2(form, type);
      EditGrid* grid = firstEditableGrid(form);
      QVERIFY2(grid, type);
      QTableView* view = grid->view();
      QCOMPARE(view->currentIndex(), grid->firstEditableCell());
      QWidget* focus = form->focusWidget();
      QVERIFY2(focus == view || view->isAncestorOf(focus), type);
      QVERIFY2(!popupOpen(), type);
      if (std::string(type) == "SB003") shoot(form, "new_city_maintenance_return");
      delete form;
    }
  }

  // The editor-lifetime fault: a form closed, or deleted outright, while one
  // of its cell editors is open (text typed and not committed, or a pick
  // list popped open) reads nothing freed.
  void formsGoWithAnEditorOpen() {
    for (const char* type : kForms) {
      for (int way = 0; way < 3; ++way) {
        Fixture f;
        QPointer<QDialog> form = f.open(type);
        QVERIFY2(form, type);
        EditGrid* grid = firstEditableGrid(form);
        QVERIFY2(grid, type);
        QTableView* view = grid->view();
        const QModelIndex at = grid->firstEditableCell();
        view->setCurrentIndex(at);
        if (!view->indexWidget(at)) view->edit(at);
        QWidget* editor = view->indexWidget(at);
        QVERIFY2(editor, type);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText("12.5");
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && way == 2) combo->showPopup();
        if (way == 0) {
          delete form;  // outright, the editor still open
        } else {
          form->close();  // frees itself later
          QApplication::processEvents();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          delete form;
        }
        QApplication::processEvents();
        QVERIFY2(!form, type);
      }
    }
  }

  // The grid alone: its cells freed before it, an editor open.
  void gridOutlivingItsCellsReadsNothing() {
    Dictionaries d;
    GridDefinition def;
    def.columns = {{.heading = "金额", .amount = true, .footer = FooterKind::Sum}};
    auto data = std::make_unique<GridData>(def);
    auto* grid = new EditGrid(*data, {d, "SB001"});
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid));
    const QModelIndex at = grid->model()->index(0, 0);
    grid->view()->setCurrentIndex(at);
    if (!grid->view()->indexWidget(at)) grid->view()->edit(at);
    auto* line = qobject_cast<QLineEdit*>(grid->view()->indexWidget(at));
    QVERIFY(line);
    line->setText("5");
    data.reset();
    QVERIFY(!grid->model()->attached());
    QCOMPARE(grid->model()->rowCount(), 0);
    QVERIFY(!grid->model()->setData(at, "7"));
    grid->view()->setFocus();  // the editor loses the focus and would commit
    QApplication::processEvents();
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(grid->footerModel()->index(0, 0).data().toString(), QString());
    delete grid;
  }
};

QTEST_MAIN(GridEditingTest)
#include "grid_editing_test.moc"
