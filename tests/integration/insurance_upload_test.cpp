// Last month's social insurance return through the real windows against the
// running stand-in service: entered through the chooser for two fee types,
// saved, listed as entered, uploaded from the upload list, listed as declared
// with the answered status, and found by the insurance search, read-only.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "insurance/insurance_forms.h"
#include "insurance/social_insurance.h"
#include "queries/search_forms.h"
#include "window_world.h"
#include "support/return_form_driver.h"
#include "support/sample_taxpayer.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"

using namespace quill;
using quill::testing::driver::enter;
using namespace quill::social_insurance;

namespace {

// The service answers the upload with a state the client records as "已上传".
struct World : integration::WindowWorld {
  World() : WindowWorld("result=0\n") {}
};

}  // namespace

class InsuranceUploadTest : public QObject {
  Q_OBJECT
 private slots:
  void enteredUploadedDeclaredAndFound() {
    World w;
    std::function<void(QDialog*)> onForm;
    std::function<void(QDialog*)> run = [&](QDialog* d) {
      // Every modal dialog opened during the test comes through this runner. The chooser gets the
      // same runner, so the form it opens also lands here. Its default kind must already be the
      // provincial insurance form, so it is confirmed unchanged. Any other dialog is shown and
      // handed to whatever onForm holds at that moment.
      if (auto* chooser = qobject_cast<TtaxTableTypeForm*>(d)) {
        chooser->setModalRunner(run);
        QCOMPARE(chooser->kindList()->currentText(), QString("岚泽省社会保险费缴费申报表"));
        chooser->confirm();
        chooser->close();
      } else {
        d->show();
        if (onForm) onForm(d);
      }
    };

    auto* input = new TInsuranceInputForm(w.context);
    input->setModalRunner(run);
    input->show();
    // onForm has to be set before newReturn, because the chooser and the form both run
    // synchronously inside that call. The period pickers default to the whole of November 2026.
    // Two detail lines, fee types 51 and 52 with 12 payers and a base of 10000 each, are filled in
    // and saved.
    onForm = [&](QDialog* d) {
      auto* f = qobject_cast<TSocialInsuranceForm*>(d);
      QVERIFY(f);
      QCOMPARE(f->findChild<QDateEdit*>("DateTimePicker1")->date(), QDate(2026, 11, 1));
      QCOMPARE(f->findChild<QDateEdit*>("DateTimePicker2")->date(), QDate(2026, 11, 30));
      enter(f->detailGrid(), 0, kFeeType, "51");
      enter(f->detailGrid(), 0, kItem, "510101");
      enter(f->detailGrid(), 0, kPayers, "12");
      enter(f->detailGrid(), 0, kBase, "10000");
      enter(f->detailGrid(), 1, kFeeType, "52");
      enter(f->detailGrid(), 1, kItem, "520101");
      enter(f->detailGrid(), 1, kPayers, "12");
      enter(f->detailGrid(), 1, kBase, "10000");
      f->save();
    };
    input->newReturn();
    QCOMPARE(w.op.last().text, std::string("保存成功！"));
    // The entered grid keeps a heading row and a closing row around its data, so one saved return
    // gives three rows. The declared grid still holds only its two fixed rows. The 2150.00 in
    // column 2 includes the 150.00 paid on the second fee line, which is checked when the return
    // is viewed.
    QCOMPARE(input->enteredGrid()->gridModel()->rowCount(), 3);
    QCOMPARE(input->enteredGrid()->gridModel()->text(1, 2), QString("2150.00"));
    QCOMPARE(input->declaredGrid()->gridModel()->rowCount(), 2);

    auto* declare = new TInsuranceDeclareForm(w.context, w.session);
    declare->show();
    GridModel* rows = declare->grid()->gridModel();
    QCOMPARE(rows->rowCount(), 3);
    // Row 1 is the only entered return. Once uploaded it leaves the upload list, which drops back
    // to its two fixed rows.
    rows->setChecked(1, true);
    declare->upload();
    QCOMPARE(w.op.last().caption, std::string("成功提示"));
    QCOMPARE(rows->rowCount(), 2);  // nothing left to upload
    declare->close();

    // The index entry for the insurance return carries status code "2" once the service has
    // answered the upload.
    const InfoList stored = searchIndex(testing::kSampleUser, "04", "", "", "SHB01", "");
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].TaxStutasCode, std::string("2"));

    // rebuild reloads both grids from the index. The return moves from the entered grid to the
    // declared one, where column 3 shows the answered status.
    input->rebuild();
    QCOMPARE(input->enteredGrid()->gridModel()->rowCount(), 2);
    QCOMPARE(input->declaredGrid()->gridModel()->rowCount(), 3);
    QCOMPARE(input->declaredGrid()->gridModel()->text(1, 3), QString("已上传"));
    input->close();

    // Section 6: found among the declared insurance returns, opened read-only.
    auto* search = new TSearchShbInfoForm(w.context);
    search->setModalRunner(run);
    search->show();
    search->statusList()->setCurrentIndex(2);  // "已申报"
    search->query();
    QCOMPARE(search->grid(0)->gridModel()->rowCount(), 3);
    QCOMPARE(search->grid(0)->gridModel()->text(1, 4), QString("已上传"));
    bool viewed = false;
    // Opened from a declared row, the form hides Save, relabels Cancel as "返回" and makes the
    // detail cells read-only, but it still shows the saved amounts.
    onForm = [&](QDialog* d) {
      auto* f = qobject_cast<TSocialInsuranceForm*>(d);
      QVERIFY(f);
      viewed = true;
      QVERIFY(!f->saveButton()->isVisibleTo(f));
      QCOMPARE(f->cancelButton()->text(), QString("返回"));
      QCOMPARE(f->detailGrid()->grid().cell(1, kPaid), std::string("150.00"));
      QVERIFY(!(f->detailGrid()->model()->index(0, kBase).flags() & Qt::ItemIsEditable));
      f->close();
    };
    search->linkClicked(0, "", 1, 1);
    QVERIFY(viewed);
    search->close();
    // Any error report shown during the whole run fails the test and prints its text.
    for (const auto& s : w.op.shown) QVERIFY2(!s.isErrorReport, s.text.c_str());
  }
};

QTEST_MAIN(InsuranceUploadTest)
#include "insurance_upload_test.moc"
