// The return input list and the kind chooser: new, reopen, delete, view.
#include "returns/tax_table_input_form.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "returns/business_tax.h"
#include "returns/return_form.h"
#include "store/guid.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"
#include "ui/link_delegate.h"

using namespace quill;
using namespace quill::business_tax;
using quill::testing::RecordingOperator;

namespace {

struct Fixture : testing::SampleWindowWorld {
  // The form is heap-allocated and given a runner, so every modal dialog goes to run() instead of
  // exec(). It is shown and waited on until exposed before the test drives it.
  TTaxTableInputForm* open() {
    auto* form = new TTaxTableInputForm(context);
    form->setModalRunner([this](QDialog* d) { run(d); });
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
  // Modal forms are handed to the script of the test instead of exec().
  void run(QDialog* d) {
    if (auto* chooser = qobject_cast<TtaxTableTypeForm*>(d)) {
      // The chooser gets the same runner, so the return form it opens also comes back to run(). It
      // selects chooserIndex, then confirms and closes.
      chooser->setModalRunner([this](QDialog* inner) { run(inner); });
      chooser->kindList()->setCurrentIndex(chooserIndex);
      if (const QByteArray dir = qgetenv("QUILL_SCREENSHOTS"); !dir.isEmpty())
        chooser->grab().save(QString::fromLocal8Bit(dir) + "/chooser.png");
      chooser->confirm();
      chooser->close();
      return;
    }
    if (auto* form = qobject_cast<ReturnForm*>(d)) {
      // Records objectName (e.g. "BusinessTaxForm") and runs the test's script while the form is
      // open.
      opened.push_back(form->objectName());
      if (onReturn) onReturn(form);
    } else {
      // A stored form with a frame of its own.
      opened.push_back(d->metaObject()->className());
      // Other dialogs are recorded by class name, e.g. "quill::TEnIncomeperYearForm", and closed
      // at once.
      d->close();
    }
  }

  // Chooser entry to select; index 0 yields the business tax return.
  int chooserIndex = 0;
  std::function<void(ReturnForm*)> onReturn;
  QStringList opened;
};

// Fills one row of a new business tax return and saves it.
void enterAndSave(ReturnForm* form, const RArticleItem& scope, const char* income) {
  // Fills row 0 of the first detail grid with tax item, scope and income, then saves; the save
  // reports through op.
  auto* model = form->detailGrid(0)->model();
  model->setData(model->index(0, kTaxItem), QString::fromStdString(scope.TaxItemCode));
  model->setData(model->index(0, kScope), QString::fromStdString(scope.ArticleItemCode));
  model->setData(model->index(0, kIncome), income);
  form->save();
}

// Subtracts the heading and footer rows.
int dataRows(Grid* grid) { return grid->gridModel()->rowCount() - 2; }

}  // namespace

class TaxTableInputFormTest : public QObject {
  Q_OBJECT
 private slots:
  void emptyMonthShowsHeadingAndFooterOnly() {
    Fixture f;
    QPointer<TTaxTableInputForm> form = f.open();
    QCOMPARE(form->enteredGrid()->gridModel()->rowCount(), 2);
    QCOMPARE(form->declaredGrid()->gridModel()->rowCount(), 2);
    // Column 4 is the action column with the delete link. Columns 5 and 6 are hidden; column 5
    // holds the material id read by the reopen check.
    QCOMPARE(form->enteredGrid()->gridModel()->text(0, 4), QString("操作"));
    QVERIFY(form->enteredGrid()->isColumnHidden(5));
    QVERIFY(form->enteredGrid()->isColumnHidden(6));
    form->close();
  }

  // New business tax return through the chooser, listed, reopened with its
  // values, then deleted after the question.
  void newReopenAndDelete() {
    Fixture f;
    // A scope with rate "0.05"; null means the sample has none, so the test stops.
    const RArticleItem* scope = testing::sampleScope(f.session.dictionaries, "0.05");
    QVERIFY(scope);
    QPointer<TTaxTableInputForm> form = f.open();
    f.onReturn = [&](ReturnForm* r) {
      QVERIFY(!r->materialId().empty());
      enterAndSave(r, *scope, "10000");
    };
    form->findChild<QPushButton*>("newButton")->click();
    QCOMPARE(f.opened, QStringList{"BusinessTaxForm"});
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QCOMPARE(dataRows(form->enteredGrid()), 1);
    GridModel* entered = form->enteredGrid()->gridModel();
    // Numbered 1; payable 10000 × 0.05 = 500.00; date from the fixed clock.
    QCOMPARE(entered->text(1, 0), QString("1"));
    QCOMPARE(entered->text(1, 2), QString("500.00"));
    QCOMPARE(entered->text(1, 3), QString("2026-12-11"));

    // A second one, so that deleting the first renumbers the second.
    f.onReturn = [&](ReturnForm* r) { enterAndSave(r, *scope, "200"); };
    // Income 200 gives 10.00, the row that must become number 1 after the first is deleted.
    form->findChild<QPushButton*>("newButton")->click();
    QCOMPARE(dataRows(form->enteredGrid()), 2);

    // Reopen the first: same values, same id, editable.
    std::string href, text;
    // Column 1 holds a link cell; parseLinkCell splits it into href, the file name, and display
    // text.
    QVERIFY(parseLinkCell(entered->text(1, 1).toStdString(), href, text));
    f.onReturn = [&](ReturnForm* r) {
      // The reopened form must carry the id from hidden column 5 and the href as file name. It
      // must show the saved payable and have Button1 visible, meaning editable.
      QCOMPARE(r->materialId(), entered->text(1, 5).toStdString());
      QCOMPARE(r->fileName(), href);
      QCOMPARE(r->detailGrid(0)->model()->index(0, kPayable).data().toString(),
               QString("500.00"));
      QVERIFY(r->findChild<QPushButton*>("Button1")->isVisibleTo(r));
    };
    form->enteredLinkClicked(QString::fromStdString(href), 1, 1);
    // Two new forms plus this reopen.
    QCOMPARE(f.opened.size(), 3);

    // Cancel changes nothing; OK deletes and renumbers.
    f.op.answers = {Answer::Cancel};
    // Column 4 is the delete link with href "SB001". The first question is answered Cancel, so two
    // rows remain; the second click goes on to delete.
    form->enteredLinkClicked("SB001", 1, 4);
    QCOMPARE(dataRows(form->enteredGrid()), 2);
    QCOMPARE(f.op.last().text, std::string("确定删除此申报表？"));
    QCOMPARE(f.op.last().caption, std::string("系统提示"));
    form->enteredLinkClicked("SB001", 1, 4);
    QCOMPARE(f.op.last().text, std::string("删除成功！"));
    QCOMPARE(dataRows(form->enteredGrid()), 1);
    // The survivor is renumbered 1 and shows 10.00, and the index holds one return.
    QCOMPARE(form->enteredGrid()->gridModel()->text(1, 0), QString("1"));
    QCOMPARE(form->enteredGrid()->gridModel()->text(1, 2), QString("10.00"));
    QCOMPARE(searchIndex(testing::kSampleUser, "01", "", "", "SB001", "").size(), size_t(1));
    form->close();
  }

  // The real modal path: the chooser and the return form run their own event
  // loops, are driven from inside them, and free themselves when closed.
  void modalDialogsRunAndFreeThemselves() {
    Fixture f;
    const RArticleItem* scope = testing::sampleScope(f.session.dictionaries, "0.05");
    // Without a runner, dialogs run real nested event loops, so a timer must drive them.
    auto* form = new TTaxTableInputForm(f.context);  // the default runner: exec()
    form->show();
    QStringList seen;
    QTimer driver;
    // Every 20 ms the timer acts on the active modal widget; seen makes it act once per dialog.
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      if (auto* chooser = qobject_cast<TtaxTableTypeForm*>(modal); chooser && !seen.contains("chooser")) {
        seen << "chooser";
        // Queued, so the driver returns before the next dialog's own loop starts.
        QMetaObject::invokeMethod(chooser->findChild<QPushButton*>("OkButton"), "click",
                                  Qt::QueuedConnection);
      } else if (auto* r = qobject_cast<ReturnForm*>(modal); r && !seen.contains("return")) {
        seen << "return";
        // Runs inside the return form's own loop.
        enterAndSave(r, *scope, "10000");
      }
    });
    driver.start();
    // Detects whether the form was deleted while the dialogs ran.
    QPointer<TTaxTableInputForm> alive = form;
    // Blocks until both nested loops have ended.
    form->newReturn();
    driver.stop();
    QCOMPARE(seen, (QStringList{"chooser", "return"}));
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QVERIFY(alive);
    QCOMPARE(dataRows(form->enteredGrid()), 1);
    // Polls until the top-level count falls to two or fewer, as the closed dialogs go away.
    QTRY_VERIFY(QApplication::topLevelWidgets().size() <= 2);  // the dialogs are gone
    form->close();
  }

  // The annual return, with a window of its own, opens from the chooser too.
  void annualReturnOpensFromTheChooser() {
    Fixture f;
    f.chooserIndex = 10;  // the enterprise income tax annual return
    QPointer<TTaxTableInputForm> form = f.open();
    form->findChild<QPushButton*>("newButton")->click();
    // The annual form is not a ReturnForm, so it takes run()'s class-name branch.
    QCOMPARE(f.opened, QStringList{"quill::TEnIncomeperYearForm"});
    form->close();
  }

  // A declared return opens in view mode from the declared grid.
  void declaredReturnOpensForViewing() {
    Fixture f;
    const RArticleItem* scope = testing::sampleScope(f.session.dictionaries, "0.03");
    QPointer<TTaxTableInputForm> form = f.open();
    f.onReturn = [&](ReturnForm* r) { enterAndSave(r, *scope, "100"); };
    form->findChild<QPushButton*>("newButton")->click();
    // at(0) throws if the save did not reach the index.
    RSimpleInfo state = searchIndex(testing::kSampleUser, "01", "", "", "SB001", "").at(0);
    // Marking it uploaded, then calling rebuild(), moves it from the entered grid to the declared
    // one. The list is not refreshed without rebuild.
    state.TaxStutasCode = "2";
    state.TaxStutasName = "已上传";
    state.OccurTime = "2026-12-11";
    QVERIFY(setMaterialState(state));
    form->rebuild();
    QCOMPARE(dataRows(form->enteredGrid()), 0);
    QCOMPARE(dataRows(form->declaredGrid()), 1);
    QCOMPARE(form->declaredGrid()->gridModel()->text(1, 3), QString("已上传"));

    f.onReturn = [&](ReturnForm* r) {
      // View mode: Button1 is hidden and income is not editable.
      QVERIFY(!r->findChild<QPushButton*>("Button1")->isVisibleTo(r));
      QVERIFY(!(r->detailGrid(0)->model()->index(0, kIncome).flags() & Qt::ItemIsEditable));
    };
    form->declaredLinkClicked(QString::fromStdString(state.FileName), 1, 1);
    QCOMPARE(f.opened.size(), 2);
    form->close();
  }

  // A click on the anchor itself, not beside it, delivers the link.
  void linkDelegateReportsClicksOnTheAnchor() {
    Fixture f;
    const RArticleItem* scope = testing::sampleScope(f.session.dictionaries, "0.03");
    QPointer<TTaxTableInputForm> form = f.open();
    f.onReturn = [&](ReturnForm* r) { enterAndSave(r, *scope, "100"); };
    form->findChild<QPushButton*>("newButton")->click();
    Grid* grid = form->enteredGrid();
    auto* links = qobject_cast<LinkDelegate*>(grid->itemDelegate());
    QVERIFY(links);
    QSignalSpy clicked(links, &LinkDelegate::linkClicked);
    // Row 1, column 4 is the delete link cell.
    const QModelIndex del = grid->gridModel()->index(1, 4);
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.rect = grid->visualRect(del);
    // anchorRect gives the link text's area inside the cell, which must be non-empty for the
    // clicks below to mean anything.
    const QRect anchor = links->anchorRect(option, del);
    QVERIFY(!anchor.isEmpty());
    // The cell's left edge on the anchor's row is inside the cell but outside the anchor, so no
    // signal fires.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(option.rect.left() + 1, anchor.center().y()));
    QCOMPARE(clicked.size(), 0);
    // The anchor click triggers the delete question; Cancel keeps the row.
    f.op.answers = {Answer::Cancel};
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, anchor.center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].toString(), QString("SB001"));
    QCOMPARE(f.op.last().text, std::string("确定删除此申报表？"));
    const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
    if (!dir.isEmpty()) form->grab().save(QString::fromLocal8Bit(dir) + "/input_list.png");
    form->close();
  }

  // A new return of a kind stored for an earlier month offers to start from
  // it: Cancel opens the empty form, OK last month's codes without its
  // amounts, named in the status bar; a code since withdrawn blocks the save.
  void newReturnStartsFromTheLastOne() {
    Fixture f;
    const RArticleItem* scope = testing::sampleScope(f.session.dictionaries, "0.05");
    QVERIFY(scope);
    const std::string item = scope->TaxItemCode, scopeCode = scope->ArticleItemCode;
    // October's return, saved in November.
    GridData tax(businessTaxGrid()), withheld(businessWithholdingGrid());
    // October's return is built and saved directly, bypassing the form. recalculate fills its
    // payable from the dictionaries.
    tax.setCell(0, kTaxItem, item);
    tax.setCell(0, kScope, scopeCode);
    tax.setCell(0, kIncome, "10000");
    tax.recalculate(0, {f.session.dictionaries, "SB001"});
    const Date november{2026, 11, 10};
    // The monthly default period for 10 November is the one the question names as October 2026.
    const ReturnInput october{newMaterialId(), defaultPeriod(HeaderKind::Monthly, november),
                              defaultHeaderValues(f.session), declarationCells(), {&tax, &withheld}};
    // The returned file name appears in the status text when the next form starts from it.
    const std::string file = saveReturn(businessTaxDefinition(), october, f.session, november);
    const QString question = "是否以上期（2026年10月）的申报表为底稿？";
    auto stored = [] { return searchIndex(testing::kSampleUser, "01", "", "", "SB001", "").size(); };
    QPointer<TTaxTableInputForm> form = f.open();

    // Cancel gives an empty first row and no status text.
    f.op.answers = {Answer::Cancel};
    f.onReturn = [&](ReturnForm* r) {
      QCOMPARE(QString::fromStdString(f.op.last().text), question);
      QCOMPARE(f.op.last().caption, std::string("系统提示"));
      QCOMPARE(r->detailGrid(0)->model()->index(0, kTaxItem).data().toString(), QString());
      QCOMPARE(r->statusText(), QString());
    };
    form->findChild<QPushButton*>("newButton")->click();
    // opened counts only forms that reached run(); the chooser is not recorded.
    QCOMPARE(f.opened.size(), 1);

    // This time the question is not cancelled. Codes carry over, but income and payable stay blank
    // until entered.
    f.onReturn = [&](ReturnForm* r) {
      QCOMPARE(QString::fromStdString(f.op.last().text), question);
      auto* model = r->detailGrid(0)->model();
      QCOMPARE(model->index(0, kTaxItem).data().toString(), QString::fromStdString(item));
      QCOMPARE(model->index(0, kScope).data().toString(), QString::fromStdString(scopeCode));
      QCOMPARE(model->index(0, kIncome).data().toString(), QString());
      QCOMPARE(model->index(0, kPayable).data().toString(), QString());
      QCOMPARE(r->statusText(), QString::fromStdString("本表以上期（2026年10月）的申报表 " + file + " 为底稿"));
      QCOMPARE(stored(), size_t(1));  // nothing saved before 保存
      if (const QByteArray dir = qgetenv("QUILL_SCREENSHOTS"); !dir.isEmpty())
        r->grab().save(QString::fromLocal8Bit(dir) + "/started_from_last.png");
      model->setData(model->index(0, kIncome), "200");
      // Entering 200 recomputes payable as 10.00 at once.
      QCOMPARE(model->index(0, kPayable).data().toString(), QString("10.00"));
      r->save();
    };
    form->findChild<QPushButton*>("newButton")->click();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QCOMPARE(stored(), size_t(2));

    // The scope withdrawn from today's dictionaries: kept, marked, refused.
    std::erase_if(f.session.dictionaries.ArticleItemList.records,
                  [&](const RArticleItem& a) { return a.ArticleItemCode == scopeCode; });
    // Removing the scope from the session's dictionaries makes the carried-over code unknown. The
    // save names row 1 and the code.
    const std::string refused = "第1行的代码“" + scopeCode + "”已不在代码字典中，请重新选择！";
    f.onReturn = [&](ReturnForm* r) {
      auto* model = r->detailGrid(0)->model();
      const QModelIndex at = model->index(0, kScope);
      // The withdrawn code is kept in its cell and flagged with a tooltip and a background. Saving
      // is refused, so the count stays at 2.
      QCOMPARE(at.data().toString(), QString::fromStdString(scopeCode));
      QCOMPARE(at.data(Qt::ToolTipRole).toString(), QString("该代码已不在代码字典中，请重新选择"));
      QVERIFY(at.data(Qt::BackgroundRole).isValid());
      model->setData(model->index(0, kIncome), "100");
      r->save();
      QCOMPARE(f.op.last().text, refused);
      if (const QByteArray dir = qgetenv("QUILL_SCREENSHOTS"); !dir.isEmpty())
        r->grab().save(QString::fromLocal8Bit(dir) + "/withdrawn_code.png");
    };
    form->findChild<QPushButton*>("newButton")->click();
    QCOMPARE(f.op.last().text, refused);
    QCOMPARE(stored(), size_t(2));
    form->close();
  }
};

QTEST_MAIN(TaxTableInputFormTest)
#include "tax_table_input_form_test.moc"
