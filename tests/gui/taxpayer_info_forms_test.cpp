// The registration query forms and the grid they are built on.
#include "queries/taxpayer_info_forms.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "support/recording_operator.h"
#include "ui/grid.h"

using namespace quill;
using quill::testing::RecordingOperator;

namespace {

// A taxpayer with a bank account and `authorisations` levy authorisations; the
// first (business tax, 02) has a filing term in March 2008.
Session registeredSession(int authorisations = 2) {
  // Every code in the taxpayer record has a matching entry in the lookup lists below, so the
  // registration grid can show a name for each code rather than the code itself.
  Session s;
  s.UserID = "310101000000001";
  s.TaxRegCode = "TAX-7";
  Dictionaries& d = s.dictionaries;
  RTaxpayerBasicInfo t;
  t.TaxpayerName = "上海青岚贸易有限公司";
  t.RegAddress = "上海市黄浦区河南中路88号青岚大厦十二楼1203室";
  t.GbTradeCode = "5130";
  t.RegTypeCode = "173";
  t.TaxpayerId = "310101631234567";
  t.JurpName = "王敏";
  t.TaxpayerStatusCode = "01";
  t.TaxpayerTypeCode = "1";
  t.ManageCode = "M2";
  t.SocTaxpayerFlag = "1";
  t.PracticeDate = "2003-07-15 00:00:00";
  d.TaxpayerBasicInfoList.records = {t};
  d.GbTradeList.records = {{"5130", "纺织品、针织品及服装批发"}};
  d.RegisterationTypeList.records = {{"173", "私营有限责任公司", "17"}};
  d.TaxpayerStatusList.records = {{"01", "正常"}};
  d.TaxpayerTypeList.records = {{"1", "税务登记证"}};
  d.ManageTradeList.records = {{"M2", "5130", "服装批发"}};
  d.SocTaxpayerFlagList.records = {{"1", "社保户"}};

  RBankInfo bank;
  bank.BankTypeCode = "02";
  bank.BankCode = "102290";
  bank.BankAccount = "1001234509876543210";
  d.BankInfoList.records = {bank};
  d.PubBankInfoList.records = {{"102290", "中国工商银行上海市黄浦支行", "02"}};
  d.PubBankTypeList.records = {{"02", "中国工商银行"}};

  // The tax type cycles through these five codes, and the tax item code is the type plus "01": the
  // first two authorisations get "0201" and "1601". Only the first gets an article item and an
  // amount, so the second row shows blanks in those columns.
  const char* types[] = {"02", "16", "10", "13", "51"};
  for (int i = 0; i < authorisations; ++i) {
    RLevyAuthDetail a;
    a.TaxTypeCode = types[i % 5];
    a.TaxItemCode = a.TaxTypeCode + "01";
    a.ArticleItemCode = i == 0 ? "020101" : "";
    a.CostomTermCode = "M";
    a.SuitTax = i == 0 ? "1200.00" : "";
    d.LevyAuthDetailList.records.push_back(a);
  }
  // The only custom term matches tax type "02" with term code M. Only the first authorisation
  // therefore gets a filing date in the last column, and the stamp-tax row shows none.
  RLvyCustomTerm march;
  march.TaxTermStart = "2008-03-01";
  march.TaxTermEnd = "2008-03-31";
  march.LvyTermDate = "2008-03-17";
  march.TaxTypeCode = "02";
  march.LvyCustomTermCode = "M";
  d.LvyCustomTermList.records = {march};
  // The entry coded "1" matches no authorisation, since every tax type given above is a two-digit
  // code.
  d.TaxTypeList.records = {
      {"1", "不应出现", "", "", ""}, {"02", "营业税", "", "", ""}, {"16", "印花税", "", "", ""}};
  d.TaxItemList.records = {{"1601", "购销合同", "16"}};
  d.ArticleItemList.records = {{"020101", "陆路运输", "0201", "0.03", "", ""}};
  return s;
}

// What a form needs besides itself; kept alive as long as the form.
struct Fixture {
  // The session defaults to empty, which the missing-records case relies on. The recording
  // operator lets the last case check that no form asked it to show anything.
  explicit Fixture(Session s = {}) : session(std::move(s)) {}
  Session session;
  RecordingOperator op;
  FixedClock clock{Date{2008, 3, 20}};
  FormContext context() { return {session, op, clock}; }
};

// qFatal stops the whole run instead of failing one case, printing the widget name that was not
// found.
template <class T = QWidget>
T* find(QWidget* w, const char* name) {
  T* child = w->findChild<T*>(name);
  if (!child) qFatal("no widget named %s", name);
  return child;
}

// Reads every column through GridModel::text, so a short row comes back padded with empty strings,
// as the first case expects for row 1.
QStringList rowTexts(const GridModel* m, int row) {
  QStringList texts;
  for (int c = 0; c < m->columnCount(); ++c) texts << m->text(row, c);
  return texts;
}

// The widths are read from the view, so they reflect what the grid applied, not only what the
// model was given.
QList<int> widths(const Grid* g) {
  QList<int> w;
  for (int c = 0; c < g->model()->columnCount(); ++c) w << g->columnWidth(c);
  return w;
}

// Clicks the centre of the cell's visual rectangle; for a merged cell that rectangle covers the
// whole span.
void clickCell(Grid* g, int row, int column) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                    g->visualRect(g->model()->index(row, column)).center());
}

// The delta is vertical angle delta only, with no pixel delta, sent straight to the viewport. The
// cases treat a negative delta as one step down and a positive one as one step up.
void wheel(Grid* g, int delta) {
  const QPointF pos = g->viewport()->rect().center();
  QWheelEvent e(pos, g->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(g->viewport(), &e);
}

// The row the selection is on, -1 when no whole row is selected.
int selectedRow(const Grid* g) {
  const QModelIndex current = g->currentIndex();
  if (!current.isValid() || !g->selectionModel()->isRowSelected(current.row())) return -1;
  return current.row();
}

}  // namespace

class TaxpayerInfoFormsTest : public QObject {
  Q_OBJECT

 private slots:
  // The model tester checks item-model invariants on every change for the rest of this case. The
  // rows are one heading and one footer, with column 0 fixed and a merge at row 2 starting at
  // column 1, one row high and two columns wide. Short rows are padded, the empty list still makes
  // a row, and the fourth cell "dropped" is discarded beyond the column count.
  void gridModelKeepsModelRulesAndMergedCells() {
    Grid grid;
    GridModel* m = grid.gridModel();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m->setColumns({{.width = 50, .fixed = true}, {.width = 70}, {.width = 80}});
    m->setFixedRows(1, 1);
    m->setSpan({2, 1, 1, 2});
    m->setRows(
        QList<QStringList>{{"h0", "h1", "h2"}, {"a"}, {"b", "b1", "b2", "dropped"}, {}, {"f"}});
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(rowTexts(m, 1), (QStringList{"a", "", ""}));
    QCOMPARE(rowTexts(m, 2), (QStringList{"b", "b1", "b2"}));
    QCOMPARE(widths(&grid), (QList<int>{50, 70, 80}));
    QCOMPARE(m->span(m->index(2, 1)), QSize(2, 1));
    QCOMPARE(grid.columnSpan(2, 1), 2);

    struct Cell {
      int row, column;
      bool fixed;
    } cells[] = {{0, 1, true}, {1, 0, true}, {1, 1, false}, {3, 2, false}, {4, 1, true}};
    for (const Cell& c : cells) {
      const QModelIndex i = m->index(c.row, c.column);
      QCOMPARE(i.data(GridModel::FixedRole).toBool(), c.fixed);
      QCOMPARE(bool(m->flags(i) & Qt::ItemIsSelectable), !c.fixed);
      QVERIFY(!(m->flags(i) & Qt::ItemIsEditable));
    }
    // The body runs from after the single heading row to before the single footer: rows 1 through
    // 3 of 5.
    QCOMPARE(m->firstBodyRow(), 1);
    QCOMPARE(m->lastBodyRow(), 3);

    // Merged cells outlive a reset of the contents.
    m->setRows(QList<QStringList>{{"h"}, {"x"}, {"y"}, {"z"}});
    QCOMPARE(grid.columnSpan(2, 1), 2);
    m->clearSpans();
    QCOMPARE(grid.columnSpan(2, 1), 1);
  }

  // The form is a frameless window of fixed size. The identity grid pairs a label with a value,
  // starting with the registration code from the session.
  void taxpayerFormShowsRegistration() {
    Fixture f{registeredSession()};
    TTaxpayerInfoForm form(f.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(640, 510));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form.windowTitle(), QStringLiteral("纳税人登记信息查询"));

    auto* identity = find<Grid>(&form, "identityGrid");
    QCOMPARE(widths(identity), (QList<int>{146, 440}));
    QCOMPARE(rowTexts(identity->gridModel(), 0), (QStringList{"纳税人管理代码：", "TAX-7"}));
    QCOMPARE(rowTexts(identity->gridModel(), 2),
             (QStringList{"注册地址：", "上海市黄浦区河南中路88号青岚大厦十二楼1203室"}));

    // Four columns of label/value pairs; each code is shown by its dictionary name, e.g. trade
    // code 5130 by its trade name.
    auto* registration = find<Grid>(&form, "registrationGrid");
    GridModel* m = registration->gridModel();
    QCOMPARE(widths(registration), (QList<int>{104, 188, 104, 190}));
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(rowTexts(m, 0), (QStringList{"国民经济行业：", "纺织品、针织品及服装批发",
                                          "登记注册类型：", "私营有限责任公司"}));
    QCOMPARE(rowTexts(m, 3), (QStringList{"经营行业：", "服装批发", "社保标志：", "社保户"}));
    // The practice date loses its time part, and its value is merged across the three remaining
    // columns.
    QCOMPARE(rowTexts(m, 4).first(2), (QStringList{"开业日期：", "2003-07-15"}));
    QCOMPARE(m->span(m->index(4, 1)), QSize(3, 1));
    QCOMPARE(registration->columnSpan(4, 1), 3);
    // Label columns 0 and 2 are fixed and right-aligned, while value column 1 is not fixed.
    for (int column : {0, 2}) {
      const QModelIndex label = m->index(1, column);
      QVERIFY(label.data(GridModel::FixedRole).toBool());
      QCOMPARE(label.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
               Qt::AlignRight);
    }
    QVERIFY(!m->index(1, 1).data(GridModel::FixedRole).toBool());

    // Whole rows fit: nothing is hidden behind a scroll bar.
    for (Grid* g : {identity, registration}) {
      QVERIFY(!g->verticalScrollBar()->isVisible());
      QCOMPARE(g->viewport()->height(), g->model()->rowCount() * g->defaultRowHeight());
    }
  }

  // Row 0 is the heading, then one numbered row per authorisation showing raw codes, then a
  // footer. With two records the grid is four default rows plus 4 pixels high.
  void authorisationFormNamesClickedCodes() {
    Fixture f{registeredSession()};
    TSearchAuthInfoForm form(f.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* grid = find<Grid>(&form, "authGrid");
    GridModel* m = grid->gridModel();
    QCOMPARE(widths(grid), (QList<int>{64, 92, 97, 103, 112, 99}));
    QCOMPARE(rowTexts(m, 0),
             (QStringList{"编号", "税种", "税目", "征税范围", "应纳税额(元/年)", "申报期限"}));
    QCOMPARE(rowTexts(m, 1), (QStringList{"1", "02", "0201", "020101", "1200.00", "2008-03-17"}));
    QCOMPARE(rowTexts(m, 2), (QStringList{"2", "16", "1601", "", "", ""}));
    QCOMPARE(m->rowCount(), 4);  // heading, two records, footer
    QCOMPARE(grid->height(), 4 * grid->defaultRowHeight() + 4);
    QCOMPARE(m->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    QCOMPARE(m->index(2, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);

    // Before each click the status gets a placeholder, so a click that leaves the text unchanged
    // cannot pass for one that clears it. Code cells name their tax type, tax item or article item
    // from the dictionaries. The number, the amount, the heading and a blank article item leave
    // the status empty.
    auto* status = find<QLabel>(&form, "statusPanel");
    QCOMPARE(status->foregroundRole(), QPalette::Link);
    struct Click {
      int row, column;
      const char* status;
    } clicks[] = {
        {1, 1, "营业税"},   {1, 0, ""}, {2, 2, "购销合同"}, {2, 3, ""},
        {1, 3, "陆路运输"}, {1, 4, ""}, {0, 1, ""},         {2, 1, "印花税"},
    };
    for (const Click& c : clicks) {
      status->setText(QStringLiteral("前一次"));
      clickCell(grid, c.row, c.column);
      QCOMPARE(status->text(), QString::fromUtf8(c.status));
    }
  }

  // Nine authorisations make 11 rows, but the grid stays 130 pixels high and scrolls.
  void longAuthorisationListScrollsInAFixedHeight() {
    Fixture f{registeredSession(9)};
    TSearchAuthInfoForm form(f.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* grid = find<Grid>(&form, "authGrid");
    QCOMPARE(grid->height(), 130);
    QCOMPARE(grid->gridModel()->rowCount(), 11);
    QVERIFY(grid->verticalScrollBar()->isVisible());
    // Every column stays whole beside the scroll bar.
    QCOMPARE(grid->viewport()->width(), 64 + 92 + 97 + 103 + 112 + 99);
  }

  // With three records the body is rows 1 to 3 and the footer is row 4. Up and Down keys stop at
  // the body edges.
  void keyboardAndWheelMoveTheRowSelection() {
    Fixture f{registeredSession(3)};
    TSearchAuthInfoForm form(f.context());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* grid = find<Grid>(&form, "authGrid");

    clickCell(grid, 1, 2);
    QCOMPARE(selectedRow(grid), 1);
    QTest::keyClick(grid, Qt::Key_Up);  // never into the heading
    QCOMPARE(selectedRow(grid), 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(selectedRow(grid), 2);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);  // never into the footer
    QCOMPARE(selectedRow(grid), 3);

    // Focus is moved away first, to show that a wheel step over the grid takes focus back. Rolling
    // down from row 3, the last body row, wraps to row 1. Rolling up stops at row 1: two steps up
    // from row 2 end there.
    find(&form, "returnButton")->setFocus();
    wheel(grid, -120);
    QCOMPARE(selectedRow(grid), 1);
    QCOMPARE(QApplication::focusWidget(), grid);
    wheel(grid, -120);
    QCOMPARE(selectedRow(grid), 2);
    wheel(grid, 120);
    wheel(grid, 120);
    QCOMPARE(selectedRow(grid), 1);

    // A grid without heading rows wraps to its very first row.
    auto* identity = find<Grid>(&form, "identityGrid");
    clickCell(identity, 2, 1);
    QCOMPARE(selectedRow(identity), 2);
    wheel(identity, -120);
    QCOMPARE(selectedRow(identity), 0);
    QCOMPARE(QApplication::focusWidget(), identity);
  }

  // The form is never shown; its grids are filled when it is built. The bank code resolves to a
  // branch name and the bank type to a bank name through the public bank lists.
  void bankFormAndMissingRecords() {
    Fixture f{registeredSession()};
    TBankInfoForm form(f.context());
    GridModel* bank = find<Grid>(&form, "bankGrid")->gridModel();
    QCOMPARE(widths(find<Grid>(&form, "bankGrid")), (QList<int>{146, 440}));
    QCOMPARE(rowTexts(bank, 0), (QStringList{"纳税人开户帐号：", "1001234509876543210"}));
    QCOMPARE(rowTexts(bank, 1), (QStringList{"银行名称：", "中国工商银行上海市黄浦支行"}));
    QCOMPARE(rowTexts(bank, 2), (QStringList{"银行种类：", "中国工商银行"}));

    // No taxpayer, no bank account, no authorisation: empty values.
    Fixture empty;
    empty.session.TaxRegCode = "TAX-7";
    TBankInfoForm emptyBank(empty.context());
    TTaxpayerInfoForm emptyTaxpayer(empty.context());
    TSearchAuthInfoForm emptyAuth(empty.context());
    QCOMPARE(rowTexts(find<Grid>(&emptyTaxpayer, "identityGrid")->gridModel(), 1),
             (QStringList{"纳税人名称：", ""}));
    for (GridModel* m : {find<Grid>(&emptyBank, "bankGrid")->gridModel(),
                         find<Grid>(&emptyTaxpayer, "registrationGrid")->gridModel()}) {
      QVERIFY(m->rowCount() >= 3);
      for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 1; c < m->columnCount(); c += 2) QCOMPARE(m->text(r, c), QString());
    }
    QCOMPARE(find<Grid>(&emptyAuth, "authGrid")->gridModel()->rowCount(), 2);
  }

  // Each form has exactly one push button. Clicking it must destroy the form, which the QPointer
  // detects by turning null. QTRY_VERIFY keeps the event loop running, so a deletion that happens
  // after the click returns still counts.
  void returnClosesAndFreesEachForm() {
    Fixture f{registeredSession()};
    const std::function<QWidget*()> makers[] = {
        [&] { return new TTaxpayerInfoForm(f.context()); },
        [&] { return new TSearchAuthInfoForm(f.context()); },
        [&] { return new TBankInfoForm(f.context()); },
    };
    for (const auto& make : makers) {
      QPointer<QWidget> form = make();
      form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form));
      QList<QPushButton*> buttons = form->findChildren<QPushButton*>();
      QCOMPARE(buttons.size(), 1);
      QCOMPARE(buttons.front()->text(), QStringLiteral("返回"));
      QTest::mouseClick(buttons.front(), Qt::LeftButton);
      QTRY_VERIFY(form.isNull());
    }
    // None of the three forms asked the operator to show anything.
    QVERIFY(f.op.shown.empty());
  }
};

QTEST_MAIN(TaxpayerInfoFormsTest)
#include "taxpayer_info_forms_test.moc"
