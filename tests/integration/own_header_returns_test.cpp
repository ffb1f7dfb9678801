// The institutions income tax and land appreciation tax returns as a new user
// meets them: written by the client's own writer into the stand-in service's
// state (as another machine would have uploaded them), received by
// synchronisation, opened read-only from the declared list with every line
// and project; the institutions return, imported again as entered (status
// "1"), takes an edit, refuses a bad entry, saves and reopens with every value.
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "returns/institutions_tax.h"
#include "returns/land_appreciation.h"
#include "returns/return_forms.h"
#include "engine/sheet.h"
#include "returns/tax_table_input_form.h"
#include "server/sync_data_form.h"
#include "window_world.h"
#include "store/export_import.h"
#include "store/guid.h"
#include "support/return_form_driver.h"
#include "support/sample_taxpayer.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"
#include "ui/link_delegate.h"

using namespace quill;
namespace fs = std::filesystem;
namespace driver = quill::testing::driver;

namespace {

// The date the client's writer treats as today. The served copies are marked as uploaded the day
// before.
const Date kToday{2026, 12, 11};

struct World : integration::WindowWorld {
  // The service's materials folder for the sample user. ids records every material placed there,
  // so the destructor can remove both of its files afterwards.
  const fs::path served = fs::path(QUILL_SANDBOX_STATE) / "materials" / testing::kSampleUser;
  std::vector<std::string> ids;

  World() : WindowWorld("") {}
  ~World() {
    // The service's state stays as the other tests expect it.
    for (const std::string& id : ids) {
      fs::remove(served / (id + ".xml"));
      fs::remove(served / (id + ".properties"));
    }
  }

  // Saves a return with the client's writer, moves the file to the service
  // as uploaded by another machine on 10 December, and forgets it here.
  void serve(const ReturnDefinition& def, std::vector<const GridData*> grids) {
    // The return is saved with a new material id, the default period for kToday, the session's
    // header values and "王五" on the first declaration row. Its XML is copied into the served
    // folder under the material id, next to properties marking it as declared with status 2.
    // Finally the local material is deleted, so only synchronisation can bring it back.
    const OwnHeader& h = *def.ownHeader;
    ReturnInput in{newMaterialId(), ownDefaultPeriod(kToday), defaultHeaderValues(session), {},
                   std::move(grids)};
    in.ownHeader = ownBlockCells(h.header, h.values(session));
    in.ownDeclaration = ownBlockCells(h.declaration, {});
    in.ownDeclaration[0][1] = "王五";
    const std::string file = saveReturn(def, in, session, kToday);
    RSimpleInfo entry;
    for (const RSimpleInfo& e : searchIndex(session.UserID, "01", "", "", def.typeCode, ""))
      if (e.MaterialId == in.materialId) entry = e;
    fs::create_directories(served);
    fs::copy_file("xml/" + session.UserID + "/" + file, served / (in.materialId + ".xml"),
                  fs::copy_options::overwrite_existing);
    testing::ProgramFolder::write((served / (in.materialId + ".properties")).string(),
                                  "uploaded=2026-12-10\ntransType=declare\ntaxStutasCode=2\ntaxStutasName=已上传\n");
    ids.push_back(in.materialId);
    QVERIFY(deleteMaterial(entry));
  }
};

// The row of a list holding a material type (hidden column 6), -1 when none.
int rowOf(Grid* list, const char* typeCode) {
  // Only rows 1 to rowCount − 2 are searched, because row 0 holds headings and the last row closes
  // the list.
  for (int r = 1; r < list->gridModel()->rowCount() - 1; ++r)
    if (list->gridModel()->text(r, 6) == typeCode) return r;
  return -1;
}

// Opens a list row the way a click would: it parses the link in column 1 and emits the delegate's
// linkClicked for that row.
void click(Grid* list, int row) {
  std::string href, text;
  parseLinkCell(list->gridModel()->text(row, 1).toStdString(), href, text);
  emit qobject_cast<LinkDelegate*>(list->itemDelegate())->linkClicked(QString::fromStdString(href), row, 1);
}

}  // namespace

class OwnHeaderReturnsTest : public QObject {
  Q_OBJECT
 private slots:
  void receivedViewedEditedAndReopened() {
    World w;
    using namespace institutions_tax;
    namespace land = land_appreciation;

    // An institutions return with every line, a land return with three projects.
    GridData institutions(institutionsTaxSheet());
    for (int n = 1; n <= kLines; ++n) {
      SheetRef s(institutions);
      if (n != kShareLine && n < kFirstTaxLine) s.set(n, kBook, std::to_string(n * 10));
      if (n != kShareLine) s.set(n, kAdjusted, std::to_string(n * 10 + 1));
    }
    SheetRef(institutions).set(kShareLine, kAdjusted, "35");
    w.serve(institutionsTaxDefinition(), {&institutions});
    GridData sheet(landAppreciationSheet()), schedule(landAppreciationSchedule());
    for (int r = 0; r < sheet.rowCount(); ++r)
      for (int c : {land::kProject1, land::kProject2, land::kProject3})
        if (sheet.editable(r, c)) sheet.setCell(r, c, "0");
    const RecalcContext ctx{w.session.dictionaries, "SB014"};
    for (int p = 0; p < 3; ++p) {
      const int c = land::kProject1 + p;
      sheet.edit(landAppreciationSheet().lineRow(3), c, std::to_string(1000 * (p + 1)), ctx);
      sheet.edit(landAppreciationSheet().lineRow(41), c, "400", ctx);
      sheet.edit(landAppreciationSheet().lineRow(51), c, "40", ctx);
      schedule.setCell(0, land::kScheduleProject1 + p, "合同" + std::to_string(p + 1));
    }
    w.serve(landAppreciationDefinition(), {&sheet, &schedule});
    // No local SB006 entry remains, which shows that serve removed what it wrote.
    QVERIFY(searchIndex(w.session.UserID, "01", "", "", "SB006", "").empty());

    // Synchronisation brings both.
    auto* sync = new TSyncDataForm(w.context, w.session);
    // The upload window covers December 2026, so it includes the 10 December uploads. Only the
    // rows whose column 5 matches a served id are ticked, and exactly two must match.
    sync->show();
    sync->dataClass()->setCurrentText("申报表");
    sync->uploadTimeBegin()->setDate(QDate(2026, 12, 1));
    sync->uploadTimeEnd()->setDate(QDate(2026, 12, 31));
    sync->selectButtonClick();
    GridModel* offered = sync->grid()->gridModel();
    int ticked = 0;
    for (int r = 1; r < offered->rowCount() - 1; ++r)
      if (std::find(w.ids.begin(), w.ids.end(), offered->text(r, 5).toStdString()) != w.ids.end()) {
        offered->setChecked(r, true);
        ++ticked;
      }
    QCOMPARE(ticked, 2);
    sync->Button1Click();
    sync->close();
    QCOMPARE(searchIndex(w.session.UserID, "01", "", "", "SB006", "").size(), size_t(1));
    QCOMPARE(searchIndex(w.session.UserID, "01", "", "", "SB014", "").size(), size_t(1));

    // Both open read-only from the declared list, with every line and project.
    auto* input = new TTaxTableInputForm(w.context);
    std::function<void(ReturnForm*)> onReturn;
    // Saving closes and frees the form, so the QPointer becomes null and the later close is
    // skipped.
    input->setModalRunner([&](QDialog* d) {
      if (auto* form = qobject_cast<ReturnForm*>(d)) {
        QPointer<ReturnForm> open(form);  // a save closes and frees it
        form->show();
        if (onReturn) onReturn(form);
        if (open) open->close();
      }
    });
    input->show();
    bool viewed = false;
    // Amounts are shown with two decimals. The share line shows its stored 35 without decimals.
    // The declaration keeps its name, and book cells stay read-only.
    onReturn = [&](ReturnForm* f) {
      viewed = true;
      QVERIFY(!f->saveButton()->isVisibleTo(f));
      for (int n = 1; n <= kLines; ++n)
        if (n != kShareLine)
          QCOMPARE(driver::shown(f, 0, n - 1, kAdjusted), QString::number(n * 10 + 1) + ".00");
      QCOMPARE(driver::shown(f, 0, kShareLine - 1, kAdjusted), QString("35"));
      QCOMPARE(f->declarationGrid()->block()->text(0, 1), std::string("王五"));
      QVERIFY(!(driver::cell(f, 0, 0, kBook).flags() & Qt::ItemIsEditable));
    };
    QVERIFY(rowOf(input->declaredGrid(), "SB006") > 0);
    click(input->declaredGrid(), rowOf(input->declaredGrid(), "SB006"));
    QVERIFY(viewed);
    viewed = false;
    onReturn = [&](ReturnForm* f) {
      viewed = true;
      QVERIFY(!f->saveButton()->isVisibleTo(f));
      for (int r = 0; r < land::kLines; ++r)
        for (int c : {land::kProject1, land::kProject2, land::kProject3})
          QCOMPARE(f->detailGrid(0)->grid().cell(r, c), sheet.filedText(r, c));  // as filed
      QCOMPARE(driver::shown(f, 0, landAppreciationSheet().lineRow(53), land::kProject3), QString("1040.00"));
      QCOMPARE(driver::shown(f, 1, 0, land::kScheduleProject3), QString("合同3"));
      QVERIFY(!(driver::cell(f, 0, landAppreciationSheet().lineRow(3), land::kProject1).flags() &
                Qt::ItemIsEditable));
    };
    click(input->declaredGrid(), rowOf(input->declaredGrid(), "SB014"));
    QVERIFY(viewed);
    QCOMPARE(rowOf(input->enteredGrid(), "SB014"), -1);  // the land return is only viewed

    // Exported and imported again, the institutions return is entered (status "1").
    const std::string folder = (fs::current_path() / "exchange").string();
    fs::create_directories(folder);
    const InfoList stored = searchIndex(w.session.UserID, "01", "", "", "SB006", "");
    exportMaterials(w.session.UserID, {stored[0].FileName}, folder);
    importMaterials(w.session.UserID, {folder + "/" + stored[0].FileName});
    QCOMPARE(searchIndex(w.session.UserID, "01", "", "", "SB006", "")[0].TaxStutasCode, std::string("1"));
    input->rebuild();
    QVERIFY(rowOf(input->enteredGrid(), "SB006") > 0);

    // It takes an edit, refuses a line without its book amount, then saves.
    onReturn = [&](ReturnForm* f) {
      QVERIFY(f->saveButton()->isVisibleTo(f));
      driver::type(f, 0, 4, kBook, "");
      f->save();
      QCOMPARE(w.op.last().text, std::string("第5账载金额不能为空！"));
      QCOMPARE(w.op.last().caption, std::string("错误提示"));
      driver::type(f, 0, 4, kBook, "52.5");
      driver::type(f, 0, kLines - 1, kAdjusted, "-80");
      f->save();
      QCOMPARE(w.op.last().text, std::string("保存成功！"));
    };
    click(input->enteredGrid(), rowOf(input->enteredGrid(), "SB006"));
    input->rebuild();
    viewed = false;
    onReturn = [&](ReturnForm* f) {
      viewed = true;
      QVERIFY(f->saveButton()->isVisibleTo(f));
      QCOMPARE(driver::shown(f, 0, 4, kBook), QString("52.50"));
      QCOMPARE(driver::shown(f, 0, kLines - 1, kAdjusted), QString("-80.00"));
      for (int n = 1; n < kLines; ++n) {
        if (n != kShareLine && n < kFirstTaxLine && n != 5)
          QCOMPARE(driver::shown(f, 0, n - 1, kBook), QString::number(n * 10) + ".00");
        if (n != kShareLine) QCOMPARE(driver::shown(f, 0, n - 1, kAdjusted), QString::number(n * 10 + 1) + ".00");
      }
      QCOMPARE(f->declarationGrid()->block()->text(0, 1), std::string("王五"));
      QCOMPARE(f->findChild<QLineEdit*>("Edit1")->text(), QString(testing::kSampleUser));
    };
    click(input->enteredGrid(), rowOf(input->enteredGrid(), "SB006"));
    QVERIFY(viewed);
    const InfoList after = searchIndex(w.session.UserID, "01", "", "", "SB006", "");
    QCOMPARE(after.size(), size_t(1));
    // The last line's adjusted figure, -80.00, is what the index records as the final tax.
    QCOMPARE(after[0].TaxFinal, std::string("-80.00"));
    input->close();
    for (const auto& s : w.op.shown) QVERIFY2(!s.isErrorReport, s.text.c_str());
  }
};

QTEST_MAIN(OwnHeaderReturnsTest)
#include "own_header_returns_test.moc"
