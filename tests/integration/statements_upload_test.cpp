// A month of financial statements through the real windows against the
// running stand-in service: the three entered from the input list, uploaded
// together from the upload list with the transfer type "finace", the new
// states in both lists, and one corrected afterwards.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "window_world.h"
#include "statements/finance_info_forms.h"
#include "statements/statement_form.h"
#include "statements/statements.h"
#include "support/sample_taxpayer.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"

using namespace quill;
using namespace quill::statement;

namespace {

// The service answers uploads with "待征".
struct World : integration::WindowWorld {
  // The upload answer carries only a result and no dealMsg.
  World() : WindowWorld("result=1\n") {}
};

// Moves the current cell to the grid row of the statement's line, then relies on the grid opening
// a QLineEdit for that cell. Return commits the text, and processEvents lets computed lines update
// before the caller reads them.
void type(StatementForm* form, int line, int column, const char* text) {
  const QModelIndex at =
      form->grid()->model()->index(form->definition().grid.lineRow(line), column);
  form->grid()->view()->setCurrentIndex(at);
  auto* editor = qobject_cast<QLineEdit*>(form->grid()->view()->indexWidget(at));
  QVERIFY(editor);
  editor->setText(text);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
}

// What the service recorded for a material: its properties file's text.
std::string serviceRecord(const std::string& materialId) {
  namespace fs = std::filesystem;
  // Searches the whole service state folder, at any depth, for "<id>.properties" and returns the
  // first match. When nothing matches, the empty string makes the transType check fail.
  for (const auto& e : fs::recursive_directory_iterator(QUILL_SANDBOX_STATE))
    if (e.path().filename() == materialId + ".properties") {
      std::ifstream in(e.path());
      return std::string(std::istreambuf_iterator<char>(in), {});
    }
  return {};
}

}  // namespace

class StatementsUploadTest : public QObject {
  Q_OBJECT
 private slots:
  void enteredUploadedAndCorrected() {
    World w;
    std::function<void(StatementForm*)> onForm;
    auto* input = new TFinanceInfoInputForm(w.context);
    // Instead of running the dialog modally, it is shown and handed to onForm, so each open() call
    // fills and saves the statement before it returns.
    input->setModalRunner([&](QDialog* d) {
      auto* form = qobject_cast<StatementForm*>(d);
      QVERIFY(form);
      form->show();
      onForm(form);
    });
    input->show();
    const struct {
      const char* code;
      int line;
      int computed;
    } statements[] = {{"CW001", 68, 87}, {"CW002", 1, 5}, {"CW003", 18, 51}};
    for (const auto& s : statements) {
      // Capturing s by reference is enough because onForm runs inside input->open in the same
      // iteration.
      onForm = [&](StatementForm* f) {
        type(f, s.line, kFirst, "1234.5");
        // Statements with two amount columns also get 10 in the second one; only the first column
        // of the computed line is compared.
        if (f->definition().amountNames.size() == 2) type(f, s.line, kSecond, "10");
        QCOMPARE(f->grid()->model()->index(f->definition().grid.lineRow(s.computed), kFirst)
                     .data().toString(),
                 QString("1234.50"));
        f->save();
      };
      input->open(s.code);
      QCOMPARE(w.op.last().text, std::string("保存成功！"));
    }
    for (int r = 1; r <= 3; ++r)
      QCOMPARE(input->grid()->gridModel()->text(r, 2), QString("已录入未上传"));

    auto* upload = new TFinanceInfoUploadForm(w.context, w.session);
    upload->show();
    GridModel* rows = upload->grid()->gridModel();
    for (int r = 1; r <= 3; ++r) rows->setChecked(r, true);
    upload->upload();
    QCOMPARE(w.op.last().caption, std::string("成功提示"));
    for (int r = 1; r <= 3; ++r) {
      QCOMPARE(rows->text(r, 3), QString("待征"));
      // After a successful upload the rows lose their check box, so the same statements cannot be
      // selected and sent a second time.
      QVERIFY2(!rows->index(r, 0).data(Qt::CheckStateRole).isValid(), "sent once only");
    }
    // Every data class 02 index entry must now hold state code 4, and the service's record for it
    // must name the transfer type.
    for (const RSimpleInfo& e : searchIndex(testing::kSampleUser, "02", "", "", "", "")) {
      QCOMPARE(e.TaxStutasCode, std::string("4"));
      QVERIFY(serviceRecord(e.MaterialId).find("transType=finace") != std::string::npos);
    }

    // Corrected after the upload: "上传过已修改", and it may go again.
    onForm = [&](StatementForm* f) {
      // The reopened form reports state 4, the state set by the upload.
      QCOMPARE(f->status(), std::string("4"));
      type(f, 2, kFirst, "1");
      f->save();
    };
    input->open("CW003");
    QCOMPARE(input->grid()->gridModel()->text(3, 2), QString("上传过已修改"));
    // Rebuilding the upload list rereads the states, and the corrected row 3 becomes checkable
    // again.
    upload->rebuild();
    QVERIFY(rows->index(3, 0).flags() & Qt::ItemIsUserCheckable);
    upload->close();
    input->close();
    for (const auto& s : w.op.shown) QVERIFY2(!s.isErrorReport, s.text.c_str());
  }
};

QTEST_MAIN(StatementsUploadTest)
#include "statements_upload_test.moc"
