// Closing a window of a stored material: one of each family (return,
// statement, detail list, insurance return) closed by its cancel button, its
// close button and Esc. Unchanged or in view mode it closes at once; with a
// changed entry it asks first, and keeps, drops or saves as answered.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <utility>

#include "base/text_file.h"
#include "insurance/insurance_forms.h"
#include "persontax/detail_forms.h"
#include "returns/return_forms.h"
#include "statements/statement_form.h"
#include "store/doc_index.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/edit_grid.h"

using namespace quill;

namespace {

constexpr const char* kQuestion = "内容已修改，是否保存？";

struct Family {
  const char* name;
  std::function<StoredDialog*(const FormContext&)> make;
  const char* cancelButton;
};

const Family kFamilies[] = {
    {"return", [](const FormContext& c) { return new TBusinessTaxForm(c); }, "CancelButton"},
    {"statement",
     [](const FormContext& c) {
       auto* f = new TCW001Form(c);
       f->startNew();
       return f;
     },
     "cancelButton"},
    {"detail",
     [](const FormContext& c) {
       auto* f = new TAgentOfPersonalTaxForm(c);
       f->startNew(std::nullopt);
       return f;
     },
     "returnButton"},
    {"insurance", [](const FormContext& c) { return new TSocialInsuranceForm(c); }, "CancelButton"},
};

enum class Way { CancelButton, CloseButton, Esc };
const Way kWays[] = {Way::CancelButton, Way::CloseButton, Way::Esc};

void closeBy(StoredDialog* form, Way way, const Family& family) {
  switch (way) {
    case Way::CancelButton:
      form->findChild<QPushButton*>(family.cancelButton)->click();
      break;
    case Way::CloseButton:  // the title bar's button: a close event from outside
      form->close();
      break;
    case Way::Esc: {
      // An open cell editor takes the first Esc (it ends the edit), as for the operator.
      QWidget* focus = form->focusWidget() ? form->focusWidget() : form;
      for (QWidget* w = focus->parentWidget(); w && w != form; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView*>(w)) {
          QTest::keyClick(focus, Qt::Key_Escape);
          focus = form->focusWidget() ? form->focusWidget() : form;
          break;
        }
      QTest::keyClick(focus, Qt::Key_Escape);
      break;
    }
  }
  QApplication::processEvents();
}

StoredDialog* shown(const Family& family, const FormContext& context) {
  StoredDialog* form = family.make(context);
  form->show();
  (void)QTest::qWaitForWindowExposed(form);
  return form;
}

// Opens the editor of the first cell of the form's grids that takes typed
// text, as a click does; the editor and its cell.
std::pair<QLineEdit*, QModelIndex> openEditorSomewhere(StoredDialog* form) {
  for (EditGrid* grid : form->findChildren<EditGrid*>()) {
    GridDataModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
      for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex at = m->index(r, c);
        if (!(m->flags(at) & Qt::ItemIsEditable) || grid->view()->isColumnHidden(c)) continue;
        grid->view()->setFocus();
        grid->view()->setCurrentIndex(at);
        auto* editor = qobject_cast<QLineEdit*>(grid->view()->indexWidget(at));
        if (editor && editor->inputMask().isEmpty()) return {editor, at};
      }
  }
  return {};
}

// Types into that cell and ends with Enter, as the operator does; the cell.
QModelIndex typeSomewhere(StoredDialog* form, const QString& text) {
  auto [editor, at] = openEditorSomewhere(form);
  if (!editor) return {};
  editor->clear();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  // An amount cell keeps what was typed as it shows it ("12" becomes "12.00").
  const QString kept = at.data(Qt::EditRole).toString();
  return kept == text || kept == text + ".00" ? at : QModelIndex();
}

}  // namespace

class UnsavedChangesTest : public QObject {
  Q_OBJECT
 private slots:
  void unchangedOrViewedClosesAtOnce() {
    testing::SampleWindowWorld w;
    for (const Family& family : kFamilies)
      for (bool view : {false, true})
        for (Way way : kWays) {
          QPointer<StoredDialog> form = family.make(w.context);
          if (view) form->setViewMode();
          form->show();
          (void)QTest::qWaitForWindowExposed(form);
          closeBy(form, way, family);
          QVERIFY2(!form || !form->isVisible(),
                   qPrintable(QString("%1 %2 %3").arg(family.name).arg(view).arg(int(way))));
          QCOMPARE(w.op.saveQuestions, 0);
        }
  }

  void changedAsksAndKeepsOrDrops() {
    testing::SampleWindowWorld w;
    for (const Family& family : kFamilies)
      for (Way way : kWays) {
        QPointer<StoredDialog> form = shown(family, w.context);
        const QModelIndex typed = typeSomewhere(form, "12");
        QVERIFY2(typed.isValid(), family.name);
        const QString kept = typed.data(Qt::EditRole).toString();
        QVERIFY(form->entriesChanged());

        // "取消": the window stays with what was typed.
        w.op.saveAnswers = {SaveAnswer::Cancel};
        const int asked = w.op.saveQuestions;
        closeBy(form, way, family);
        QCOMPARE(w.op.saveQuestions, asked + 1);
        QCOMPARE(w.op.last().text, std::string(kQuestion));
        QCOMPARE(w.op.last().caption, std::string(kCaptionSystem));
        QVERIFY2(form && form->isVisible(), family.name);
        QCOMPARE(typed.data(Qt::EditRole).toString(), kept);

        // "不保存": it closes and nothing is stored.
        w.op.saveAnswers = {SaveAnswer::Discard};
        closeBy(form, way, family);
        QVERIFY2(!form || !form->isVisible(), family.name);
        QVERIFY(searchIndex(w.session.UserID, "", "", "", "", "").empty());
      }
  }

  // A window freed while an editor holds typed text (the application
  // quitting, a closed window freed) reads none of the data it held.
  void freedWithAnOpenEditor() {
    testing::SampleWindowWorld w;
    for (const Family& family : kFamilies)
      for (bool closedFirst : {false, true}) {
        QPointer<StoredDialog> form = shown(family, w.context);
        QLineEdit* editor = openEditorSomewhere(form).first;
        QVERIFY2(editor, family.name);
        QTest::keyClicks(editor, "34");
        if (closedFirst) {
          w.op.saveAnswers = {SaveAnswer::Discard};
          form->close();
          QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
          delete form;
        }
        QVERIFY2(!form, family.name);
      }
  }

  // A field outside the grids counts too; so does an import.
  void fieldsAndImportsCount() {
    testing::SampleWindowWorld w;
    QPointer<StoredDialog> form = shown(kFamilies[2], w.context);
    auto* detail = static_cast<TAgentOfPersonalTaxForm*>(form.data());
    auto* accountant = form->findChild<QLineEdit*>("Accountant");
    accountant->setFocus();
    QTest::keyClicks(accountant, "W");
    QVERIFY(form->entriesChanged());
    QTest::keyClick(accountant, Qt::Key_Backspace);
    QVERIFY(!form->entriesChanged());  // back as it was shown

    CodePageText cp(kLegacyCodePage);
    testing::ProgramFolder::write(
        "payroll.txt", *cp.encode("110101199001011234,张三,156,01,070101,3000,1000,,,,,\r\n"));
    w.op.file = "payroll.txt";
    form->findChild<QPushButton*>("importButton")->click();
    QVERIFY(form->entriesChanged());
    w.op.saveAnswers = {SaveAnswer::Cancel};
    closeBy(form, Way::CancelButton, kFamilies[2]);
    QVERIFY(form && form->isVisible());
    QCOMPARE(detail->detailGrid()->grid().cell(0, persontax::kName), std::string("张三"));
    delete form;
  }

  // "保存" closes only when the save succeeded; a refused save keeps the window.
  void saveAnswerClosesOnlyWhenSaved() {
    testing::SampleWindowWorld w;
    for (Way way : kWays) {
      QPointer<StoredDialog> form = shown(kFamilies[2], w.context);
      auto* detail = static_cast<TAgentOfPersonalTaxForm*>(form.data());
      GridDataModel* m = detail->summaryGrid()->model();
      m->setData(m->index(0, 3), "100000");
      m->setData(m->index(2, 5), "0");
      // Refused: the summary's income is no number.
      m->setData(m->index(0, 3), "");
      w.op.saveAnswers = {SaveAnswer::Save};
      closeBy(form, way, kFamilies[2]);
      QCOMPARE(w.op.last().text, std::string("全部人员收入总额应为有效小数"));
      QVERIFY(form && form->isVisible());

      m->setData(m->index(0, 3), "100000");
      w.op.saveAnswers = {SaveAnswer::Save};
      closeBy(form, way, kFamilies[2]);
      QCOMPARE(w.op.last().text, std::string("保存成功！"));
      QVERIFY(!form || !form->isVisible());
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QVERIFY(!form);  // freed as any closed window
    }
    QCOMPARE(searchIndex(w.session.UserID, "03", "", "", "GS001", "").size(), size_t(3));
  }
};

QTEST_MAIN(UnsavedChangesTest)
#include "unsaved_changes_test.moc"
