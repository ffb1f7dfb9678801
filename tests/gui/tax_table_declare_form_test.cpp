// The online declaration list: ticked returns go up in one batch, in row
// order, and leave the list; nothing ticked says so and sends nothing.
#include "returns/tax_table_declare_form.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "returns/business_tax.h"
#include "server/remotable.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/grid.h"

using namespace quill;
using quill::testing::RecordingOperator;

namespace {

// A server that accepts the password and answers uploads with "18".
struct Server {
  // Every request, in order, so tests can inspect what was uploaded.
  std::vector<WSCommandContext> sent;
  CommandSender sender() {
    return [this](const std::string&, const WSCommandContext& r, ProxyUse, CallProgress&) {
      sent.push_back(r);
      WSCommandContext c;
      // The version answer matches the session.Version the fixture sets. The upload command
      // succeeds with result "18" and the message the form then shows; any other command gets a
      // successful MaterialForm.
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
  Fixture() { session.Version = "1.0"; }
  // Saves a business tax return with one row and returns its id.
  std::string saveReturn(const char* income) {
    // Ids differ only in the counter appended at the end, starting at 1.
    const std::string id = "{00000000-0000-4000-8000-00000000000" + std::to_string(++ids) + "}";
    testing::saveSampleReturn(*this, id, income);
    return id;
  }
  Server server;
  int ids = 0;
};

}  // namespace

class TaxTableDeclareFormTest : public QObject {
  Q_OBJECT
 private slots:
  void tickedReturnsGoUpInRowOrderAndLeaveTheList() {
    Fixture f;
    const std::string first = f.saveReturn("10000");
    f.saveReturn("300");
    const std::string third = f.saveReturn("20");
    TtaxTableDeclareForm form(f.context, f.session, nullptr, f.server.sender());
    GridModel* model = form.grid()->gridModel();
    // Heading, three returns and footer. The shown amounts work out to 5%: 10000 gives 500.00 in
    // row 1, 300 gives 15.00.
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->text(1, 2), QString("500.00"));
    QCOMPARE(model->text(1, 3), QString("2026年11月"));
    // Column 4 is hidden; only column 0 carries a check box.
    QVERIFY(form.grid()->isColumnHidden(4));
    QVERIFY(model->flags(model->index(1, 0)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model->flags(model->index(1, 1)) & Qt::ItemIsUserCheckable));

    // With nothing ticked, the click only shows the error and sends nothing.
    form.findChild<QPushButton*>("uploadButton")->click();
    QCOMPARE(f.op.last().text, std::string("请选择至少一张申报表！"));
    QCOMPARE(f.op.last().caption, std::string("错误提示"));
    QVERIFY(f.server.sent.empty());

    // Ticks rows 1 and 3, the first and third returns, leaving the 300 one out.
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    model->setData(model->index(3, 0), Qt::Checked, Qt::CheckStateRole);
    const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
    form.show();
    QApplication::processEvents();
    if (!dir.isEmpty()) form.grab().save(QString::fromLocal8Bit(dir) + "/declare_list.png");
    f.op.passwords = {std::string("123456")};
    form.findChild<QPushButton*>("uploadButton")->click();
    QCOMPARE(f.op.last().text, std::string("上传成功"));
    // The last request is the single batch; its dataArray follows row order, first then third.
    const auto& info = std::get<InfomationVO>(f.server.sent.back().actionForm);
    QCOMPARE(info.dataArray.size(), size_t(2));
    QVERIFY(info.dataArray[0].find(first) != std::string::npos);
    QVERIFY(info.dataArray[1].find(third) != std::string::npos);

    // Uploaded returns leave the list; the one left is unticked.
    QCOMPARE(model->rowCount(), 3);
    // The 300 return, payable 15.00, moves up to row 1 and stays unticked.
    QCOMPARE(model->text(1, 2), QString("15.00"));
    QVERIFY(!model->isChecked(1));
    // Two index entries match this query after the upload.
    QCOMPARE(searchIndex(testing::kSampleUser, "01", "", "8", "SB001", "").size(), size_t(2));
  }

  void emptyMonthBlanksTheGrid() {
    Fixture f;
    TtaxTableDeclareForm form(f.context, f.session, nullptr, f.server.sender());
    // An empty month leaves heading and footer only.
    QCOMPARE(form.grid()->gridModel()->rowCount(), 2);
    // The grid is sized to exactly those two rows plus its frame and one pixel.
    QCOMPARE(form.grid()->height(),
             2 * form.grid()->defaultRowHeight() + 2 * form.grid()->frameWidth() + 1);
  }
};

QTEST_MAIN(TaxTableDeclareFormTest)
#include "tax_table_declare_form_test.moc"
