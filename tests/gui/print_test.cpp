// The printed copy of stored materials: a business tax return saved as a
// PDF holds every value the stored material has, in an embedded Chinese font;
// a detail list of ten thousand persons is paged with its headings repeated,
// shows its progress and can be stopped without leaving a half-written file;
// every form's window offers "打印".
#include "print/print_form.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPdfWriter>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "base/decimal.h"
#include "base/names.h"
#include "persontax/detail.h"
#include "persontax/detail_forms.h"
#include "persontax/detail_input_form.h"
#include "returns/business_tax.h"
#include "returns/return_forms.h"
#include "statements/statement_form.h"
#include "store/guid.h"
#include "store/material_types.h"
#include "store/materials.h"
#include "store/receipts.h"
#include "support/sample_taxpayer.h"
#include "ui/grid.h"
#include "ui/stored_form.h"

using namespace quill;

namespace {

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text in drawing order, without white space: a cell whose text
// wraps still reads as one piece.
QString pdfText(const QString& pdf) {
  return run("pdftotext", {"-raw", "-enc", "UTF-8", pdf, "-"}).remove(QRegularExpression("\\s"));
}

int pdfPages(const QString& pdf) {
  const QRegularExpression pages("Pages:\\s+(\\d+)");
  const auto m = pages.match(run("pdfinfo", {pdf}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString bare(const std::string& s) { return QString::fromStdString(s).remove(QRegularExpression("\\s")); }

// A cell as its form shows it: amounts with two decimals.
std::string shownCell(const GridData& g, int row, int column) {
  const std::string& text = g.cell(row, column);
  return g.amountCell(row, column) && isNumber(text) ? fixedText(parseNumber(text), 2) : text;
}

void keepPages(const QString& pdf, const char* name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty())
    run("pdftoppm", {"-png", "-r", "110", "-f", "1", "-l", "2", pdf,
                     QString::fromLocal8Bit(dir) + "/" + name});
}

// The PDF's text laid out as printed, one printed line a line.
QStringList pdfLines(const QString& pdf) {
  return run("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"}).split('\n');
}

// What a printed copy must never break over lines: every code, amount and
// date (a run without CJK characters or spaces) and every bracket pair.
QStringList wholeTexts(const print::Document& doc) {
  static const QRegularExpression cjk("[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]");
  static const QRegularExpression brackets("[(（][^()（）\\s]*[)）]");
  QStringList out;
  auto add = [&](const std::vector<print::Row>& rows) {
    for (const print::Row& row : rows)
      for (const print::Cell& c : row) {
        const QString text = QString::fromStdString(c.text);
        for (const QString& word : text.split(QRegularExpression("\\s"), Qt::SkipEmptyParts))
          if (word.size() > 1 && !word.contains(cjk)) out << word;
        for (auto m = brackets.globalMatch(text); m.hasNext();) out << m.next().captured();
      }
  };
  for (const print::Block& b : doc.blocks) {
    add(b.table.headings);
    add(b.table.rows);
    add(b.table.footer);
  }
  out.removeDuplicates();
  return out;
}

// The texts that no printed line holds whole.
QStringList brokenOnPaper(const QStringList& texts, const QStringList& lines) {
  QStringList broken;
  for (const QString& t : texts)
    if (std::none_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(t); }))
      broken << t;
  return broken;
}

// A GS001 list of `persons` people, saved in the index; returns its entry.
RSimpleInfo saveDetailList(const testing::SampleWindowWorld& w, int persons,
                           const std::string& income = {}) {
  const MaterialLayout& layout = *materialLayout("03", "GS001");
  MaterialContent c = emptyContent(layout);
  Record& main = *c.tables[0].main;
  main["CorpName"] = "上海汇通信息技术有限公司";
  main["TaxTermBegin"] = "2026-11-01";
  main["TaxTermEnd"] = "2026-11-30";
  main["TaxFinal"] = "1950000.00";
  main["Accountant"] = "李秀英";
  static const char* const names[] = {"王建国", "李秀英", "张伟", "刘洋", "陈静", "欧阳明月"};
  for (int i = 0; i < persons; ++i) {
    Record row(*layout.blocks[0].details[0].row);
    row["CertifNo"] = "3101041980" + std::to_string(10000000 + i);
    row["Name"] = names[i % 6];
    row["Nationality"] = "156";
    row["Trade"] = "6510";
    row["TaxItemCode"] = "0701";
    row["Income"] = income.empty() ? std::to_string(8000 + i % 5000) + ".00" : income;
    row["RatePayMoney"] = std::to_string(3000 + i % 5000) + ".00";
    row["TaxRate"] = "0.1";
    row["TaxDue"] = "195.00";
    row["TaxReduce"] = "0.00";
    row["TaxExternal"] = "0.00";
    row["TaxFinal"] = "195.00";
    c.tables[0].details[0].push_back(std::move(row));
  }
  RSimpleInfo e;
  e.MaterialId = newMaterialId();
  e.DataClassCode = "03";
  e.MaterialTypeCode = "GS001";
  e.MaterialTypeName = "个人所得税代扣代缴明细申报表";
  e.TaxTermBegin = "2026-11-01";
  e.TaxTermEnd = "2026-11-30";
  e.TaxFinal = "1950000.00";
  e.TaxStutasCode = "1";
  e.TaxStutasName = "已录入";
  e.UserId = w.session.UserID;
  e.DeclareDate = "2026-12-10";
  e.FileName = *saveMaterial(c, e, w.session.dictionaries);
  return e;
}

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT
 private slots:
  // Every value of the stored return, read back through the return engine,
  // stands in the PDF's text; so do the caption, the period and each page's
  // foot; the fonts are embedded; an upload's receipt closes the copy.
  void businessTaxReturnPdfHoldsEveryStoredValue() {
    testing::SampleWindowWorld w;
    const std::string id = newMaterialId();
    const std::string file = testing::saveSampleReturn(w, id, "12345.6");
    QTemporaryDir out;
    const QString pdf = out.filePath("sb001.pdf");

    const PrintOutcome o = savePdf("SB001", file, w.context, pdf.toStdString());
    QVERIFY(o.done);
    QCOMPARE(o.pages, 1);
    QCOMPARE(pdfPages(pdf), 1);
    QCOMPARE(w.op.last().text, "已另存为PDF文件，共1页：" + pdf.toStdString());
    keepPages(pdf, "print_sb001");

    const ReturnDefinition& def = businessTaxDefinition();
    const auto content = readMaterial(file, w.session.UserID, "01", "SB001");
    QVERIFY(content);
    std::vector<std::unique_ptr<GridData>> grids;
    std::vector<GridData*> raw;
    for (const GridDefinition* g : def.grids) {
      grids.push_back(std::make_unique<GridData>(*g));
      raw.push_back(grids.back().get());
    }
    Period period;
    HeaderValues header;
    HeaderCells declaration = declarationCells();
    restoreReturn(def, *content, period, header, declaration, raw);

    std::vector<std::string> expected = {"营业税纳税（解缴）申报表", isoText(period.begin),
                                         isoText(period.end), "资料ID：" + id, "版本：1",
                                         "状态：已录入", "打印日期：2026-12-11", "第1页共1页"};
    for (const auto& row : headerCells(def.header, header))
      for (const std::string& cell : row) expected.push_back(cell);
    for (const auto& row : declaration)
      for (const std::string& cell : row) expected.push_back(cell);
    for (const auto& g : grids) {
      const auto& cols = g->definition().columns;
      for (int r = 0; r < g->rowCount(); ++r)
        for (size_t c = 0; c < cols.size(); ++c)
          if (!cols[c].hidden) expected.push_back(shownCell(*g, r, static_cast<int>(c)));
      for (size_t c = 0; c < cols.size(); ++c)
        if (!cols[c].hidden && c < g->footer().size()) expected.push_back(g->footer()[c]);
      for (const ColumnDefinition& c : cols)
        if (!c.hidden) expected.push_back(c.heading);
    }
    const QString text = pdfText(pdf);
    QVERIFY(text.contains("12345.60"));
    QVERIFY(text.contains(bare(testing::kSampleUser)));
    for (const std::string& value : expected)
      if (!value.empty()) QVERIFY2(text.contains(bare(value)), value.c_str());

    const QString fonts = run("pdffonts", {pdf});
    const QStringList fontLines = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fontLines.isEmpty());
    for (const QString& line : fontLines) QVERIFY2(line.contains(" yes "), qPrintable(line));

    // After an upload the copy carries the receipt; the earlier PDF is replaced whole.
    RSimpleInfo entry;
    for (const RSimpleInfo& e : searchIndex(w.session.UserID, "01", "", "", "SB001", ""))
      if (e.MaterialId == id) entry = e;
    addReceipt(userFolder(w.session.UserID),
               makeReceipt("1", "申报成功，已受理", "2026-12-11 10:20:30", "declare", w.session.UserID, {entry}));
    QVERIFY(savePdf("SB001", file, w.context, pdf.toStdString()).done);
    const QString withReceipt = pdfText(pdf);
    QVERIFY(withReceipt.contains(bare("回执：2026-12-11 10:20:30 服务器受理，结果代码 1，申报成功，已受理")));
  }

  // The longest codes, accounts and amounts the layouts allow stand whole on
  // one printed line, and no heading is broken inside a bracket pair or a
  // number: a return with its header and withholding grid, and a detail list.
  void codesAndAmountsStandWholeOnOneLine() {
    testing::SampleWindowWorld w;
    const char* const income = "98765432109876.54";
    const char* const withheldCode = "31010412345678X";
    const char* const bankAccount = "6222021001123456789";
    const char* const taxpayerId = "91310104MA1FL12345";
    std::string sb001;
    {
      GridData tax(businessTaxGrid()), withheld(businessWithholdingGrid());
      const RArticleItem* scope = testing::sampleScope(w.session.dictionaries, "0.05");
      QVERIFY(scope);
      tax.setCell(0, business_tax::kTaxItem, scope->TaxItemCode);
      tax.setCell(0, business_tax::kScope, scope->ArticleItemCode);
      tax.setCell(0, business_tax::kIncome, income);
      tax.recalculate(0, {w.session.dictionaries, "SB001"});
      withheld.setCell(0, business_tax::kWithheldCode, withheldCode);
      withheld.setCell(0, business_tax::kWithheldName, "上海浦东新区张江高科技园区集成电路设计有限公司");
      withheld.setCell(0, business_tax::kWTaxItem, scope->TaxItemCode);
      withheld.setCell(0, business_tax::kWScope, scope->ArticleItemCode);
      withheld.setCell(0, business_tax::kWTurnover, "12345678901234.56");
      withheld.recalculate(0, {w.session.dictionaries, "SB001"});
      HeaderValues header = defaultHeaderValues(w.session);
      header.TaxpayerId = taxpayerId;
      header.BankAccount = bankAccount;
      const ReturnInput input{newMaterialId(), defaultPeriod(HeaderKind::Monthly, w.clock.today()),
                              header, declarationCells(), {&tax, &withheld}};
      sb001 = saveReturn(businessTaxDefinition(), input, w.session, w.clock.today());
    }
    const RSimpleInfo gs001 = saveDetailList(w, 40, "123456789012345.67");

    const struct {
      const char* type;
      std::string file;
      QStringList mustHold;
    } materials[] = {
        {"SB001", sb001, {income, withheldCode, bankAccount, taxpayerId, "12345678901234.56", "(%)"}},
        {"GS001", gs001.FileName, {"310104198010000039", "123456789012345.67"}},
    };
    for (const auto& m : materials) {
      StoredForm* stored = createStoredForm(m.type, w.context);
      QVERIFY(stored);
      QPointer<QDialog> dialog = stored->dialog();
      stored->setFileName(m.file);
      stored->initContent(*readMaterial(m.file, w.session.UserID, findMaterialType(m.type)->dataClass, m.type));
      stored->setViewMode();
      const print::Document doc = readFormCopy(dialog);
      QTemporaryDir out;
      const QString pdf = out.filePath("copy.pdf");
      QVERIFY(writeCopyPdf(doc, formCopyFacts(*stored, m.type, w.context), pdf.toStdString(),
                           [](int, int, const QString&) { return true; }).done);
      keepPages(pdf, (std::string("print_whole_") + m.type).c_str());
      const QStringList lines = pdfLines(pdf);
      const QStringList texts = wholeTexts(doc);
      for (const QString& t : m.mustHold) QVERIFY2(texts.contains(t), qPrintable(t));
      const QStringList broken = brokenOnPaper(texts, lines);
      QVERIFY2(broken.isEmpty(), qPrintable(QString(m.type) + ": " + broken.join(' ')));
      dialog->close();
    }
  }

  // A grid drawn narrow on screen whose codes need more than a portrait page
  // turns the page across, and one wider still prints in smaller type: either
  // way every code stands whole on one line.
  void wideCodesTurnThePageOrShrinkTheType() {
    const struct {
      int columns;
      bool landscape;
    } cases[] = {{3, false}, {6, true}, {11, true}};
    for (const auto& c : cases) {
      print::Document doc;
      print::Block b;
      b.kind = print::Block::Kind::Table;
      b.table.widths.assign(static_cast<size_t>(c.columns), 60);
      QStringList codes;
      print::Row heading;
      for (int col = 0; col < c.columns; ++col) heading.push_back({"银行帐号(" + std::to_string(col + 1) + ")"});
      b.table.headings.push_back(heading);
      for (int row = 0; row < 4; ++row) {
        print::Row r;
        for (int col = 0; col < c.columns; ++col) {
          const std::string code = "62220210011234" + std::to_string(100000 + 100 * row + col);
          codes << QString::fromStdString(code);
          r.push_back({code});
        }
        b.table.rows.push_back(r);
      }
      doc.blocks.push_back(b);
      QCOMPARE(landscapeCopy(doc), c.landscape);
      QTemporaryDir out;
      const QString pdf = out.filePath("wide.pdf");
      QVERIFY(writeCopyPdf(doc, print::CopyFacts{"W1", "1", "已录入", Date{2026, 12, 11}, std::nullopt},
                           pdf.toStdString(), [](int, int, const QString&) { return true; }).done);
      keepPages(pdf, ("print_wide_" + std::to_string(c.columns)).c_str());
      const QRegularExpression size("Page size:\\s+([\\d.]+) x ([\\d.]+)");
      const auto m = size.match(run("pdfinfo", {pdf}));
      QVERIFY(m.hasMatch());
      QCOMPARE(m.captured(1).toDouble() > m.captured(2).toDouble(), c.landscape);
      const QStringList broken = brokenOnPaper(codes + QStringList{"(1)", "(3)"}, pdfLines(pdf));
      QVERIFY2(broken.isEmpty(), qPrintable(QString::number(c.columns) + ": " + broken.join(' ')));
    }
  }

  // Ten thousand persons: hundreds of pages, each under the repeated
  // headings and with its own foot; the progress is told as it goes; a stop
  // keeps the earlier file as it was.
  void tenThousandPersonsArePagedWithProgressAndCanBeStopped() {
    testing::SampleWindowWorld w;
    const RSimpleInfo entry = saveDetailList(w, 10000);
    auto* form = new TAgentOfPersonalTaxForm(w.context);
    const auto content = readMaterial(entry.FileName, w.session.UserID, "03", "GS001");
    QVERIFY(content);
    form->setFileName(entry.FileName);
    form->initContent(*content);
    form->setViewMode();
    const print::Document doc = readFormCopy(form);
    const print::CopyFacts facts = formCopyFacts(*form, "GS001", w.context);
    QCOMPARE(facts.materialId, entry.MaterialId);
    size_t rows = 0;
    for (const print::Block& b : doc.blocks) rows = std::max(rows, b.table.rows.size());
    QVERIFY(rows >= 10000);

    QTemporaryDir out;
    const QString pdf = out.filePath("gs001.pdf");
    int calls = 0, lastDone = -1, lastTotal = 0;
    bool backwards = false;
    QString lastText;
    const PrintOutcome o = writeCopyPdf(doc, facts, pdf.toStdString(),
                                        [&](int done, int total, const QString& text) {
                                          ++calls;
                                          backwards = backwards || done < lastDone;
                                          lastDone = done;
                                          lastTotal = total;
                                          lastText = text;
                                          return true;
                                        });
    QVERIFY(o.done);
    QVERIFY2(o.pages > 150, qPrintable(QString::number(o.pages)));
    QCOMPARE(pdfPages(pdf), o.pages);
    QVERIFY(calls > 100);
    QVERIFY(!backwards);
    QCOMPARE(lastDone, lastTotal);
    QCOMPARE(lastText, QString("共 %1 页").arg(o.pages));
    keepPages(pdf, "print_gs001");

    // Every page but the last is full of persons under the headings, and ends
    // with its foot; the first and the last person are there.
    const QString text = pdfText(pdf);
    QVERIFY(text.count("证件号码") >= o.pages);
    QCOMPARE(text.count("共" + QString::number(o.pages) + "页"), o.pages);
    QVERIFY(text.contains("310104198010000000"));
    QVERIFY(text.contains("310104198010009999"));
    QVERIFY(text.contains(bare("资料ID：" + entry.MaterialId)));

    // Stopped half way: the file stays the complete one written before.
    const QByteArray before = [&] {
      QFile f(pdf);
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    int seen = 0;
    const PrintOutcome stopped = writeCopyPdf(doc, facts, pdf.toStdString(),
                                              [&](int, int, const QString&) { return ++seen < 30; });
    QVERIFY(!stopped.done);
    QFile after(pdf);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QVERIFY(after.readAll() == before);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    delete form;
  }

  // Saved from the list's own window: the progress dialog counts the pages
  // while the window stays alive, and "取消" stops the copy and keeps the
  // earlier file.
  void tenThousandPersonsShowTheirProgressAndStopOnCancel() {
    testing::SampleWindowWorld w;
    const RSimpleInfo entry = saveDetailList(w, 10000);
    auto* form = new TAgentOfPersonalTaxForm(w.context);
    form->setFileName(entry.FileName);
    form->initContent(*readMaterial(entry.FileName, w.session.UserID, "03", "GS001"));
    form->setViewMode();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTemporaryDir out;
    w.op.file = out.filePath("list.pdf").toStdString();
    QAction* pdfAction = form->findChild<QAction*>("PdfAction");
    QVERIFY(pdfAction);

    QStringList labels;
    bool cancel = false, shot = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* progress = form->findChild<QProgressDialog*>("PrintProgress");
      if (!progress) return;
      labels << progress->labelText();
      if (!progress->labelText().startsWith("正在打印第")) return;
      if (!shot) {
        shot = true;
        const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
        progress->show();
        if (!dir.isEmpty()) progress->grab().save(QString::fromLocal8Bit(dir) + "/print_progress.png");
      }
      if (cancel) progress->cancel();
    });
    watch.start();
    pdfAction->trigger();
    const std::string done = w.op.last().text;
    QVERIFY2(done.starts_with("已另存为PDF文件，共"), done.c_str());
    const int pages = pdfPages(out.filePath("list.pdf"));
    QVERIFY(pages > 150);
    QVERIFY2(labels.filter(QRegularExpression(QString("^正在打印第 \\d+ 页，共 %1 页…$").arg(pages))).size() > 0,
             qPrintable(labels.join('|')));

    const size_t shown = w.op.shown.size();
    const qint64 size = QFile(out.filePath("list.pdf")).size();
    cancel = true;
    pdfAction->trigger();
    watch.stop();
    QCOMPARE(w.op.shown.size(), shown);  // nothing said: the operator stopped it
    QCOMPARE(QFile(out.filePath("list.pdf")).size(), size);
    QCOMPARE(pdfPages(out.filePath("list.pdf")), pages);
    form->close();
  }

  // The detail list's row tells the receipt of its upload; without one the
  // tip is the cell's own text.
  void detailListRowTellsItsReceipt() {
    testing::SampleWindowWorld w;
    const RSimpleInfo entry = saveDetailList(w, 3);
    {
      TPersonalTaxDetailInputForm list(w.context, w.session);
      QCOMPARE(list.listGrid()->gridModel()->index(1, 3).data(Qt::ToolTipRole).toString(),
               QString("已录入"));
    }
    const Receipt r = makeReceipt("1", "明细已受理", "2026-12-11 09:00:00", "individual", w.session.UserID, {entry});
    addReceipt(userFolder(w.session.UserID), r);
    TPersonalTaxDetailInputForm list(w.context, w.session);
    QCOMPARE(list.listGrid()->gridModel()->index(1, 3).data(Qt::ToolTipRole).toString(),
             QString::fromStdString("已录入\n" + receiptText(r)));
  }

  // A pick list set into a header cell prints the value chosen in it.
  void headerPickListPrintsItsChoice() {
    testing::SampleWindowWorld w;
    StoredForm* stored = createStoredForm("SHB01", w.context);
    QVERIFY(stored);
    QPointer<QDialog> dialog = stored->dialog();
    auto* levy = dialog->findChild<QComboBox*>("levyTypeList");
    QVERIFY(levy && levy->count() > 1);
    levy->setCurrentIndex(1);
    QTemporaryDir out;
    const QString pdf = out.filePath("levy.pdf");
    QVERIFY(writeCopyPdf(readFormCopy(dialog), formCopyFacts(*stored, "SHB01", w.context),
                         pdf.toStdString(), [](int, int, const QString&) { return true; }).done);
    QVERIFY(pdfText(pdf).contains("缴费性质" + bare(levy->currentText().toStdString())));
    dialog->close();
  }

  // Each kind of form window offers the print button with its three actions,
  // without covering the form's own buttons, and its copy carries the title of
  // every tab.
  void everyFormWindowOffersPrinting() {
    testing::SampleWindowWorld w;
    int forms = 0;
    for (const MaterialTypeInfo& info : materialTypes()) {
      const char* type = info.code;
      StoredForm* stored = createStoredForm(info.code, w.context);
      if (!stored) continue;  // a kind without a form of its own
      ++forms;
      QPointer<QDialog> dialog = stored->dialog();
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      auto* button = dialog->findChild<QPushButton*>("PrintButton");
      QVERIFY2(button && button->isVisible(), type);
      QCOMPARE(button->text(), QString("打印"));
      QStringList actions;
      for (QAction* a : button->menu()->actions()) actions << a->text();
      QCOMPARE(actions, (QStringList{"打印…", "打印预览…", "另存为PDF…"}));
      const QRect mine(button->mapTo(dialog, QPoint(0, 0)), button->size());
      for (QPushButton* other : dialog->findChildren<QPushButton*>())
        if (other != button && other->isVisible())
          QVERIFY2(!mine.intersects(QRect(other->mapTo(dialog, QPoint(0, 0)), other->size())),
                   qPrintable(QString(type) + " " + other->text()));
      const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
      if (!dir.isEmpty()) dialog->grab().save(QString::fromLocal8Bit(dir) + "/print_button_" + type + ".png");

      // "另存为PDF…" asks for a file through the operator and says the outcome.
      QTemporaryDir out;
      w.op.file = out.filePath("copy").toStdString();
      button->menu()->actions().at(2)->trigger();
      QVERIFY(QFile::exists(out.filePath("copy.pdf")));
      keepPages(out.filePath("copy.pdf"), (std::string("print_copy_") + type).c_str());
      QVERIFY2(w.op.last().text.starts_with("已另存为PDF文件"), w.op.last().text.c_str());
      const QString text = pdfText(out.filePath("copy.pdf"));
      for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
        for (int t = 0; t < tabs->count(); ++t)
          for (QLabel* label : tabs->widget(t)->findChildren<QLabel*>())
            if (!label->text().trimmed().isEmpty()) {
              QVERIFY2(text.contains(bare(label->text().toStdString())),
                       qPrintable(QString(type) + " " + label->text()));
              break;  // the tab's first label: its title
            }
      dialog->close();
    }
    QVERIFY(forms >= 20);  // the registry holds every form that saves a material
  }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
