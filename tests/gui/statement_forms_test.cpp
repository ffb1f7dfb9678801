// The financial statement forms and their two lists, driven as an operator
// would: open a statement from the input list, type amounts, see the computed
// lines, save, find it listed with its state, re-save and clear it; the upload
// list's check boxes and its refusal of an empty choice.
#include <QApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "statements/finance_info_forms.h"
#include "statements/statement_form.h"
#include "statements/statements.h"
#include "store/guid.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"

using namespace quill;
using namespace quill::statement;

namespace {

// openList replaces the list's modal runner. A statement form the list opens is therefore shown
// and handed to onForm instead of running modal, so every check in onForm runs inside list->open
// and the list's state can be read right after it returns.
struct Fixture : testing::SampleWindowWorld {
  TFinanceInfoInputForm* openList() {
    auto* list = new TFinanceInfoInputForm(context);
    list->setModalRunner([this](QDialog* d) {
      auto* form = qobject_cast<StatementForm*>(d);
      QVERIFY(form);
      form->show();
      (void)QTest::qWaitForWindowExposed(form);
      if (onForm) onForm(form);
    });
    list->show();
    (void)QTest::qWaitForWindowExposed(list);
    return list;
  }
  // Each test sets onForm before each open. Its lambdas capture locals, such as the current case,
  // by reference; these stay valid because the runner calls them while open is still running.
  std::function<void(StatementForm*)> onForm;
};

// Statement line numbers are turned into grid rows through the definition's lineRow. shown returns
// the cell's display text.
QModelIndex cell(StatementForm* form, int line, int column) {
  return form->grid()->model()->index(form->definition().grid.lineRow(line), column);
}
QString shown(StatementForm* form, int line, int column) {
  return cell(form, line, column).data().toString();
}

// Opens the cell's editor, types into it and ends with Enter.
void type(StatementForm* form, int line, int column, const QString& text) {
  // Making the cell current is expected to open an editor as its index widget. Line edits are
  // cleared first so the text replaces the old value. processEvents lets work queued by Enter
  // finish before the caller checks results.
  QTableView* view = form->grid()->view();
  view->setCurrentIndex(cell(form, line, column));
  QWidget* editor = view->indexWidget(cell(form, line, column));
  QVERIFY2(editor, "no editor");
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (edit) edit->clear();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
}

void shoot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Every label and heading fits its column, and the sheet fits the window's width.
void nothingClipped(StatementForm* form) {
  // Each label before def.lastLine() must fit its column with 8 pixels to spare. The summed column
  // widths must fit the view and the grid must fit the scroll area. The scroll area must end above
  // the save button, inside an 800x600 window.
  QTableView* view = form->grid()->view();
  const QFontMetrics fm(view->font());
  const StatementDefinition& def = form->definition();
  for (int row = 0; row < def.lastLine(); ++row) {
    const QString label = view->model()->index(row, kLabel).data().toString();
    QVERIFY2(fm.horizontalAdvance(label) + 8 <= view->columnWidth(kLabel), qPrintable(label));
  }
  int columns = 0;
  for (int c = 0; c < view->model()->columnCount(); ++c) columns += view->columnWidth(c);
  QVERIFY2(view->viewport()->width() >= columns, "columns cut off");
  QScrollArea* scroll = form->scrollArea();
  QVERIFY(scroll->viewport()->width() >= form->grid()->width());
  QVERIFY(scroll->geometry().bottom() < form->findChild<QPushButton*>("saveButton")->geometry().top());
  QVERIFY(form->findChild<QPushButton*>("saveButton")->geometry().bottom() < form->height());
  QCOMPARE(form->size(), QSize(800, 600));
}

// Column 2 of the input list holds a statement's state. Rows 1 to 3 belong to CW001, CW002 and
// CW003, as the cases' row fields show.
QString listState(TFinanceInfoInputForm* list, int row) {
  return list->grid()->gridModel()->text(row, 2);
}

}  // namespace

class StatementFormsTest : public QObject {
  Q_OBJECT
 private slots:
  // New statements of each kind: the computed lines, the header of a new
  // statement, save, and the list's states; the screenshots show every line.
  void enterEachStatementAndSave() {
    Fixture f;
    // Each case gives the type code, its list row, the line, column and text of the cells to type,
    // the computed cells expected afterwards, and the period the header shows.
    const struct {
      const char* code;
      int row;
      std::vector<std::tuple<int, int, const char*>> typed;
      std::vector<std::tuple<int, int, const char*>> computed;
      const char* period;
    } cases[] = {
        {"CW001", 1, {{68, kFirst, "100"}, {69, kFirst, "0.5"}, {86, kFirst, "10"},
                      {68, kSecond, "2"}, {69, kSecond, "0"}, {86, kSecond, "1"}},
         {{87, kFirst, "110.50"}, {44, kFirst, "110.50"}, {87, kSecond, "3.00"}}, "2026年11月"},
        {"CW002", 2, {{39, kFirst, "100"}, {40, kFirst, "25"}, {39, kSecond, "100"},
                      {40, kSecond, "25"}, {41, kFirst, "0"}, {42, kFirst, "0"},
                      {41, kSecond, "0"}, {42, kSecond, "0"}},
         {{43, kFirst, "75.00"}, {43, kSecond, "75.00"}}, "2026年11月"},
        {"CW003", 3, {{18, kFirst, "1"}, {32, kFirst, "2"}, {55, kFirst, "7"}},
         {{51, kFirst, "3.00"}}, "2025年"},
    };
    QPointer<TFinanceInfoInputForm> list = f.openList();
    for (int r = 1; r <= 3; ++r) QCOMPARE(listState(list, r), QString("未录入"));
    shoot(list, "finance_input_list_empty");
    for (const auto& c : cases) {
      // A new statement opens with status 0, a material id, a filled read-only header and a locked
      // date picker. Saving with a signature closes and destroys the form, which guard detects;
      // the list row then shows entered but not uploaded.
      f.onForm = [&](StatementForm* form) {
        QCOMPARE(form->definition().typeCode, std::string(c.code));
        QCOMPARE(form->status(), std::string("0"));
        QVERIFY(!form->materialId().empty());
        QCOMPARE(form->findChild<QLineEdit*>("PeriodEdit")->text(), QString(c.period));
        QCOMPARE(form->findChild<QDateEdit*>("DateTimePicker1")->date(), QDate(2026, 12, 11));
        QVERIFY(!form->findChild<QDateEdit*>("DateTimePicker1")->isEnabled());
        QVERIFY(form->findChild<QLineEdit*>("HeaderEdit1")->isReadOnly());
        QVERIFY(!form->findChild<QLineEdit*>("HeaderEdit1")->text().isEmpty());
        nothingClipped(form);
        for (auto [line, column, text] : c.typed) type(form, line, column, text);
        for (auto [line, column, text] : c.computed)
          QCOMPARE(shown(form, line, column), QString(text));
        QVERIFY(!(cell(form, std::get<0>(c.computed[0]), kFirst).flags() & Qt::ItemIsEditable));
        form->findChild<QLineEdit*>("SignEdit1")->setText("李四");
        shoot(form, QString(c.code) + "_window");
        shoot(form->grid(), QString(c.code) + "_all_lines");
        QPointer<StatementForm> guard = form;
        form->findChild<QPushButton*>("saveButton")->click();
        QCOMPARE(f.op.last().text, std::string("保存成功！"));
        QCOMPARE(f.op.last().caption, std::string("成功提示"));
        QTRY_VERIFY(!guard);
      };
      list->open(c.code);
      QCOMPARE(listState(list, c.row), QString("已录入未上传"));
    }
    shoot(list, "finance_input_list_entered");

    // Reopened after an upload, a save makes it "上传过已修改"; clearing deletes it.
    InfoList uploaded = searchIndex(testing::kSampleUser, "02", "", "", "CW002", "");
    QCOMPARE(uploaded.size(), size_t(1));
    uploaded[0].TaxStutasCode = "2";
    uploaded[0].TaxStutasName = "已上传";
    uploaded[0].UserId = testing::kSampleUser;
    QVERIFY(setMaterialState(uploaded[0]));
    list->rebuild();
    QCOMPARE(listState(list, 2), QString("已上传"));
    f.onForm = [&](StatementForm* form) {
      QCOMPARE(form->status(), std::string("2"));
      QCOMPARE(shown(form, 43, kFirst), QString("75.00"));
      QCOMPARE(form->findChild<QLineEdit*>("SignEdit1")->text(), QString("李四"));
      form->save();
    };
    list->open("CW002");
    QCOMPARE(listState(list, 2), QString("上传过已修改"));

    f.onForm = [&](StatementForm* form) {
      f.op.answers = {Answer::Cancel};
      form->clear();
      QCOMPARE(shown(form, 18, kFirst), QString("1.00"));
      form->clear();
      QCOMPARE(f.op.last().text, std::string("删除成功！"));
      QCOMPARE(shown(form, 18, kFirst), QString(""));
      QCOMPARE(shown(form, 47, kFirst), QString("金额"));
      QCOMPARE(form->status(), std::string("0"));
      QVERIFY(form->isVisible());
      form->close();
    };
    list->open("CW003");
    QCOMPARE(listState(list, 3), QString("未录入"));
    list->close();
  }


  // New statements take the year's figures from October's and say so in
  // their status bars; the operator's typing runs the year to date.
  void newStatementsStartFromTheStoredOnes() {
    Fixture f;
    const Date november{2026, 11, 10};
    // store saves a statement of the code with one line's two cells filled, dated november, and
    // returns the string that the new forms quote in their status text.
    auto store = [&](const char* code, int line, const char* first, const char* second) {
      const StatementDefinition& def = *statementDefinition(code);
      GridData g(def.grid);
      const Dictionaries none;
      g.edit(def.grid.lineRow(line), kFirst, first, {none, code});
      g.edit(def.grid.lineRow(line), kSecond, second, {none, code});
      return saveStatement(def, g, newStatementFields(def, f.session, november), newMaterialId(), "0",
                           f.session, november);
    };
    const std::string balance = store("CW001", 68, "100", "120");
    const std::string income = store("CW002", 39, "30", "300");
    QPointer<TFinanceInfoInputForm> list = f.openList();
    // A new balance sheet takes the stored first column, 100, as 100.00 and leaves the second
    // column empty.
    f.onForm = [&](StatementForm* form) {
      QCOMPARE(shown(form, 68, kFirst), QString("100.00"));
      QCOMPARE(shown(form, 68, kSecond), QString(""));
      QCOMPARE(form->statusText(),
               QString::fromStdString("年初数取自2026年10月资产负债表 " + balance + "的年初数"));
      nothingClipped(form);
      shoot(form, "CW001_started");
      form->close();
    };
    list->open("CW001");
    f.onForm = [&](StatementForm* form) {
      type(form, 39, kFirst, "20");
      QCOMPARE(shown(form, 39, kSecond), QString("320.00"));
      QCOMPARE(form->statusText(), QString::fromStdString(
          "本年累计数按2026年10月利润及利润分配表 " + income + "的本年累计数加本月数计算"));
      shoot(form, "CW002_started");
      form->close();
    };
    list->open("CW002");
    QCOMPARE(listState(list, 1), QString("未录入"));  // nothing saved
    list->close();
  }

  // A refused save and a failed write both keep the form open with its entries.
  void failedSaveKeepsTheEntries() {
    Fixture f;
    QPointer<TFinanceInfoInputForm> list = f.openList();
    f.onForm = [&](StatementForm* form) {
      QPointer<StatementForm> guard = form;
      form->save();
      QCOMPARE(f.op.last().text, std::string("至少有一条数据！"));
      QCOMPARE(f.op.last().flags, 48);
      type(form, 3, kFirst, "12a");
      type(form, 3, kSecond, "1");
      form->save();
      QCOMPARE(f.op.last().text, std::string("第3行年初数必须为小数！"));
      type(form, 3, kFirst, "1");
      f.session.dictionaries.LevyTypeList = {};  // the writer refuses an incomplete set
      form->save();
      QCOMPARE(f.op.last().text, std::string("未知原因保存失败！"));
      QCOMPARE(f.op.last().caption, std::string("错误提示"));
      QVERIFY(guard && form->isVisible());
      QCOMPARE(shown(form, 3, kFirst), QString("1.00"));
      form->close();
    };
    list->open("CW001");
    QCOMPARE(listState(list, 1), QString("未录入"));
    list->close();
  }

  void uploadListChecksOnlyWhatCanGo() {
    Fixture f;
    // A stored balance sheet; the others are not entered.
    const StatementDefinition& def = *statementDefinition("CW001");
    GridData g(def.grid);
    g.setCell(0, kFirst, "1");
    g.setCell(0, kSecond, "2");
    saveStatement(def, g, newStatementFields(def, f.session, f.clock.today()), "{A}", "0",
                  f.session, f.clock.today());
    auto* form = new TFinanceInfoUploadForm(f.context, f.session);
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    // Row 1 holds the stored statement and is checkable, row 2 is not checkable, and row 3 has no
    // check state at all.
    GridModel* model = form->grid()->gridModel();
    QCOMPARE(model->text(1, 2), QString("2026年11月"));
    QCOMPARE(model->text(1, 3), QString("已录入未上传"));
    QCOMPARE(model->text(3, 2), QString("2025年"));
    QCOMPARE(model->text(3, 3), QString("未录入"));
    QVERIFY(model->index(1, 0).flags() & Qt::ItemIsUserCheckable);
    QVERIFY(!(model->index(2, 0).flags() & Qt::ItemIsUserCheckable));
    QVERIFY(!model->index(3, 0).data(Qt::CheckStateRole).isValid());
    shoot(form, "finance_upload_list");
    // With nothing checked, upload is refused with an error, and the stored entry keeps state code
    // 1.
    form->upload();
    QCOMPARE(f.op.last().text, std::string("请选择至少一张申报表！"));
    QCOMPARE(f.op.last().caption, std::string("错误提示"));
    QCOMPARE(searchIndex(testing::kSampleUser, "02", "", "", "CW001", "")[0].TaxStutasCode,
             std::string("1"));
    form->close();
  }
};

QTEST_MAIN(StatementFormsTest)
#include "statement_forms_test.moc"
