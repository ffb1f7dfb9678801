// The filing calendar: its rows, states and marks for the sample taxpayer,
// a double-click or Enter that opens each row's material or a new form for
// the row's period, the refresh after a save, the month picker, the text
// without dictionaries, and its place on the main window.
#include <QAbstractItemModelTester>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "app/main_form.h"
#include "persontax/detail.h"
#include "queries/filing_calendar_form.h"
#include "statements/statement_form.h"
#include "statements/statements.h"
#include "support/sample_taxpayer.h"
#include "ui/edit_grid.h"
#include "ui/working_form.h"

using namespace quill;
namespace fs = std::filesystem;

namespace {

using Model = FilingCalendarModel;

void shoot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// The index says the server answered an upload of a material.
void setState(const std::string& id, const char* dataClass, const char* type, TaxStatus s) {
  RSimpleInfo e;
  e.MaterialId = id;
  e.DataClassCode = dataClass;
  e.MaterialTypeCode = type;
  e.UserId = testing::kSampleUser;
  e.TaxStutasCode = s.code;
  e.TaxStutasName = s.name;
  e.DeclareDate = e.OccurTime = "2026-12-10";
  QVERIFY(setMaterialState(e));
}

std::string saveBalanceSheet(const testing::SampleWindowWorld& w, const std::string& id) {
  const StatementDefinition& cw = *statementDefinition("CW001");
  GridData sheet(cw.grid);
  return saveStatement(cw, sheet, newStatementFields(cw, w.session, w.clock.today()), id, "0",
                       w.session, w.clock.today());
}

QString text(QTableView* t, int row, int column) {
  return t->model()->index(row, column).data().toString();
}

int rowOf(TFilingCalendarForm& cal, const char* code) {
  for (size_t i = 0; i < cal.rows().size(); ++i)
    if (cal.rows()[i].typeCode == code) return static_cast<int>(i);
  return -1;
}

// "code|state|days left|mark" of every row.
QStringList rowsOf(TFilingCalendarForm& cal) {
  QStringList out;
  QTableView* t = cal.table();
  for (int r = 0; r < t->model()->rowCount(); ++r) {
    const int mark = t->model()->index(r, 0).data(Model::UrgencyRole).toInt();
    out << QString::fromStdString(cal.rows()[static_cast<size_t>(r)].typeCode) + "|" +
               text(t, r, Model::kState) + "|" + text(t, r, Model::kDaysLeft) + "|" +
               QString("-sx")[mark];
  }
  return out;
}

// A double-click on the middle of a row's first cell, as the operator does:
// the first click, then the second as a double-click.
void doubleClick(QTableView* t, int row) {
  QCoreApplication::processEvents();  // the layout after a refresh
  t->scrollTo(t->model()->index(row, Model::kKind));
  const QPoint at = t->visualRect(t->model()->index(row, Model::kKind)).center();
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
}

// A business tax return of one row for last month, as its window saves it.
void saveBusinessReturn(const Session& session, const Date& today) {
  GridData tax(businessTaxGrid()), withheld(businessWithholdingGrid());
  const RArticleItem* scope = testing::sampleScope(session.dictionaries, "0.05");
  tax.setCell(0, business_tax::kTaxItem, scope->TaxItemCode);
  tax.setCell(0, business_tax::kScope, scope->ArticleItemCode);
  tax.setCell(0, business_tax::kIncome, "1000");
  tax.recalculate(0, {session.dictionaries, "SB001"});
  const ReturnInput input{"R-9", defaultPeriod(HeaderKind::Monthly, today),
                          defaultHeaderValues(session), declarationCells(), {&tax, &withheld}};
  saveReturn(businessTaxDefinition(), input, session, today);
}

QDate pickerDate(QDialog* d, const char* name) { return d->findChild<QDateEdit*>(name)->date(); }

struct Calendar : testing::SampleWindowWorld {
  TFilingCalendarForm cal{context};
  std::function<void(QDialog*)> onForm;
  QStringList opened;  // class names of the forms shown
  Calendar() {
    session.Version = "1.0";
    cal.setModalRunner([this](QDialog* d) {
      opened << d->metaObject()->className();
      if (onForm) onForm(d);
    });
    cal.resize(WorkingForm::kWidth, WorkingForm::kHeight);
    cal.show();
    (void)QTest::qWaitForWindowExposed(&cal);
  }
};

// A program folder with the sample taxpayer, the built pictures, and the
// main window logged in on it.
struct MainWindow {
  testing::ProgramFolder folder;
  testing::RecordingOperator op;
  FixedClock clock{Date{2026, 12, 11}};
  QStringList modals;
  std::unique_ptr<TmainForm> main;

  explicit MainWindow(bool dictionaries) {
    fs::create_directory_symlink(fs::path(QUILL_PROGRAM_DIR) / "images", "images");
    if (dictionaries) {
      testing::sampleTaxpayer();
    } else {
      fs::create_directories(std::string("xml/") + testing::kSampleUser);
      createUserIndex(testing::kSampleUser);
    }
    main = std::make_unique<TmainForm>(op, clock);
    main->setModalRunner([this](QDialog* d) { modals << d->metaObject()->className(); });
    Session s;
    s.UserID = s.TaxRegCode = testing::kSampleUser;
    s.Version = "1.0";
    main->setSession(s);
    main->openModal();
  }
  template <class T = QWidget>
  T* find(const char* name) {
    T* w = main->findChild<T*>(name);
    if (!w) qFatal("no widget named %s", name);
    return w;
  }
  // What the operator sees at a point of the dock panel (by default its middle).
  QWidget* onTop(std::optional<QPoint> at = std::nullopt) {
    QWidget* panel = find("showPanel");
    QWidget* hit = panel->childAt(at.value_or(panel->rect().center()));
    while (hit && hit->parentWidget() != panel) hit = hit->parentWidget();
    return hit;
  }
};

}  // namespace

class FilingCalendarTest : public QObject {
  Q_OBJECT

 private slots:
  // December 2026: every authorised tax type's return of November with the
  // levy terms' deadlines; the states the index holds; due within five
  // days, then overdue once the 15th has passed.
  void listsTheMonthWithStatesAndMarks() {
    Calendar c;
    QAbstractItemModelTester tester(c.cal.table()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    testing::saveSampleReturn(c, "R-1", "1000");
    setState("R-1", "01", "SB001", kStatusPendingLevy);
    saveBalanceSheet(c, "C-1");
    c.cal.refresh();
    QCOMPARE(rowsOf(c.cal), (QStringList{"SB001|待征||-", "SB003|未录入|4天|s", "SB004|未录入|4天|s",
                                         "SB007|未录入|4天|s", "SB008|未录入|4天|s",
                                         "GS001|未录入|4天|s", "SHB01|未录入|4天|s",
                                         "CW001|已录入||-", "CW002|未录入||-"}));
    QTableView* t = c.cal.table();
    QCOMPARE(text(t, 0, Model::kKind), QString("营业税纳税(解缴)申报表"));
    QCOMPARE(text(t, 0, Model::kPeriod), QString("2026年11月"));
    QCOMPARE(text(t, 0, Model::kFiling), QString("2026-12-15"));
    QCOMPARE(text(t, 0, Model::kPayment), QString("2026-12-21"));  // the 20th is a Sunday
    QCOMPARE(text(t, 7, Model::kFiling), QString("—"));
    QVERIFY(t->model()->index(1, Model::kState).data(Qt::BackgroundRole).isValid());
    QVERIFY(!t->model()->index(0, Model::kState).data(Qt::BackgroundRole).isValid());
    QCOMPARE(c.cal.findChild<QLabel*>("summaryLabel")->text(),
             QString("2026年12月应申报 9 项：已上传 1 项，未完成 8 项（5天内到期 6 项）。"));
    shoot(&c.cal, "calendar_due_soon");

    c.clock.set({2026, 12, 16});
    c.cal.refresh();
    QCOMPARE(rowsOf(c.cal).mid(0, 3),
             (QStringList{"SB001|待征||-", "SB003|未录入|逾期1天|x", "SB004|未录入|逾期1天|x"}));
    const QColor red = t->model()->index(1, Model::kKind).data(Qt::ForegroundRole).value<QBrush>().color();
    QVERIFY(red.red() > 150 && red.green() < 60);
    QVERIFY(c.cal.findChild<QLabel*>("summaryLabel")->text().contains("逾期 6 项"));
    shoot(&c.cal, "calendar_overdue");
    QVERIFY(c.op.shown.empty());
  }

  // A double-click or Enter opens an uploaded return read-only, an entered
  // statement for editing, and a kind not yet entered as a new form of the
  // listed period; a tax type without form says so.
  void opensEachRowsMaterialOrANewForm() {
    Calendar c;
    const std::string file = testing::saveSampleReturn(c, "R-1", "1000");
    setState("R-1", "01", "SB001", kStatusBooked);
    saveBalanceSheet(c, "C-1");
    c.cal.refresh();
    QTableView* t = c.cal.table();
    std::set<std::string> ids;
    struct Case {
      const char* code;
      const char* form;
      bool byKey;
      std::function<void(QDialog*)> check;
    };
    const Case cases[] = {
        {"SB001", "quill::TBusinessTaxForm", false,
         [&](QDialog* d) {
           auto* s = dynamic_cast<StoredForm*>(d);
           QCOMPARE(s->fileName(), file);
           QVERIFY(!d->findChild<QPushButton*>("Button1")->isVisibleTo(d));
           QCOMPARE(d->findChild<QPushButton*>("CancelButton")->text(), QString("返回"));
           QCOMPARE(pickerDate(d, "DateTimePicker1"), QDate(2026, 11, 1));
         }},
        {"CW001", "quill::TCW001Form", true,
         [&](QDialog* d) {
           auto* s = dynamic_cast<StoredForm*>(d);
           QCOMPARE(s->materialId(), std::string("C-1"));
           QVERIFY(d->findChild<QPushButton*>("saveButton")->isVisibleTo(d));
         }},
        {"SB004", "quill::Tyinhuatax", false,
         [&](QDialog* d) {
           auto* s = dynamic_cast<StoredForm*>(d);
           QVERIFY(!s->materialId().empty());
           QVERIFY(ids.insert(s->materialId()).second);
           QCOMPARE(s->fileName(), std::string());
           QCOMPARE(pickerDate(d, "DateTimePicker1"), QDate(2026, 11, 1));
           QCOMPARE(pickerDate(d, "DateTimePicker2"), QDate(2026, 11, 30));
         }},
        {"SB004", "quill::Tyinhuatax", true,
         [&](QDialog* d) { QVERIFY(ids.insert(dynamic_cast<StoredForm*>(d)->materialId()).second); }},
    };
    for (const Case& k : cases) {
      c.opened.clear();
      c.onForm = k.check;
      const int row = rowOf(c.cal, k.code);
      QVERIFY2(row >= 0, k.code);
      if (k.byKey) {
        t->setFocus();
        t->setCurrentIndex(t->model()->index(row, 0));
        QTest::keyClick(t, Qt::Key_Return);
      } else {
        doubleClick(t, row);
      }
      QVERIFY2(c.opened == QStringList{k.form},
               qPrintable(QString(k.code) + " opened: " + c.opened.join(",") + " said: " +
                          QString::fromStdString(c.op.shown.empty() ? "" : c.op.last().text)));
    }
    QVERIFY(c.op.shown.empty());
  }

  // A new form gets the period the row lists, not the one it would propose
  // today; what it saves shows in the calendar at once.
  void opensANewFormForThePeriodItListsAndRefreshesAfterTheSave() {
    Calendar c;
    struct Case {
      Date month;
      const char* code;
      QDate begin, end;
    } cases[] = {
        {{2027, 1, 1}, "SB005", {2026, 10, 1}, {2026, 12, 31}},
        {{2027, 1, 1}, "SB009", {2026, 7, 1}, {2026, 12, 31}},
        {{2027, 1, 1}, "SB027", {2026, 1, 1}, {2026, 12, 31}},
        {{2027, 5, 1}, "SB016", {2026, 1, 1}, {2026, 12, 31}},
        {{2027, 1, 1}, "GS001", {2026, 12, 1}, {2026, 12, 31}},
        {{2027, 1, 1}, "SHB01", {2026, 12, 1}, {2026, 12, 31}},
    };
    for (const Case& k : cases) {
      c.cal.showMonth(k.month);
      const int row = rowOf(c.cal, k.code);
      QVERIFY2(row >= 0, k.code);
      c.opened.clear();
      c.onForm = [&](QDialog* d) {
        QCOMPARE(pickerDate(d, "DateTimePicker1"), k.begin);
        QCOMPARE(pickerDate(d, "DateTimePicker2"), k.end);
      };
      c.cal.openRow(row);
      QCOMPARE(c.opened.size(), 1);
    }

    // A detail list begun this month already: another is refused as its list refuses it.
    GridData summary(persontax::summaryGrid()), detail(persontax::detailGrid());
    const persontax::DetailHeader header = persontax::newHeader(c.session.dictionaries, c.clock.today());
    persontax::saveDetail(persontax::collectMaterial(header, summary, detail, c.clock.today()),
                          persontax::indexEntry("P-1", header, summary, kStatusEnteredNotUploaded,
                                                c.session, c.clock.today()),
                          c.session);
    c.cal.showMonth({2027, 1, 1});
    c.opened.clear();
    c.cal.openRow(rowOf(c.cal, "GS001"));
    QCOMPARE(c.opened, QStringList());
    QCOMPARE(c.op.last().text, std::string("本月明细表已经建立，不能新建！"));
    QCOMPARE(c.op.last().caption, std::string("错误提示"));

    // The cash-flow statement of 2026 in January 2027, saved through its form.
    c.cal.showMonth({2027, 1, 1});
    const int row = rowOf(c.cal, "CW003");
    QCOMPARE(text(c.cal.table(), row, Model::kState), QString("未录入"));
    c.onForm = [&](QDialog* d) {
      auto* form = qobject_cast<StatementForm*>(d);
      QVERIFY(form);
      QCOMPARE(form->findChild<QLineEdit*>("PeriodEdit")->text(), QString("2026年"));
      GridDataModel* m = form->grid()->model();
      m->setData(m->index(form->definition().grid.lineRow(18), statement::kFirst), "1");
      form->save();
    };
    c.cal.openRow(row);
    QCOMPARE(c.op.last().text, std::string("保存成功！"));
    QCOMPARE(text(c.cal.table(), rowOf(c.cal, "CW003"), Model::kState), QString("已录入"));
    const auto stored = c.cal.rows()[static_cast<size_t>(rowOf(c.cal, "CW003"))].material;
    QVERIFY(stored);
    QCOMPARE(stored->TaxTermBegin, std::string("2026-01-01"));
  }

  // The picker, the month buttons and "本月"; the rows follow the month.
  void monthPickerShowsOtherMonths() {
    Calendar c;
    c.cal.refresh();
    auto* picker = c.cal.findChild<QDateEdit*>("MonthPicker");
    QCOMPARE(picker->date(), QDate(2026, 12, 1));
    QVERIFY(rowOf(c.cal, "SB009") < 0);
    QTest::mouseClick(c.cal.findChild<QPushButton*>("nextMonthButton"), Qt::LeftButton);
    QCOMPARE(picker->date(), QDate(2027, 1, 1));
    QVERIFY(rowOf(c.cal, "SB009") >= 0);
    QCOMPARE(text(c.cal.table(), rowOf(c.cal, "SB009"), Model::kPeriod), QString("2026年下半年"));
    picker->setDate(QDate(2027, 7, 20));
    QCOMPARE(c.cal.month(), (Date{2027, 7, 1}));
    QCOMPARE(text(c.cal.table(), rowOf(c.cal, "SB005"), Model::kPeriod), QString("2027年2季度"));
    QTest::mouseClick(c.cal.findChild<QPushButton*>("previousMonthButton"), Qt::LeftButton);
    QCOMPARE(c.cal.month(), (Date{2027, 6, 1}));
    QTest::mouseClick(c.cal.findChild<QPushButton*>("thisMonthButton"), Qt::LeftButton);
    QCOMPARE(c.cal.month(), (Date{2026, 12, 1}));
    // November: its deadlines have passed and nothing was uploaded.
    c.cal.showMonth({2026, 11, 1});
    for (const QString& r : rowsOf(c.cal))
      QVERIFY2(r.endsWith("|x") || r.startsWith("CW"), qPrintable(r));
  }

  // Without dictionaries the calendar lists nothing and points to the
  // synchronisation.
  void withoutDictionariesSaysSynchronisationComesFirst() {
    testing::ProgramFolder folder;
    testing::RecordingOperator op;
    FixedClock clock{Date{2026, 12, 11}};
    Session empty;
    empty.UserID = testing::kSampleUser;
    TFilingCalendarForm cal(FormContext{empty, op, clock});
    cal.resize(WorkingForm::kWidth, WorkingForm::kHeight);
    cal.show();
    cal.refresh();
    auto* label = cal.findChild<QLabel*>("noDictionariesLabel");
    QVERIFY(label->isVisible());
    QVERIFY(label->text().contains("数据同步"));
    QVERIFY(!cal.table()->isVisible());
    QCOMPARE(cal.table()->model()->rowCount(), 0);
    QSignalSpy sync(&cal, &TFilingCalendarForm::syncRequested);
    QTest::mouseClick(cal.findChild<QPushButton*>("syncButton"), Qt::LeftButton);
    QCOMPARE(sync.count(), 1);
    QVERIFY(op.shown.empty());
  }

  // The first view after login; a section's buttons replace it, "申报日历"
  // brings it back over any docked form; what a docked form saved shows
  // when it closes.
  void isTheMainWindowsFirstView() {
    MainWindow w(true);
    TFilingCalendarForm* cal = w.main->filingCalendar();
    QCOMPARE(w.onTop(), cal);
    QVERIFY(rowOf(*cal, "SB001") >= 0);
    QCOMPARE(text(cal->table(), rowOf(*cal, "SB001"), Model::kState), QString("未录入"));
    shoot(w.main.get(), "main_window_calendar");

    QTest::mouseClick(w.find("menu2"), Qt::LeftButton);
    QVERIFY(!cal->isVisible());
    QCOMPARE(w.onTop(w.find("button1")->geometry().center()), w.find("button1"));
    QTest::mouseClick(w.find("button1"), Qt::LeftButton);
    QPointer<WorkingForm> list = qobject_cast<WorkingForm*>(w.onTop());
    QVERIFY(list);
    // "申报日历" lies over the docked list; a section press uncovers it again.
    QTest::mouseClick(w.find<QPushButton>("calendarButton"), Qt::LeftButton);
    QCOMPARE(w.onTop(), cal);
    QTest::mouseClick(w.find("menu2"), Qt::LeftButton);
    QCOMPARE(w.onTop(), list.data());

    // A return saved while the list is open shows once the list has closed.
    saveBusinessReturn(w.main->session(), w.clock.today());
    QTest::mouseClick(list->findChild<QPushButton*>("returnButton"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!list);
    QCOMPARE(text(cal->table(), rowOf(*cal, "SB001"), Model::kState), QString("已录入"));
    QTest::mouseClick(w.find<QPushButton>("calendarButton"), Qt::LeftButton);
    QCOMPARE(w.onTop(), cal);
    QVERIFY(w.op.shown.empty());
  }

  // Tried as a new user would: all but one of this month's returns
  // uploaded the day after the deadline, one only entered and so overdue,
  // and a tax type the client has no return for.
  void marksTheOneOverdueReturnOnTheMainWindow() {
    MainWindow w(true);
    // The taxpayer is also assessed for the land appreciation tax.
    const std::string auth = std::string("xml/") + testing::kSampleUser + "/ZD_LevyAuthDetail.xml";
    std::string xml = testing::ProgramFolder::read(auth);
    xml.insert(xml.rfind("</"), "<LevyAuthDetail LevyAuthDetailId=\"9\"><TaxTypeCode>09</TaxTypeCode>"
                                   "<CostomTermCode>01</CostomTermCode></LevyAuthDetail>\n");
    testing::ProgramFolder::write(auth, xml);
    int n = 0;
    for (const char* type : {"SB001", "SB003", "SB004", "SB007", "SB008", "GS001", "SHB01", "CW001"}) {
      const MaterialTypeInfo* t = findMaterialType(type);
      RSimpleInfo e;
      e.MaterialId = "M-" + std::to_string(++n);
      e.DataClassCode = t->dataClass;
      e.MaterialTypeCode = type;
      e.MaterialTypeName = *t->indexName ? t->indexName : type;
      e.TaxTermBegin = "2026-11-01";
      e.TaxTermEnd = "2026-11-30";
      e.UserId = testing::kSampleUser;
      const bool uploaded = std::string(type) != "SB008";
      e.TaxStutasCode = uploaded ? "7" : "1";
      e.TaxStutasName = uploaded ? "入库" : "已录入";
      e.DeclareDate = "2026-12-14";
      e.OccurTime = uploaded ? "2026-12-14" : "";
      addOrReplaceIndexEntry(e);
    }
    w.clock.set({2026, 12, 16});
    w.main->reloadDictionaries();
    TFilingCalendarForm* cal = w.main->filingCalendar();
    QStringList overdue;
    for (const Obligation& o : cal->rows())
      if (o.urgency == Urgency::Overdue) overdue << QString::fromStdString(o.typeCode + " " + o.state);
    QCOMPARE(overdue, QStringList{"SB008 已录入"});
    const int last = static_cast<int>(cal->rows().size()) - 1;
    QCOMPARE(text(cal->table(), last, Model::kKind), QString("土地增值税"));
    QCOMPARE(text(cal->table(), last, Model::kState), QString("无对应申报表"));
    QVERIFY(cal->findChild<QLabel*>("summaryLabel")->text().contains("逾期 1 项"));
    shoot(w.main.get(), "main_window_one_overdue");
    QVERIFY(w.op.shown.empty());
    cal->openRow(last);
    QCOMPARE(w.op.last().text,
             std::string("“土地增值税”在本客户端没有对应的申报表，请向主管税务机关申报。"));
    QVERIFY(w.modals.isEmpty());
  }

  // Without dictionaries the window is restricted and the calendar's
  // "数据同步" docks the synchronisation form.
  void restrictedWindowLeadsToSynchronisation() {
    MainWindow w(false);
    TFilingCalendarForm* cal = w.main->filingCalendar();
    QCOMPARE(w.onTop(), cal);
    QVERIFY(cal->findChild<QLabel*>("noDictionariesLabel")->isVisible());
    shoot(w.main.get(), "main_window_no_dictionaries");
    QTest::mouseClick(cal->findChild<QPushButton*>("syncButton"), Qt::LeftButton);
    QCOMPARE(QString(w.onTop()->metaObject()->className()), QString("quill::TSyncDataForm"));
    QVERIFY(w.op.shown.empty());
  }
};

QTEST_MAIN(FilingCalendarTest)
#include "filing_calendar_test.moc"
