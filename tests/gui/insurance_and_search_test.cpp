// The social insurance windows (input list, chooser, return form, upload
// list) and the four history searches, which open every material read-only.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "insurance/insurance_forms.h"
#include "insurance/social_insurance.h"
#include "persontax/detail.h"
#include "queries/search_forms.h"
#include "statements/statements.h"
#include "support/sample_taxpayer.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"

using namespace quill;
using namespace quill::social_insurance;

namespace {

// Writes a picture only when QUILL_SCREENSHOTS names a folder; otherwise the call does nothing, so
// the tests run the same either way.
void shoot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Types one row of the detail grid as the operator does.
void enterRow(TSocialInsuranceForm* form, int row, const char* fee, const char* item,
              const char* base) {
  // Goes through the model's setData, as an edit from the view would, so the grid's own reaction
  // to a typed cell runs for each of the four cells. The payer count is always 3.
  GridDataModel* m = form->detailGrid()->model();
  m->setData(m->index(row, kFeeType), fee);
  m->setData(m->index(row, kItem), item);
  m->setData(m->index(row, kPayers), "3");
  m->setData(m->index(row, kBase), base);
}

// Routes every dialog the windows under test would show modally through run, so a test can check
// it and go on instead of waiting on it.
struct Fixture : testing::SampleWindowWorld {
  std::function<void(QDialog*)> onDialog;
  void run(QDialog* d) {
    // The type chooser is answered here in every test: it takes the preselected type and closes.
    // The return form it opens comes back through run and is handed to onDialog.
    if (auto* chooser = qobject_cast<TtaxTableTypeForm*>(d)) {
      // Set before confirm, so the form the chooser opens from confirm goes through this same run
      // and is not shown for real.
      chooser->setModalRunner([this](QDialog* inner) { run(inner); });
      shoot(chooser, "insurance_chooser");
      chooser->confirm();
      chooser->close();
      return;
    }
    if (onDialog) onDialog(d);
  }
  // Waits until the window is exposed so later clicks, geometry and grabs see it laid out; a
  // failed wait is ignored.
  template <class Form>
  Form* show(Form* form) {
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
};

// What an operator could still change or save in a window shown read-only:
// visible saving buttons, enabled editors, editable grid cells.
QStringList whatCanChange(QDialog* d) {
  // Returns an empty list for a truly read-only window, so callers compare the result with an
  // empty QStringList and a failure prints each offender.
  QStringList found;
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->isVisibleTo(d) && b->text() != "返回") found << "button " + b->text();
  for (QDateEdit* e : d->findChildren<QDateEdit*>())
    if (e->isVisibleTo(d) && e->isEnabled()) found << "picker " + e->objectName();
  for (QComboBox* c : d->findChildren<QComboBox*>())
    if (c->isVisibleTo(d) && c->isEnabled()) found << "list " + c->objectName();
  // The line edits inside date pickers and combo boxes are skipped, because those widgets are
  // already judged by their own enabled state above.
  for (QLineEdit* e : d->findChildren<QLineEdit*>())
    if (e->isVisibleTo(d) && e->isEnabled() && !e->isReadOnly() &&
        !qobject_cast<QDateEdit*>(e->parentWidget()) && !qobject_cast<QComboBox*>(e->parentWidget()))
      found << "edit " + e->objectName();
  for (QAbstractItemView* v : d->findChildren<QAbstractItemView*>()) {
    if (!v->isVisibleTo(d) || !v->model()) continue;
    const QAbstractItemModel* m = v->model();
    // Only the first four rows of each view are checked; std::min keeps shorter models in range.
    for (int r = 0; r < std::min(m->rowCount(), 4); ++r)
      for (int c = 0; c < m->columnCount(); ++c)
        if (m->flags(m->index(r, c)) & Qt::ItemIsEditable)
          found << QString("cell %1 %2,%3").arg(v->objectName()).arg(r).arg(c);
  }
  // Widgets with the same text or object name are reported once.
  found.removeDuplicates();
  return found;
}

}  // namespace

class InsuranceAndSearchTest : public QObject {
  Q_OBJECT
 private slots:
  // Drives a new return from the input list through the chooser, then reopens it by its link and
  // deletes it.
  void newReturnIsSavedListedReopenedAndDeleted() {
    Fixture f;
    QString savedName;
    f.onDialog = [&](QDialog* d) {
      auto* form = qobject_cast<TSocialInsuranceForm*>(d);
      QVERIFY(form);
      QCOMPARE(form->windowTitle(), QString("岚泽省社会保险费缴费申报表"));
      // The header's payment method cell on a new form reads 实时扣款.
      QCOMPARE(form->headerGrid()->block()->text(0, 5), std::string("实时扣款"));
      QCOMPARE(form->findChild<QDateEdit*>("DateTimePicker1")->date(), QDate(2026, 11, 1));
      enterRow(form, 0, "51", "510101", "10000");
      enterRow(form, 1, "52", "520101", "10000");
      form->levyTypeList()->setCurrentIndex(1);
      // Row 0 has a base of 10000 under item 510101, and its paid amount is 2000.00, i.e. 20%.
      QCOMPARE(form->detailGrid()->grid().cell(0, kPaid), std::string("2000.00"));
      shoot(form, "social_insurance_form");
      form->save();
      // Kept so the reopen step below can pass the same file name as the link.
      savedName = QString::fromStdString(form->fileName());
    };
    auto* list = f.show(new TInsuranceInputForm(f.context));
    list->setModalRunner([&](QDialog* d) { f.run(d); });
    list->newReturn();
    QCOMPARE(f.op.shown.back().text, std::string("保存成功！"));
    GridModel* entered = list->enteredGrid()->gridModel();
    // An empty entered list still holds two rows, as after the delete below, so three means
    // exactly one return.
    QCOMPARE(entered->rowCount(), 3);
    QVERIFY(entered->text(1, 1).contains("社会保险费缴费申报表"));
    // The listed total is 2150.00: row 0's 2000.00 plus 150.00 for row 1.
    QCOMPARE(entered->text(1, 2), QString("2150.00"));
    QCOMPARE(entered->text(0, 4), QString("操作"));
    QVERIFY(list->enteredGrid()->isColumnHidden(3));
    shoot(list, "insurance_input_list");

    // Reopened from its link: the stored entries, the filed method by its name.
    bool reopened = false;
    f.onDialog = [&](QDialog* d) {
      auto* form = qobject_cast<TSocialInsuranceForm*>(d);
      QVERIFY(form);
      reopened = true;
      QCOMPARE(form->headerGrid()->block()->text(0, 5), std::string("实时扣款"));
      QCOMPARE(form->detailGrid()->grid().cell(1, kItem), std::string("520101"));
      // The reopened form shows the same levy type picked at index 1 before saving. It is compared
      // by its text, not its index.
      QCOMPARE(form->levyTypeList()->currentText(), form->levyTypeList()->itemText(1));
      QVERIFY(form->saveButton()->isVisibleTo(form));
    };
    // Column 1 is the name link; it opens the saved file again for editing, so the save button is
    // still shown.
    list->enteredLinkClicked(savedName, 1, 1);
    QVERIFY(reopened);

    // The single Ok answers the confirmation that the delete in column 4 asks for.
    f.op.answers = {Answer::Ok};
    list->enteredLinkClicked("SHB01", 1, 4);
    QCOMPARE(f.op.shown.back().text, std::string("删除成功！"));
    QCOMPARE(entered->rowCount(), 2);
    // The delete removes the return from the stored list too, not only from the grid.
    QVERIFY(insuranceListGet(f.clock.today(), f.session.UserID).entered.empty());
    list->close();
  }

  // Each refused save and the failed write leave the form open with what was typed.
  void faultsAndFailedWritesKeepTheFormOpenWithItsEntries() {
    Fixture f;
    QPointer<TSocialInsuranceForm> form = f.show(new TSocialInsuranceForm(f.context));
    // A form with no rows is refused before any checks on the rows.
    form->save();
    QCOMPARE(f.op.shown.back().text, std::string("至少有一条申报数据！"));
    enterRow(form, 0, "51", "510101", "10000");
    GridDataModel* m = form->detailGrid()->model();
    // A fractional payer count is refused with an error caption and the row number counted from 1.
    m->setData(m->index(0, kPayers), "3.5");
    form->save();
    QCOMPARE(f.op.shown.back().text, std::string("第1行缴费人数必须为整数！"));
    QCOMPARE(f.op.shown.back().caption, std::string("错误提示"));
    m->setData(m->index(0, kPayers), "3");

    // Without the index file the save cannot be recorded, and the form must report an unknown
    // failure rather than close.
    std::filesystem::remove(indexPath(f.session.UserID));  // the write fails
    form->save();
    QCOMPARE(f.op.shown.back().text, std::string("未知原因保存失败！"));
    QVERIFY(form && form->isVisible());
    // The base typed as 10000 is kept, shown with two decimals.
    QCOMPARE(form->detailGrid()->grid().cell(0, kBase), std::string("10000.00"));
    form->close();
  }

  void statusBarNamesTheLevyType() {
    Fixture f;
    QPointer<TSocialInsuranceForm> form = f.show(new TSocialInsuranceForm(f.context));
    QComboBox* levy = form->levyTypeList();
    QVERIFY(levy->count() > 1);
    // The signal is emitted by hand because setCurrentIndex does not emit textActivated; only a
    // user pick does.
    emit levy->textActivated(levy->itemText(1));
    QCOMPARE(form->statusText(),
             QString::fromStdString(levyTypeName(f.session.dictionaries,
                                                 levy->itemText(1).toStdString())));
    QVERIFY(!form->statusText().isEmpty());
    form->close();
  }

  void uploadListShowsEnteredReturnsAndWantsATick() {
    Fixture f;
    // Builds and stores one insurance return without a window: base 100 under 510101.
    GridData g(socialInsuranceGrid());
    g.edit(0, kFeeType, "51", {f.session.dictionaries, "SHB01"});
    g.edit(0, kItem, "510101", {f.session.dictionaries, "SHB01"});
    g.edit(0, kBase, "100", {f.session.dictionaries, "SHB01"});
    SocialInput input{"A-1", "", socialPeriod(f.clock.today()), newSocialHeader(f.session), {}, &g};
    saveSocialReturn(input, f.session, f.clock.today());
    auto* list = f.show(new TInsuranceDeclareForm(f.context, f.session));
    GridModel* m = list->grid()->gridModel();
    QCOMPARE(m->text(0, 2), QString("应纳税额"));
    QCOMPARE(m->text(1, 1), QString("社会保险费缴费申报表"));
    // 20% of the base of 100 gives 20.00 in the amount column.
    QCOMPARE(m->text(1, 2), QString("20.00"));
    QCOMPARE(m->text(1, 3), QString("2026年11月"));
    QCOMPARE(list->windowTitle(), QString("社保信息在线上传"));
    shoot(list, "insurance_declare_list");
    // No row is ticked, so the upload is refused.
    list->upload();
    QCOMPARE(f.op.shown.back().text, std::string("请选择至少一张申报表！"));
    list->close();
  }

  // One material of each class, found by the four searches and opened read-only.
  void searchesFindAndOpenEveryClassReadOnly() {
    // Stores one material of each class the four searches cover: a business return, an insurance
    // return marked as answered, a statement and a personal tax detail.
    Fixture f;
    const Date today = f.clock.today();
    testing::saveSampleReturn(f, "R-1", "1000");
    GridData g(socialInsuranceGrid());
    g.edit(0, kFeeType, "51", {f.session.dictionaries, "SHB01"});
    g.edit(0, kItem, "510101", {f.session.dictionaries, "SHB01"});
    g.edit(0, kBase, "100", {f.session.dictionaries, "SHB01"});
    const std::string shb = saveSocialReturn(
        {"S-1", "", socialPeriod(today), newSocialHeader(f.session), {}, &g}, f.session, today);
    RSimpleInfo uploaded;
    uploaded.MaterialId = "S-1";
    uploaded.DataClassCode = "04";
    uploaded.MaterialTypeCode = "SHB01";
    uploaded.UserId = f.session.UserID;
    uploaded.TaxStutasCode = "7";
    uploaded.TaxStutasName = "入库";
    uploaded.DeclareDate = uploaded.OccurTime = isoText(today);
    // The insurance return S-1 gets the given state, so its search finds it under status index 2
    // rather than the entered one.
    QVERIFY(setMaterialState(uploaded));
    const StatementDefinition& cw = *statementDefinition("CW001");
    GridData sheet(cw.grid);
    saveStatement(cw, sheet, newStatementFields(cw, f.session, today), "C-1", "0", f.session, today);
    GridData summary(persontax::summaryGrid()), detail(persontax::detailGrid());
    const persontax::DetailHeader header = persontax::newHeader(f.session.dictionaries, today);
    persontax::saveDetail(persontax::collectMaterial(header, summary, detail, today),
                          persontax::indexEntry("P-1", header, summary, kStatusEnteredNotUploaded,
                                                f.session, today),
                          f.session);

    // kind is the index to pick in the kind list, or -1 to leave it; status is the status list
    // index; grid is the result grid the material must appear in; opens is the class name the
    // opened dialog must inherit.
    struct Case {
      HistorySearchForm* form;
      int kind, status;
      size_t grid;
      const char* shot;
      const char* opens;
    };
    const Case cases[] = {
        {new TSearchDeclareInfoForm(f.context), 1, 1, 1, "search_returns", "quill::TBusinessTaxForm"},
        {new TSearchShbInfoForm(f.context), -1, 2, 0, "search_insurance", "quill::TSocialInsuranceForm"},
        {new TSearchCwForm(f.context), 1, 1, 0, "search_statements", "quill::TCW001Form"},
        {new TSearchPersonalTaxForm(f.context), -1, 1, 0, "search_details", "quill::TAgentOfPersonalTaxForm"},
    };
    for (const Case& c : cases) {
      QPointer<HistorySearchForm> form = f.show(c.form);
      form->setModalRunner([&](QDialog* d) { f.run(d); });
      if (c.kind >= 0) form->kindList()->setCurrentIndex(c.kind);
      form->statusList()->setCurrentIndex(c.status);
      form->query();
      for (size_t g2 = 0; g2 < form->gridCount(); ++g2)
        QCOMPARE(form->grid(g2)->gridModel()->rowCount(), g2 == c.grid ? 3 : 2);
      shoot(form, c.shot);

      int opened = 0;
      f.onDialog = [&](QDialog* d) {
        ++opened;
        // inherits takes the qualified class name, and the same name is printed if the check
        // fails.
        QVERIFY2(d->inherits(c.opens), c.opens);
        QCOMPARE(whatCanChange(d), QStringList());
        bool back = false;
        for (QPushButton* b : d->findChildren<QPushButton*>())
          back |= b->isVisibleTo(d) && b->text() == "返回";
        QVERIFY(back);
        shoot(d, QString(c.shot) + "_view");
      };
      form->linkClicked(c.grid, "", 1, 0);  // the row number opens nothing
      QCOMPARE(opened, 0);
      // Column 1 of the first data row carries the link text, which is passed back as the href.
      const QString href = form->grid(c.grid)->gridModel()->text(1, 1);
      form->linkClicked(c.grid, href, 1, 1);
      QCOMPARE(opened, 1);
      form->close();
    }
    // The insurance file name saved earlier begins with the type code SHB01.
    QCOMPARE(QString::fromStdString(shb).left(5), QString("SHB01"));
  }

  // An upload the server answered with any state (here 待解) stays under
  // "已申报" with the state's name, and opens from there to be viewed.
  void answeredReturnStaysDeclared() {
    Fixture f;
    const Date today = f.clock.today();
    GridData g(socialInsuranceGrid());
    g.edit(0, kFeeType, "51", {f.session.dictionaries, "SHB01"});
    g.edit(0, kItem, "510101", {f.session.dictionaries, "SHB01"});
    g.edit(0, kBase, "100", {f.session.dictionaries, "SHB01"});
    // The return is saved as entered first, then given the pending state, which moves it from the
    // entered list to the declared one.
    const std::string file = saveSocialReturn(
        {"S-5", "", socialPeriod(today), newSocialHeader(f.session), {}, &g}, f.session, today);
    RSimpleInfo answered;
    answered.MaterialId = "S-5";
    answered.DataClassCode = kClassInsurance;
    answered.MaterialTypeCode = "SHB01";
    answered.UserId = f.session.UserID;
    answered.TaxStutasCode = kStatusPendingRemittance.code;
    answered.TaxStutasName = kStatusPendingRemittance.name;
    answered.DeclareDate = answered.OccurTime = isoText(today);
    QVERIFY(setMaterialState(answered));

    auto* list = f.show(new TInsuranceInputForm(f.context));
    // Two rows is the empty entered list, so the answered return has left it.
    QCOMPARE(list->enteredGrid()->gridModel()->rowCount(), 2);
    GridModel* declared = list->declaredGrid()->gridModel();
    QCOMPARE(declared->rowCount(), 3);
    QVERIFY(declared->text(1, 1).contains("社会保险费缴费申报表"));
    QCOMPARE(declared->text(1, 2), QString("20.00"));
    // The state column shows the name of the state the server set, here 待解.
    QCOMPARE(declared->text(1, 3), QString("待解"));
    shoot(list, "insurance_input_answered");
    int viewed = 0;
    list->setModalRunner([&](QDialog* d) {
      auto* form = qobject_cast<TSocialInsuranceForm*>(d);
      QVERIFY(form);
      ++viewed;
      QCOMPARE(whatCanChange(d), QStringList());
    });
    // Opening from the declared list must give a window where nothing can be changed or saved.
    list->declaredLinkClicked(QString::fromStdString(file), 1, 1);
    QCOMPARE(viewed, 1);
    list->close();
  }

  // A detail list opened from its search shows its declaration date, unless
  // its state is still "1" (entered, not uploaded).
  void detailFromTheSearchShowsItsDateOnceUploaded() {
    Fixture f;
    const Date today = f.clock.today();
    GridData summary(persontax::summaryGrid()), detail(persontax::detailGrid());
    persontax::DetailHeader header = persontax::newHeader(f.session.dictionaries, today);
    // Two details are saved, P-1 for the header's period and P-5 for the month before.
    for (const char* id : {"P-1", "P-5"}) {
      persontax::saveDetail(
          persontax::collectMaterial(header, summary, detail, today),
          persontax::indexEntry(id, header, summary, kStatusEnteredNotUploaded, f.session, today),
          f.session);
      // Moving the period back makes the second detail a different month from the first.
      header.period = previousMonth(header.period.begin);
    }
    RSimpleInfo answered;
    answered.MaterialId = "P-5";
    answered.DataClassCode = kClassPersonalTax;
    answered.MaterialTypeCode = "GS001";
    answered.UserId = f.session.UserID;
    answered.TaxStutasCode = kStatusPendingRemittance.code;
    answered.TaxStutasName = kStatusPendingRemittance.name;
    answered.DeclareDate = answered.OccurTime = isoText(today);
    // Only P-5 is marked as answered; P-1 stays entered, not uploaded.
    QVERIFY(setMaterialState(answered));

    QPointer<HistorySearchForm> search = f.show(new TSearchPersonalTaxForm(f.context));
    search->query();
    GridModel* found = search->grid(0)->gridModel();
    // Two data rows between the grid's two fixed rows.
    QCOMPARE(found->rowCount(), 4);
    for (int row : {1, 2}) {
      // The rows' order is not assumed; the state text tells which of the two was uploaded.
      const bool uploaded = found->text(row, 3) == "待解";
      int opened = 0;
      search->setModalRunner([&](QDialog* d) {
        ++opened;
        auto* date = d->findChild<QDateEdit*>("DateTimePicker3");
        QVERIFY(date);
        // The declaration date is shown only for the uploaded detail, and it is never editable.
        QCOMPARE(date->isVisibleTo(d), uploaded);
        QVERIFY(!date->isEnabled());
        if (uploaded) {
          QCOMPARE(date->date(), QDate(2026, 12, 11));
          shoot(d, "search_detail_uploaded_view");
        }
      });
      search->linkClicked(0, found->text(row, 1), row, 1);
      QCOMPARE(opened, 1);
    }
    search->close();
  }

  void startAfterEndIsRefused() {
    Fixture f;
    auto* form = f.show(new TSearchDeclareInfoForm(f.context));
    // A start date after the end date must be refused before any search runs.
    form->fromPicker()->setDate(QDate(2026, 12, 31));
    form->toPicker()->setDate(QDate(2026, 12, 1));
    form->query();
    QCOMPARE(f.op.shown.back().text, std::string("录入日期起应小于录入日期止！"));
    QCOMPARE(f.op.shown.back().caption, std::string("错误提示"));
    form->close();
  }
};

QTEST_MAIN(InsuranceAndSearchTest)
#include "insurance_and_search_test.moc"
