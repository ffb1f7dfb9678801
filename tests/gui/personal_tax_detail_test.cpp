// The withholding detail list and its forms, driven as an operator would:
// a payroll text file of 500 persons imported, rates and taxes computed,
// saved, exported and imported into a new list; the month's link reopening
// it; "新建" carrying last month's persons over; the ID-number search; the
// duplicate ID in the last row; upload with the transfer type "individual".
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/text_file.h"
#include "persontax/detail_forms.h"
#include "persontax/detail_input_form.h"
#include "persontax/detail_text.h"
#include "server/remotable.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"

using namespace quill;
using namespace quill::persontax;

namespace {

// A server that accepts the password and answers uploads with "18".
struct Server {
  std::vector<WSCommandContext> sent;
  CommandSender sender() {
    return [this](const std::string&, const WSCommandContext& r, ProxyUse, CallProgress&) {
      sent.push_back(r);
      WSCommandContext c;
      if (r.commandName == "/UpSeAction") {
        UpSeForm f;
        f.pvsVo = PVSVO{};
        f.pvsVo->currentVersion = "1.0";
        c.actionForm = f;
      } else if (r.commandName == "DataManageCommand") {
        InfomationVO i;
        i.success = true;
        i.result = "18";
        i.dealMsg = "上传成功";
        c.actionForm = i;
      } else {
        MaterialForm f;
        f.success = true;
        c.actionForm = f;
      }
      return c;
    };
  }
};

struct Fixture : testing::SampleWindowWorld {
  Fixture() {
    session.Version = "1.0";
    op.passwords = {std::string("123456")};
  }
  Server server;
};

void shot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// A payroll file of `count` persons in the legacy code page: every fourth
// without an occupation, names with a space, wages (banded) and royalties (20 %).
std::string payrollFile(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 1);
    text += "1101011990" + std::string(8 - n.size(), '0') + n + ",张 " + n + ",156," +
            (i % 4 ? "01" : "") + "," + (i % 2 ? "070601" : "070101") + "," +
            std::to_string(3000 + i) + "," + std::to_string(1000 + i) + ",,,,,\r\n";
  }
  CodePageText cp(kLegacyCodePage);
  return *cp.encode(text);
}

QString cellText(EditGrid* g, int row, int column) {
  return g->model()->index(row, column).data().toString();
}

void fillSummary(TPersonalTaxDetailGeneralForm* form) {
  GridDataModel* m = form->summaryGrid()->model();
  m->setData(m->index(0, 3), "100000");
  m->setData(m->index(2, 5), "0");
  m->setData(m->index(0, 1), "500");
}

// Enter in a cell's editor, as after typing.
void enter(QTableView* view, const QModelIndex& index) {
  view->setFocus();
  view->setCurrentIndex(index);
  QWidget* editor = view->indexWidget(index);
  QVERIFY2(editor, "no editor");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
}

// Acts on the next modal dialog once it is shown and active (inside its own
// event loop, as an operator would); returns a flag telling whether it was met.
std::shared_ptr<bool> whenModal(std::function<void(QWidget*)> act) {
  auto met = std::make_shared<bool>(false);
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, met, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || QApplication::activeWindow() != modal) return;
    *met = true;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start(5);
  return met;
}

// Everything of the window lies inside it.
void nothingClipped(QWidget* form) {
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->parentWidget() != form) continue;
    const QRect r = w->geometry();
    QVERIFY2(form->rect().contains(r), qPrintable(w->objectName() + " clipped"));
  }
}

}  // namespace

class PersonalTaxDetailTest : public QObject {
  Q_OBJECT
 private slots:
  void importComputeSaveExportAndImportAgain() {
    Fixture f;
    testing::ProgramFolder::write("payroll.txt", payrollFile(500));
    auto* form = new TAgentOfPersonalTaxForm(f.context);
    QPointer<QDialog> alive = form;
    form->startNew(std::nullopt);
    form->show();
    f.op.file = "payroll.txt";
    form->findChild<QPushButton*>("importButton")->click();
    EditGrid* g = form->detailGrid();
    QCOMPARE(g->model()->rowCount(), 500);
    QCOMPARE(cellText(g, 0, kName), QString("张 1"));
    QCOMPARE(cellText(g, 0, kTrade), QString(""));
    QCOMPARE(cellText(g, 1, kTrade), QString("01"));
    QCOMPARE(cellText(g, 1, kRate), QString("20"));        // 1001 at 20 %
    QCOMPARE(cellText(g, 1, kTaxDue), QString("200.20"));
    QCOMPARE(cellText(g, 1, kFinal), QString("200.20"));
    QCOMPARE(cellText(g, 0, kRate), QString("3"));         // 1000 in the first wage band
    QCOMPARE(cellText(g, 0, kFinal), QString("30.00"));
    QCOMPARE(cellText(g, 499, kRow), QString("500"));
    fillSummary(form);
    form->resize(form->size());
    QApplication::processEvents();
    shot(form, "detail_entry_500");
    nothingClipped(form);

    f.op.file = "export.txt";
    form->findChild<QPushButton*>("exportButton")->click();
    QCOMPARE(f.op.last().text, std::string("文件导出成功！共导出500人，文件为“export.txt”。"));
    QCOMPARE(f.op.last().caption, std::string(kCaptionSuccess));
    f.op.file = "no-such-folder/export.txt";  // a failed export says so, never success
    form->findChild<QPushButton*>("exportButton")->click();
    QCOMPARE(f.op.last().caption, std::string(kCaptionError));
    const Rows exported = readDetailFile("export.txt");
    QCOMPARE(exported, detailRecords(g->grid()));
    QCOMPARE(exported.size(), size_t(500));

    form->findChild<QPushButton*>("saveButton")->click();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QApplication::processEvents();
    QVERIFY(!alive || !alive->isVisible());

    // The export imported into a new list gives the same persons.
    auto* second = new TAgentOfPersonalTaxForm(f.context);
    f.op.file = "export.txt";
    second->findChild<QPushButton*>("importButton")->click();
    QCOMPARE(detailRecords(second->detailGrid()->grid()), exported);
    // A faulty file says which line and leaves the grid as it was.
    testing::ProgramFolder::write("bad.txt", "1,2,3\r\n");
    f.op.file = "bad.txt";
    second->findChild<QPushButton*>("importButton")->click();
    QCOMPARE(f.op.last().text, std::string("导入文件第1行有3个字段，应为12个，未导入任何数据。"));
    QCOMPARE(second->detailGrid()->model()->rowCount(), 500);
    delete second;
  }

  // The ID-number search as the operator meets it: a double-click in the cell
  // editor of an ID number opens the modal dialog (with its own event loop),
  // which is closed in every way it can be, on a list of 500 persons.
  void searchDialogClosesEveryWayOnALongList() {
    Fixture f;
    testing::ProgramFolder::write("payroll.txt", payrollFile(500));
    auto* form = new TAgentOfPersonalTaxForm(f.context);
    QPointer<QDialog> alive = form;
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    f.op.file = "payroll.txt";
    form->findChild<QPushButton*>("importButton")->click();
    QTableView* view = form->detailGrid()->view();
    GridDataModel* m = form->detailGrid()->model();
    QCOMPARE(m->rowCount(), 500);
    auto id = [&](int row) { return cellText(form->detailGrid(), row, kCertifNo); };

    enum Close { Ok, Cancel, Return };
    const struct {
      QString typed;
      Close close;
      int current;  // the row current afterwards, in the ID-number column
    } cases[] = {
        {id(320), Ok, 320},
        {"110101000000000000", Ok, 2},  // unknown: the current cell stays
        {id(6), Cancel, 6},             // either button looks the ID up
        {id(449), Return, 449},
        {id(499), Ok, 499},
    };
    for (const auto& c : cases) {
      form->activateWindow();  // as the window system does once the dialog has gone
      QVERIFY(QTest::qWaitForWindowActive(form));
      view->setFocus();
      view->setCurrentIndex(m->index(2, kCertifNo));
      // Already current (the unknown ID left it so): a click opens the editor again.
      if (!view->indexWidget(m->index(2, kCertifNo))) view->edit(m->index(2, kCertifNo));
      QWidget* editor = view->indexWidget(m->index(2, kCertifNo));
      QVERIFY2(editor, "no editor");
      auto met = whenModal([&c](QWidget* modal) {
        auto* search = qobject_cast<TPersonalTaxSearchForm*>(modal);
        if (!search) return;
        QTest::keyClicks(search->edit(), c.typed);
        if (c.close == Ok) search->findChild<QPushButton*>("okButton")->click();
        if (c.close == Cancel) search->findChild<QPushButton*>("cancelButton")->click();
        if (c.close == Return) QTest::keyClick(search->edit(), Qt::Key_Return);
      });
      QTest::mouseDClick(editor->focusProxy() ? editor->focusProxy() : editor, Qt::LeftButton);
      QTRY_VERIFY(*met && !QApplication::activeModalWidget());
      QApplication::processEvents();
      QVERIFY(alive);
      QCOMPARE(view->currentIndex(), m->index(c.current, kCertifNo));
      QCOMPARE(id(2), QString("110101199000000003"));  // the edited cell kept its text
    }
    QCOMPARE(m->rowCount(), 500);
    delete form;
  }

  void listOpensNewCarriesOverAndUploads() {
    Fixture f;
    TPersonalTaxDetailGeneralForm* seen = nullptr;
    std::function<void(TPersonalTaxDetailGeneralForm*)> drive;
    TPersonalTaxDetailInputForm list(f.context, f.session, nullptr, f.server.sender());
    list.setModalRunner([&](QDialog* d) {
      seen = dynamic_cast<TPersonalTaxDetailGeneralForm*>(d);
      d->show();
      QApplication::processEvents();
      if (seen && drive) drive(seen);
    });
    list.show();
    GridModel* model = list.listGrid()->gridModel();
    QCOMPARE(model->text(1, 1), QString());

    // A new list: one person, saved.
    drive = [&](TPersonalTaxDetailGeneralForm* form) {
      QVERIFY(dynamic_cast<TAgentOfPersonalTaxForm*>(form));
      QVERIFY(form->fileName().empty());
      GridDataModel* m = form->detailGrid()->model();
      m->setData(m->index(0, kCertifNo), "110101199001011234");
      m->setData(m->index(0, kTaxItem), "070601");
      m->setData(m->index(0, kIncome), "1200");
      m->setData(m->index(0, kTaxable), "1000");
      fillSummary(form);
      form->findChild<QPushButton*>("saveButton")->click();
    };
    list.findChild<QPushButton*>("newButton")->click();
    QCOMPARE(f.op.last().text, std::string("保存成功！"));
    QVERIFY(model->text(1, 1).contains("2026年11月"));
    QCOMPARE(model->text(1, 2), QString("200.00"));
    shot(&list, "detail_list");

    list.findChild<QPushButton*>("newButton")->click();
    QCOMPARE(f.op.last().text, std::string("本月明细表已经建立，不能新建！"));

    // Reopened from the link and uploaded: the form closes, the list shows the state.
    drive = [&](TPersonalTaxDetailGeneralForm* form) {
      QVERIFY(dynamic_cast<TAgentOfPersonalTaxForm*>(form));
      QCOMPARE(cellText(form->detailGrid(), 0, kFinal), QString("200.00"));
      form->findChild<QPushButton*>("uploadButton")->click();
    };
    list.open();
    QCOMPARE(f.op.last().text, std::string("上传成功"));
    QVERIFY(!f.server.sent.empty());
    const QString state = model->text(1, 3);
    QVERIFY(state != QString("已录入未上传") && !state.isEmpty());

    // An uploaded list opens in the update form.
    drive = [&](TPersonalTaxDetailGeneralForm* form) {
      QVERIFY(dynamic_cast<TAgentOfPTUpdateForm*>(form));
      QCOMPARE(form->findChild<QLabel*>("StatusLabel")->text(), state);
      QVERIFY(form->findChild<QLineEdit*>("Accountant")->isReadOnly());
      shot(form, "detail_update");
      nothingClipped(form);
      form->close();
    };
    list.open();

    // Next month: "新建" carries the persons over under a new identity.
    f.clock.set({2027, 1, 8});
    std::string newId;
    drive = [&](TPersonalTaxDetailGeneralForm* form) {
      QCOMPARE(cellText(form->detailGrid(), 0, kCertifNo), QString("110101199001011234"));
      QVERIFY(form->fileName().empty());
      newId = form->materialId();
      QCOMPARE(form->findChild<QDateEdit*>("DateTimePicker1")->date(), QDate(2026, 12, 1));
      form->save();
    };
    list.rebuild();
    list.findChild<QPushButton*>("newButton")->click();
    QVERIFY(!newId.empty());
    QCOMPARE(searchIndex(testing::kSampleUser, "03", "", "", "GS001", "").size(), size_t(2));
  }

  void searchDuplicateAndFailedUploadKeepTheForm() {
    Fixture f;
    auto* form = new TAgentOfPersonalTaxForm(f.context);
    form->setModalRunner([](QDialog* d) {
      auto* search = dynamic_cast<TPersonalTaxSearchForm*>(d);
      QVERIFY(search);
      search->edit()->setText("B2");
      shot(search, "detail_search");
      search->findChild<QPushButton*>("okButton")->click();
    });
    form->show();
    GridDataModel* m = form->detailGrid()->model();
    for (int r = 0; r < 3; ++r) m->setData(m->index(r, kCertifNo), QString("B%1").arg(r + 1));
    form->search();
    QCOMPARE(form->detailGrid()->view()->currentIndex(), m->index(1, kCertifNo));

    // The nationality list of a new row opens on 156; nothing is written before a choice.
    QTableView* view = form->detailGrid()->view();
    view->setCurrentIndex(m->index(5, kNationality));
    auto* combo = qobject_cast<QComboBox*>(view->indexWidget(m->index(5, kNationality)));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QString("156"));
    view->setCurrentIndex(m->index(0, kName));
    QCOMPARE(cellText(form->detailGrid(), 5, kNationality), QString());

    // Enter after an ID number already used above: a row holding only it goes.
    const int last = m->rowCount() - 1;
    m->setData(m->index(last, kCertifNo), "B1");
    enter(view, m->index(last, kCertifNo));
    QCOMPARE(m->rowCount(), last);
    QCOMPARE(view->currentIndex(), m->index(0, kCertifNo));
    // A fuller row stays, and the operator is told.
    const int end = m->rowCount() - 1;
    m->setData(m->index(end, kName), "某人");
    m->setData(m->index(end, kCertifNo), "B2");
    enter(view, m->index(end, kCertifNo));
    QCOMPARE(m->rowCount(), end + 1);
    QVERIFY(f.op.last().text.find("相同") != std::string::npos);

    // A list that cannot be written stays open with what was typed.
    form->findChild<QPushButton*>("uploadButton")->click();
    QCOMPARE(f.op.last().text, std::string("全部人员收入总额应为有效小数"));
    QVERIFY(form->isVisible());
    QCOMPARE(cellText(form->detailGrid(), 0, kCertifNo), QString("B1"));
    delete form;
  }
};

QTEST_MAIN(PersonalTaxDetailTest)
#include "personal_tax_detail_test.moc"
