// The synchronisation form against a fake server: the query, ticking,
// fetching and storing, and the messages of each outcome.
#include "server/sync_data_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "store/doc_index.h"
#include "store/xml.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"
#include "ui/grid.h"

using namespace quill;
using quill::testing::RecordingOperator;

namespace {

// Taxpayer id used as both UserID and TaxRegCode; it also names the per-user xml folder the
// fixture creates and the owner of the ZD_BankInfo dictionary.
constexpr const char* kUser = "310104000000001";

// Builds a dictionary record of kDictionaryClass whose id, type name and XML root element all
// equal name. Owner "shared" and owner kUser are expected on disk under xml/ZD_Pub and under the
// user folder respectively.
MaterialVO dictionary(const std::string& name, const std::string& owner) {
  MaterialVO v;
  v.materialId = name;
  v.dataClassCode = kDictionaryClass;
  v.materialTypeName = name;
  v.version = "7";
  v.userId = owner;
  v.content = "<?xml version=\"1.0\" encoding=\"GB2312\"?><" + name + "><version>7</version><Name>营业税</Name></" + name + ">";
  return v;
}

// One stored return with a fixed id, code SB001 and the October 2026 period. The grid shows its
// taxFinal "120.00" in column 3, and the stored file is expected as SB00120261001001.xml.
MaterialVO material() {
  MaterialVO v;
  v.materialId = "{5A1B0C2D-0000-4000-8000-000000000001}";
  v.dataClassCode = "01";
  v.materialTypeCode = "SB001";
  v.materialTypeName = "营业税纳税解缴申报表";
  v.taxTermBegin = "2026-10-01";
  v.taxTermEnd = "2026-10-31";
  v.taxFinal = "120.00";
  v.declareDate = v.occurTime = "2026-11-10";
  v.version = "1";
  v.content = "<?xml version=\"1.0\" encoding=\"GB2312\"?><SB001><version><self>1</self></version><UploadDataContent/></SB001>";
  return v;
}

struct Fixture {
  // The user folder and index must exist before any form is built. The single queued password
  // answers the one prompt the dictionary sync checks for.
  Fixture() {
    std::filesystem::create_directories(std::string("xml/") + kUser);
    createUserIndex(kUser);
    session.UserID = session.TaxRegCode = kUser;
    op.passwords = {std::string("123456")};
  }
  CommandSender sender() {
    // Records every method name in methods. "select" returns both dictionaries, plus the material
    // at the front unless the query is for the dictionary class. "get" returns a copy of each
    // requested record whose id it knows and drops unknown ids.
    return [this](const std::string&, const WSCommandContext& r, ProxyUse, CallProgress&) {
      const auto& asked = std::get<MaterialForm>(r.actionForm);
      methods.push_back(asked.methodName);
      WSCommandContext c;
      MaterialForm form;
      // Every method succeeds except "get", which follows acceptGet; "login" is forced to succeed
      // below.
      form.success = asked.methodName != "get" || acceptGet;
      if (asked.methodName == "select") {
        form.materialVOArray = {dictionary("ZD_TaxItem", "shared"), dictionary("ZD_BankInfo", kUser)};
        // Inserted at the front so that, for the "全部" query, the material lands in grid row 1,
        // which materialsArriveAsUploaded reads.
        if (asked.dataClassCode != kDictionaryClass) form.materialVOArray.insert(form.materialVOArray.begin(), material());
      }
      if (asked.methodName == "get")
        for (const MaterialVO& want : asked.materialVOArray)
          for (MaterialVO v : {material(), dictionary("ZD_TaxItem", "shared"), dictionary("ZD_BankInfo", kUser)})
            if (v.materialId == want.materialId) {
              // The status comes back as the form sent it rather than as a fixed value, so what is
              // stored follows the form's own choice per row.
              v.status = want.status;
              form.materialVOArray.push_back(v);
            }
      if (asked.methodName == "login") form.success = true;
      c.actionForm = form;
      return c;
    };
  }
  testing::ProgramFolder folder;
  Session session;
  RecordingOperator op;
  // The fixed clock is the date the upload-begin editor opens with, one day before the 12th used
  // to reverse the range.
  FixedClock clock{Date{2026, 12, 11}};
  FormContext context{session, op, clock};
  std::vector<std::string> methods;
  bool acceptGet = true;
};

// The empty grid: one row without a number that cannot be ticked, and
// nothing for "全选" to tick.
void isEmptyGrid(TSyncDataForm& form) {
  GridModel* m = form.grid()->gridModel();
  // Three rows: heading, one blank body row and footer. The blank row has no number, no check box,
  // and refuses a tick through setData.
  QCOMPARE(m->rowCount(), 3);
  QCOMPARE(m->text(1, 0), QString());
  QVERIFY(!(m->flags(m->index(1, 0)) & Qt::ItemIsUserCheckable));
  QVERIFY(!m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole));
  QVERIFY(!m->isChecked(1));
  QVERIFY(!form.selectAll()->isEnabled());
}

// Saves a PNG only when QUILL_SCREENSHOTS is set and non-empty; otherwise the tests run unchanged.
void shot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

void tickAll(Grid* grid) {
  GridModel* m = grid->gridModel();
  // Ticks only rows between firstBodyRow and lastBodyRow, leaving heading and footer alone.
  for (int r = m->firstBodyRow(); r <= m->lastBodyRow(); ++r) m->setChecked(r, true);
}

}  // namespace

class SyncDataFormTest : public QObject {
  Q_OBJECT
 private slots:
  void opensWithTodayAllAndOneEmptyRow() {
    Fixture f;
    TSyncDataForm form(f.context, f.session, nullptr, f.sender());
    QCOMPARE(form.uploadTimeBegin()->date(), QDate(2026, 12, 11));
    QCOMPARE(form.dataClass()->currentText(), QString("全部"));
    isEmptyGrid(form);
  }

  void reversedDatesAndNothingTickedAreRefused() {
    Fixture f;
    TSyncDataForm form(f.context, f.session, nullptr, f.sender());
    // Begin (12th) after end (11th by the clock) is refused before any server call, so methods
    // stays empty; the refusal has an empty caption.
    form.uploadTimeBegin()->setDate(QDate(2026, 12, 12));
    form.selectButtonClick();
    QCOMPARE(f.op.last().text, std::string("上传起时间大于止时间,请更改"));
    QCOMPARE(f.op.last().caption, std::string(""));
    QVERIFY(f.methods.empty());
    form.Button1Click();
    QCOMPARE(f.op.last().text, std::string("没有选择需要同步的数据"));
  }

  // The first start: dictionaries fetched and stored, the window told.
  void dictionariesAreFetchedStoredAndTheWindowUnlocked() {
    Fixture f;
    TSyncDataForm form(f.context, f.session, nullptr, f.sender());
    QSignalSpy done(&form, &TSyncDataForm::synchronised);
    // Index 5 is the dictionary entry, confirmed by its text on the next line.
    form.dataClass()->setCurrentIndex(5);
    QCOMPARE(form.dataClass()->currentText(), QString("字典表信息"));
    form.selectButtonClick();
    GridModel* m = form.grid()->gridModel();
    // Heading, the two dictionaries and footer; ZD_TaxItem is not yet on disk, so its action
    // column reads as a new download.
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(m->text(1, 1), QString("ZD_TaxItem"));
    QCOMPARE(m->text(1, 4), QString("下载(新增)"));
    // "全选" ticks and clears every row with one click, and follows the rows.
    form.show();
    QCheckBox* all = form.selectAll();
    QVERIFY(all->isEnabled() && !all->isChecked());
    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(m->isChecked(1) && m->isChecked(2));
    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(!m->isChecked(1) && !m->isChecked(2));
    // "全选" turns checked only once every body row is ticked, and clears again as soon as one is
    // unticked.
    m->setChecked(1, true);
    QVERIFY(!all->isChecked());
    m->setChecked(2, true);
    QVERIFY(all->isChecked());
    m->setChecked(2, false);
    QVERIFY(!all->isChecked());
    all->setFocus();
    // Space on the focused box toggles it the same way a click does.
    QTest::keyClick(all, Qt::Key_Space);
    QVERIFY(m->isChecked(1) && m->isChecked(2));
    shot(&form, "sync_ticked");
    form.Button1Click();
    QCOMPARE(f.op.last().text, std::string("同步成功"));
    QCOMPARE(done.size(), 1);
    // The whole sync asks for the password once.
    QCOMPARE(f.op.prompts, 1);
    // The shared dictionary is stored under ZD_Pub and the user-owned one under the user folder.
    QCOMPARE(xml::Document::load("xml/ZD_Pub/ZD_TaxItem.xml").root().childText("Name"),
             std::string("营业税"));
    QVERIFY(std::filesystem::exists(std::string("xml/") + kUser + "/ZD_BankInfo.xml"));
    // After success the form resets to "全部" with an empty grid and an unticked "全选".
    QCOMPARE(form.dataClass()->currentText(), QString("全部"));
    isEmptyGrid(form);
    QVERIFY(!form.selectAll()->isChecked());
  }

  void materialsArriveAsUploaded() {
    Fixture f;
    TSyncDataForm form(f.context, f.session, nullptr, f.sender());
    form.selectButtonClick();
    QCOMPARE(form.grid()->gridModel()->text(1, 3), QString("120.00"));
    form.grid()->gridModel()->setChecked(1, true);
    form.Button1Click();
    QCOMPARE(f.op.last().text, std::string("同步成功"));
    // Filters the index by user, class "01" and type SB001. Exactly one record results, marked as
    // uploaded.
    const InfoList stored = searchIndex(kUser, "01", "", "", "SB001", "");
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].TaxStutasName, std::string("已上传"));
    QCOMPARE(stored[0].FileName, std::string("SB00120261001001.xml"));
  }

  // A refused password is a failed synchronisation, not a success.
  void refusedPasswordFailsTheSynchronisation() {
    Fixture f;
    TSyncDataForm form(f.context, f.session, nullptr, f.sender());
    QSignalSpy done(&form, &TSyncDataForm::synchronised);
    form.selectButtonClick();
    tickAll(form.grid());
    // With the password unverified and the prompt giving no password, nothing is fetched.
    // synchronised is never emitted and class "01" stays empty.
    f.session.ServerPasswordVerified = false;
    f.op.passwords = {std::nullopt};
    form.Button1Click();
    QCOMPARE(f.op.last().text, std::string("同步失败"));
    QCOMPARE(done.size(), 0);
    QVERIFY(searchIndex(kUser, "01", "", "", "", "").empty());
  }
};

QTEST_MAIN(SyncDataFormTest)
#include "sync_data_form_test.moc"
