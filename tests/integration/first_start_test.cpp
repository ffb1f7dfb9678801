// A new user's first days, through the real windows against the running
// stand-in service: a restricted window, synchronisation of the dictionaries
// and of the materials uploaded elsewhere, a business tax return entered,
// uploaded, exported and imported back.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/accounts.h"
#include "app/login.h"
#include "app/main_form.h"
#include "returns/business_tax.h"
#include "returns/return_forms.h"
#include "returns/return_form.h"
#include "returns/tax_table_declare_form.h"
#include "returns/tax_table_input_form.h"
#include "server/sync_data_form.h"
#include "store/data_transfer_forms.h"
#include "store/doc_index.h"
#include "store/materials.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"
#include "service_config.h"

using namespace quill;
using quill::testing::ProgramFolder;
using quill::testing::RecordingOperator;
using quill::integration::writeConfig;
namespace fs = std::filesystem;

namespace {

// This id serves as both the user name and the tax registration code below.
constexpr const char* kUser = "310104000000001";

// Looks up a widget by object name among w's descendants. qFatal aborts the run when it is absent,
// so a renamed widget fails loudly instead of causing a null dereference later.
template <class T = QWidget>
T* find(QWidget* w, const char* name) {
  T* child = w->findChild<T*>(name);
  if (!child) qFatal("no widget %s", name);
  return child;
}

template <class T>
T* docked(TmainForm& main) {
  // Takes the last direct child of type T under showPanel, in Qt's child order, or nullptr if
  // there is none.
  const auto forms = find(&main, "showPanel")->findChildren<T*>(Qt::FindDirectChildrenOnly);
  return forms.isEmpty() ? nullptr : forms.back();
}

// Saves a picture of w only when QUILL_SCREENSHOTS names a folder; processEvents runs first so
// pending paints land before the grab.
void shoot(QWidget* w, const char* name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QApplication::processEvents();
  w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

void tickAll(Grid* grid) {
  GridModel* m = grid->gridModel();
  // Ticks every body row from firstBodyRow to lastBodyRow inclusive, so rows outside that range
  // are left alone.
  for (int r = m->firstBodyRow(); r <= m->lastBodyRow(); ++r) m->setChecked(r, true);
}

// Every index entry of the user, of all data classes.
InfoList allEntries() {
  InfoList all;
  // Searches data classes 01 to 04 one by one with empty filters, and moves the entries into one
  // list.
  for (const char* dataClass : {"01", "02", "03", "04"})
    for (RSimpleInfo& e : searchIndex(kUser, dataClass, "", "", "", "")) all.push_back(std::move(e));
  return all;
}

std::string requestLog() {
  std::ifstream in(fs::path(QUILL_SANDBOX_STATE) / "requests.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class FirstStartTest : public QObject {
  Q_OBJECT
 private slots:
  void aNewUsersFirstDays() {
    ProgramFolder folder;
    writeConfig();
    fs::create_directory_symlink(fs::path(QUILL_PROGRAM_DIR) / "images", "images");
    RecordingOperator op;
    // Only one server password is supplied, and the test later checks that the user was prompted
    // exactly once.
    op.passwords = {std::string("123456")};
    FixedClock clock{Date{2026, 12, 11}};
    QVERIFY(AddUserAccount(kUser, "pw", kUser));

    TmainForm main(op, clock);
    QStringList modals;
    std::function<void(ReturnForm*)> onReturn;
    // Modal dialogs are never run. The runner records their object names, and for the tax table
    // type chooser it installs an inner runner that hands the opened ReturnForm to onReturn, then
    // confirms the choice at once.
    main.setModalRunner([&](QDialog* d) {
      modals << d->objectName();
      if (auto* chooser = qobject_cast<TtaxTableTypeForm*>(d)) {
        chooser->setModalRunner([&](QDialog* inner) {
          if (auto* r = qobject_cast<ReturnForm*>(inner); r && onReturn) onReturn(r);
        });
        chooser->confirm();
      }
    });
    main.setSession(openSession(kUser, kUser));
    main.openModal();
    // A new user has no dictionaries yet, so menu2 starts disabled.
    QVERIFY(!find(&main, "menu2")->isEnabled());
    shoot(&main, "first_start_restricted");
    // Clears the messages so later op.last() checks and the final error scan see only the steps
    // below.
    op.shown.clear();  // the restricted window's own hint

    // Synchronisation: the dictionaries first.
    QTest::mouseClick(find(&main, "button4"), Qt::LeftButton);
    auto* sync = docked<TSyncDataForm>(main);
    QVERIFY(sync);
    sync->dataClass()->setCurrentText("字典表信息");
    sync->uploadTimeBegin()->setDate(QDate(2000, 1, 1));
    sync->selectButtonClick();
    // On failure, the last shown message, if there is one, becomes the failure text.
    QVERIFY2(sync->grid()->gridModel()->rowCount() >= 23 + 2, op.shown.empty() ? "" : op.last().text.c_str());
    shoot(&main, "first_start_sync_query");
    tickAll(sync->grid());
    sync->Button1Click();
    QCOMPARE(op.last().text, std::string("同步成功"));
    // The dictionary sync is the first server call, so its one prompt uses the single password.
    // menu2 unlocks once the dictionaries are in the session.
    QCOMPARE(op.prompts, 1);
    QVERIFY(find(&main, "menu2")->isEnabled());
    QVERIFY(!main.session().dictionaries.TaxpayerBasicInfoList.records.empty());

    // Then everything else: the materials uploaded from another machine.
    sync->selectButtonClick();
    // A second query after the dictionaries arrived must offer more than 3 rows.
    QVERIFY(sync->grid()->gridModel()->rowCount() > 3);
    tickAll(sync->grid());
    sync->Button1Click();
    QCOMPARE(op.last().text, std::string("同步成功"));
    // Synced returns are indexed, and each entry of data class 01 must carry the uploaded status
    // name.
    QVERIFY(!searchIndex(kUser, "01", "", "2", "", "").empty());
    for (const RSimpleInfo& e : searchIndex(kUser, "01", "", "", "", ""))
      QCOMPARE(e.TaxStutasName, std::string("已上传"));
    sync->close();

    // A return received from the other machine opens in its window as it was entered there.
    const InfoList fromElsewhere = searchIndex(kUser, "01", "", "", "SB001", "");
    QVERIFY(!fromElsewhere.empty());
    {
      // The material is read by the file name from its index entry; a missing material fails the
      // QVERIFY that follows.
      const auto content = readMaterial(fromElsewhere[0].FileName, kUser, "01", "SB001");
      QVERIFY(content);
      TBusinessTaxForm viewed(FormContext{main.session(), op, clock});
      viewed.initContent(*content);
      viewed.setViewMode();
      const auto* m = viewed.detailGrid(0)->model();
      // The view must show a rate of 5, a footer payable equal to the index's TaxFinal, and the
      // income formatted with two decimals.
      QCOMPARE(m->index(0, business_tax::kRate).data().toString(), QString("5"));
      QCOMPARE(viewed.detailGrid(0)->footerModel()->index(0, business_tax::kPayable).data().toString(),
               QString::fromStdString(fromElsewhere[0].TaxFinal));
      QVERIFY(m->index(0, business_tax::kIncome).data().toString().endsWith(".00"));
    }

    // A business tax return, entered and saved.
    QTest::mouseClick(find(&main, "menu2"), Qt::LeftButton);
    QTest::mouseClick(find(&main, "button1"), Qt::LeftButton);
    auto* input = docked<TTaxTableInputForm>(main);
    QVERIFY(input);
    // Runs when newReturn opens a return through the chooser. It picks a dictionary item whose
    // code starts with 03 at rate 0.05 (the last match, since the loop keeps overwriting scope),
    // fills tax item, scope and income, then saves.
    onReturn = [&](ReturnForm* r) {
      const Dictionaries& d = main.session().dictionaries;
      const RArticleItem* scope = nullptr;
      for (const RArticleItem& a : d.ArticleItemList.records)
        if (a.ArticleItemCode.starts_with("03") && a.TaxRate == "0.05") scope = &a;
      QVERIFY(scope);
      auto* m = r->detailGrid(0)->model();
      m->setData(m->index(0, business_tax::kTaxItem), QString::fromStdString(scope->TaxItemCode));
      m->setData(m->index(0, business_tax::kScope), QString::fromStdString(scope->ArticleItemCode));
      m->setData(m->index(0, business_tax::kIncome), "10000");
      r->show();
      shoot(r, "first_start_return");
      r->save();
    };
    input->newReturn();
    QCOMPARE(op.last().text, std::string("保存成功！"));
    shoot(&main, "first_start_input_list");
    input->close();

    // Uploaded from the online declaration list.
    QTest::mouseClick(find(&main, "button2"), Qt::LeftButton);
    auto* declare = docked<TtaxTableDeclareForm>(main);
    QVERIFY(declare);
    // The declare list starts with three rows; ticking row 1 and uploading removes it, which
    // leaves 2.
    QCOMPARE(declare->grid()->gridModel()->rowCount(), 3);
    declare->grid()->gridModel()->setChecked(1, true);
    shoot(&main, "first_start_declare_list");
    // The log size is taken before the upload, so only this upload's requests are searched.
    const size_t logBefore = requestLog().size();
    declare->upload();
    QCOMPARE(op.last().caption, std::string("成功提示"));
    // prompts is still 1, so the password given during sync is reused for the upload.
    QCOMPARE(op.prompts, 1);
    QCOMPARE(declare->grid()->gridModel()->rowCount(), 2);
    // Exactly one material is entered on the clock's day, and its status code is no longer "1".
    const InfoList entered = searchIndex(kUser, "01", "2026-12-11", "", "SB001", "2026-12-11");
    QCOMPARE(entered.size(), size_t(1));
    QVERIFY(entered[0].TaxStutasCode != "1");
    const std::string log = requestLog().substr(logBefore);
    // The uploaded XML travels escaped inside the SOAP body, hence the &lt;...&gt; form, and the
    // request must name the material id.
    QVERIFY(log.find("&lt;?xml version=\"1.0\" encoding=\"GB2312\"?&gt;") != std::string::npos);
    QVERIFY(log.find(entered[0].MaterialId) != std::string::npos);
    declare->close();

    // Two materials exported, one deleted, imported back under its old id.
    const fs::path out = folder.root() / "export";
    fs::create_directories(out);
    QTest::mouseClick(find(&main, "menu1"), Qt::LeftButton);
    QTest::mouseClick(find(&main, "button2"), Qt::LeftButton);
    auto* exporter = docked<TDataOutputForm>(main);
    QVERIFY(exporter);
    exporter->from()->setDate(QDate(2000, 1, 1));
    exporter->query();
    // At least 4 rows are needed. Ticking rows 1 and 2 must export exactly two files into out,
    // which is checked by listing the folder.
    QVERIFY(exporter->grid()->gridModel()->rowCount() >= 4);
    exporter->grid()->gridModel()->setChecked(1, true);
    exporter->grid()->gridModel()->setChecked(2, true);
    exporter->folder()->setText(QString::fromStdString(out.string()));
    shoot(&main, "first_start_export");
    exporter->exportChecked();
    QCOMPARE(op.last().text, std::string("文件导出成功！"));
    exporter->close();
    std::vector<std::string> exported;
    for (const auto& e : fs::directory_iterator(out)) exported.push_back(e.path().filename().string());
    QCOMPARE(exported.size(), size_t(2));
    RSimpleInfo gone;
    // This finds the index entry whose file name matches the first exported file; deleting it
    // means the import must bring it back.
    for (const RSimpleInfo& e : allEntries())
      if (e.FileName == exported[0]) gone = e;
    QVERIFY(!gone.MaterialId.empty());
    QVERIFY(deleteMaterial(gone));

    QTest::mouseClick(find(&main, "button3"), Qt::LeftButton);
    auto* importer = docked<TDataInputForm>(main);
    QVERIFY(importer);
    importer->folder()->setText(QString::fromStdString(out.string()));
    importer->query();
    GridModel* files = importer->grid()->gridModel();
    for (int r = files->firstBodyRow(); r <= files->lastBodyRow(); ++r)
      if (files->text(r, 1).toStdString() == gone.FileName) files->setChecked(r, true);
    shoot(&main, "first_start_import");
    importer->importChecked();
    QCOMPARE(op.last().text, std::string("数据导入成功！"));
    bool back = false;
    // The re-imported entry is recognised by its old MaterialId.
    for (const RSimpleInfo& e : allEntries()) back = back || e.MaterialId == gone.MaterialId;
    QVERIFY(back);
    importer->close();
    // No message shown since the clear above may be an error report.
    for (const auto& s : op.shown) QVERIFY2(!s.isErrorReport, s.text.c_str());
  }
};

QTEST_MAIN(FirstStartTest)
#include "first_start_test.moc"
