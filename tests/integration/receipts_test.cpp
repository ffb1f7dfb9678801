// A return uploaded to the running stand-in service: the service's answer is
// kept as its receipt, shown in the declared list, and printed on its copy.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "base/names.h"
#include "print/print_form.h"
#include "returns/tax_table_declare_form.h"
#include "returns/tax_table_input_form.h"
#include "window_world.h"
#include "store/guid.h"
#include "store/receipts.h"
#include "support/sample_taxpayer.h"
#include "ui/grid.h"

using namespace quill;

namespace {

constexpr const char* kDealMsg = "申报资料已受理，受理编号0042";

struct World : integration::WindowWorld {
  // The properties text handed to the world gives result 1 and the deal message, which the receipt
  // checks below expect back unchanged.
  World() : WindowWorld(std::string("result=1\ndealMsg=") + kDealMsg + "\n") {}
};

// Extracts a PDF's text with pdftotext into standard output ("-" as the target), waiting at most
// 60 seconds, then deletes every whitespace character so that line breaks from the page layout
// cannot split a searched phrase.
QString pdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression("\\s"));
}

}  // namespace

class ReceiptsTest : public QObject {
  Q_OBJECT
 private slots:
  void uploadedReturnCarriesItsReceipt() {
    World w;
    const std::string id = newMaterialId();
    const std::string file = testing::saveSampleReturn(w, id, "8000");

    auto* declare = new TtaxTableDeclareForm(w.context, w.session);
    declare->show();
    GridModel* rows = declare->grid()->gridModel();
    QCOMPARE(rows->rowCount(), 3);
    // Only row 1 is checked, so only one material goes out and the receipt must list exactly one.
    rows->setChecked(1, true);
    declare->upload();
    QCOMPARE(w.op.last().caption, std::string("成功提示"));
    QCOMPARE(w.op.last().text, std::string(kDealMsg));
    declare->close();

    // receiptFor yields an empty result when no receipt was kept for the id, which QVERIFY turns
    // into a failure before any field is read.
    const auto receipt = receiptFor(userFolder(w.session.UserID), id);
    QVERIFY(receipt);
    QCOMPARE(receipt->result, std::string("1"));
    QCOMPARE(receipt->dealMsg, std::string(kDealMsg));
    QCOMPARE(receipt->transType, std::string("declare"));
    // Only the date prefix and its trailing space are compared; the rest of the time text is not
    // checked.
    QVERIFY(receipt->time.starts_with("2026-12-11 "));
    QCOMPARE(receipt->materials.size(), size_t(1));
    QCOMPARE(receipt->materials[0].FileName, file);
    QCOMPARE(receipt->materials[0].Version, std::string("1"));

    // The declared list: the row of the return tells its receipt.
    auto* input = new TTaxTableInputForm(w.context);
    GridModel* declared = input->declaredGrid()->gridModel();
    QCOMPARE(declared->rowCount(), 3);
    // The tooltip of column 3 in the same row index that was uploaded must start with the state
    // and contain the receipt text.
    const QString tip = declared->index(1, 3).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QString::fromStdString(receiptText(*receipt))), qPrintable(tip));
    QVERIFY(tip.startsWith("待征"));
    input->close();

    // The printed copy: the state the service gave and the receipt.
    QTemporaryDir out;
    const QString pdf = out.filePath("copy.pdf");
    QVERIFY(savePdf("SB001", file, w.context, pdf.toStdString()).done);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains("状态：待征"));
    // The receipt text gets the same whitespace removal as the PDF text, or a receipt with spaces
    // or line breaks would never match.
    QVERIFY(text.contains(QString::fromStdString(receiptText(*receipt)).remove(QRegularExpression("\\s"))));
    // Any error report shown during the whole run fails the test and carries its text as the
    // message.
    for (const auto& s : w.op.shown) QVERIFY2(!s.isErrorReport, s.text.c_str());
  }
};

QTEST_MAIN(ReceiptsTest)
#include "receipts_test.moc"
