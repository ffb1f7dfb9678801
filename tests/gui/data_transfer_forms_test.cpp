// Export and import through their forms: two returns out to a folder, one
// deleted locally and brought back under its old id; the refusals.
#include "store/data_transfer_forms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "returns/business_tax.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/grid.h"

using namespace quill;
using quill::testing::RecordingOperator;
namespace fs = std::filesystem;

namespace {

struct Fixture : testing::SampleWindowWorld {
  // This delegates to saveSampleReturn with this world. It stores a return under the given
  // material id and income, and passes on that helper's result.
  std::string saveReturn(const char* id, const char* income) {
    return testing::saveSampleReturn(*this, id, income);
  }
};

// Sets a row's check state in the grid model, as ticking its box would.
void tick(Grid* grid, int row) { grid->gridModel()->setChecked(row, true); }

}  // namespace

class DataTransferFormsTest : public QObject {
  Q_OBJECT
 private slots:
  void exportDeleteAndImportBack() {
    Fixture f;
    // The first id is kept so the entry can be recognised after it is deleted and imported back.
    const char* firstId = "{11111111-1111-4111-8111-111111111111}";
    f.saveReturn(firstId, "10000");
    f.saveReturn("{22222222-2222-4222-8222-222222222222}", "200");
    // The export folder sits under the program folder's root. It is created before the export so
    // it exists when the operator picks it.
    const fs::path out = f.folder.root() / "out";
    fs::create_directories(out);

    TDataOutputForm exporter(f.context);
    // The report type list starts with the 请选择 entry.
    QCOMPARE(exporter.reportType()->itemText(0), QString("请选择"));
    exporter.query();
    GridModel* rows = exporter.grid()->gridModel();
    QCOMPARE(rows->rowCount(), 4);
    // Row 1 shows 500.00 for the return saved with income 10000.
    QCOMPARE(rows->text(1, 3), QString("500.00"));
    // Exporting before a folder is chosen is refused. op.folder is what browse() receives from the
    // operator, and it fills the folder field.
    exporter.exportChecked();
    QCOMPARE(f.op.last().text, std::string("此导出路径不存在,请重新选择"));
    f.op.folder = out.string();
    exporter.browse();
    QCOMPARE(exporter.folder()->text(), QString::fromStdString(out.string()));
    // With no ticked rows, the export is refused.
    exporter.exportChecked();
    QCOMPARE(f.op.last().text, std::string("请选择至少一份资料"));
    tick(exporter.grid(), 1);
    tick(exporter.grid(), 2);
    exporter.exportChecked();
    QCOMPARE(f.op.last().text, std::string("文件导出成功！"));
    QCOMPARE(f.op.last().caption, std::string("成功提示"));
    // After a successful export the grid shows two rows.
    QCOMPARE(exporter.grid()->gridModel()->rowCount(), 2);

    // The exported files are the stored ones, unchanged.
    const InfoList stored = searchIndex(testing::kSampleUser, "01", "", "", "SB001", "");
    QCOMPARE(stored.size(), size_t(2));
    // Each exported file must read the same as its stored copy under xml/<user>/.
    for (const RSimpleInfo& e : stored)
      QCOMPARE(testing::ProgramFolder::read((out / e.FileName).string()),
               testing::ProgramFolder::read(std::string("xml/") + testing::kSampleUser + "/" + e.FileName));

    // stored[0] is expected to be the first return. Deleting it locally gives the import something
    // to restore.
    RSimpleInfo gone = stored[0];
    QCOMPARE(gone.MaterialId, std::string(firstId));
    QVERIFY(deleteMaterial(gone));

    TDataInputForm importer(f.context);
    importer.folder()->setText(QString::fromStdString(out.string()));
    // Importing before a query lists no files, so it reports that nothing can be imported.
    importer.importChecked();
    QCOMPARE(f.op.last().text, std::string("没有可以导入的文件"));
    importer.query();
    GridModel* files = importer.grid()->gridModel();
    QCOMPARE(files->rowCount(), 4);
    QCOMPARE(files->text(1, 1), QString::fromStdString(gone.FileName));
    QCOMPARE(files->text(1, 2), QString::fromStdString(gone.MaterialTypeName));
    // The import list shows the amount as 500, without decimals.
    QCOMPARE(files->text(1, 4), QString("500"));
    tick(importer.grid(), 1);
    importer.importChecked();
    QCOMPARE(f.op.last().text, std::string("数据导入成功！"));
    const InfoList back = searchIndex(testing::kSampleUser, "01", "", "", "SB001", "");
    QCOMPARE(back.size(), size_t(2));
    // The reimported entry keeps its old MaterialId, has the state 已录入, and its file is back under
    // xml/<user>/.
    bool found = false;
    for (const RSimpleInfo& e : back)
      if (e.MaterialId == firstId) {
        found = true;
        QCOMPARE(e.TaxStutasName, std::string("已录入"));
        QVERIFY(fs::exists(std::string("xml/") + testing::kSampleUser + "/" + e.FileName));
      }
    QVERIFY(found);

    // "删除" removes a row, never the last one; "清空" empties them all.
    importer.deleteRow(1);
    QCOMPARE(importer.grid()->gridModel()->rowCount(), 3);
    importer.deleteRow(1);
    QCOMPARE(f.op.last().text, std::string("最后一条记录不能删除！"));
    QCOMPARE(importer.grid()->gridModel()->rowCount(), 3);
    // clearRows blanks every cell, so a ticked blank row still imports nothing.
    importer.clearRows();
    QCOMPARE(importer.grid()->gridModel()->text(1, 1), QString());
    tick(importer.grid(), 1);
    importer.importChecked();
    QCOMPARE(f.op.last().text, std::string("没有可以导入的文件"));
  }

  void exportQueryRefusesReversedDatesAndSaysWhenEmpty() {
    Fixture f;
    TDataOutputForm exporter(f.context);
    // A start date after the end date is refused with an error caption. 2026-12-01 is accepted but
    // finds no materials.
    exporter.from()->setDate(QDate(2026, 12, 12));
    exporter.query();
    QCOMPARE(f.op.last().text, std::string("时间输入错误,起时间大于止时间！"));
    QCOMPARE(f.op.last().caption, std::string("错误提示"));
    exporter.from()->setDate(QDate(2026, 12, 1));
    exporter.query();
    QCOMPARE(f.op.last().text, std::string("此日期内没有相应资料"));
  }

  void importOfAFolderWithoutMaterialsSaysSo() {
    Fixture f;
    TDataInputForm importer(f.context);
    // For a folder that does not exist, the query reports that there are no files to import.
    importer.folder()->setText(QString::fromStdString((f.folder.root() / "nowhere").string()));
    importer.query();
    QCOMPARE(f.op.last().text, std::string("没有可导入的文件"));
  }
};

// QTEST_MAIN supplies main(). The moc include is needed for the Q_OBJECT class defined in this
// .cpp.
QTEST_MAIN(DataTransferFormsTest)
#include "data_transfer_forms_test.moc"
