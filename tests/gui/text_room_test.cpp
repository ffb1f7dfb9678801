// Every text has the room it is painted in. Each registered form, each list
// and each search is opened with the longest codes, names and amounts its
// layout carries, and every visible label, button, grid cell and heading is
// measured with its font against its rectangle; a caption painted under a
// button fails too. Screenshots go to $QUILL_SCREENSHOTS when it is set.
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include "app/main_form.h"
#include "insurance/insurance_forms.h"
#include "persontax/detail_input_form.h"
#include "queries/search_forms.h"
#include "queries/taxpayer_info_forms.h"
#include "returns/return_form.h"
#include "returns/tax_table_declare_form.h"
#include "returns/tax_table_input_form.h"
#include "statements/finance_info_forms.h"
#include "store/data_transfer_forms.h"
#include "store/material_types.h"
#include "store/window_sizes.h"
#include "support/sample_taxpayer.h"
#include "ui/app_font.h"
#include "ui/column_fit.h"
#include "ui/edit_grid.h"
#include "ui/stored_form.h"
#include "ui/window_sizer.h"

using namespace quill;

namespace {

// The longest values the layouts carry.
const QString kCode = QStringLiteral("12345678901234567890");  // 20-digit codes and accounts
const QString kAmount = QStringLiteral("999999999999999.99");  // 15 integer digits
const QString kName = QStringLiteral("上海市浦东新区张江高科技园区国际医药研发有限公司");
const QString kDate = QStringLiteral("2026-12-31");

// The sample taxpayer with its longest identity.
struct LongWorld : testing::SampleWindowWorld {
  // A taxpayer and a bank record are added when the sample has none, so index 0 always exists. The
  // address is the long name twice, and the account is the first 19 digits of the long code.
  LongWorld() {
    session.TaxRegCode = kCode.toStdString();
    auto& taxpayers = session.dictionaries.TaxpayerBasicInfoList.records;
    if (taxpayers.empty()) taxpayers.emplace_back();
    taxpayers[0].TaxpayerName = kName.toStdString();
    taxpayers[0].TaxpayerId = kCode.toStdString();
    taxpayers[0].RegAddress = (kName + kName).toStdString();
    auto& banks = session.dictionaries.BankInfoList.records;
    if (banks.empty()) banks.emplace_back();
    banks[0].BankAccount = kCode.left(19).toStdString();
  }
};

// Fills every cell an operator could fill with the longest value of its kind.
void fillLongest(EditGrid* grid) {
  // Hidden, Number and rate columns are skipped. The checks run in order: date, amount, pick
  // source, then editable. A cell matching none of them keeps its value.
  GridData& data = grid->grid();
  const GridDefinition& def = data.definition();
  for (int r = 0; r < data.rowCount(); ++r)
    for (int c = 0; c < static_cast<int>(def.columns.size()); ++c) {
      const ColumnDefinition& column = def.columns[static_cast<size_t>(c)];
      if (column.hidden || column.kind == CellKind::Number || column.rate) continue;
      QString value;
      if (data.dateCell(r, c))
        value = kDate;
      else if (data.amountCell(r, c))
        value = kAmount;
      else if (data.pickSource(r, c))
        value = kCode;
      else if (data.editable(r, c))
        value = QString::fromStdString(column.heading).contains(QStringLiteral("名")) ? kName : kCode;
      else
        continue;
      data.setCell(r, c, value.toStdString());
    }
  // The view is reloaded so it shows the filled data before anything is measured.
  grid->reload();
}

// Builds "window name/object name" for failure messages, using the class name when the widget has
// no object name.
QString where(const QWidget* window, const QWidget* w) {
  return WindowSizer::windowName(window) + "/" +
         (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                    : w->objectName());
}

// The text of `text` laid out in `room`: whether it fits (wrapping when asked).
bool fits(const QFontMetrics& m, const QString& text, const QRect& room, bool wrap) {
  // Wrapped text is laid out in the room's width with practically unlimited height and must fit
  // its height with 1 pixel to spare. Unwrapped text gets one line per newline ("a\nb" counts two)
  // and 2 pixels of height slack.
  if (wrap)
    return m.boundingRect(QRect(0, 0, room.width(), 100000),
                          Qt::TextWordWrap | Qt::TextWrapAnywhere, text)
               .height() <= room.height() + 1;
  const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
  return textWidth(m, text) <= room.width() && lines * m.height() <= room.height() + 2;
}

// At most the first 200 rows are measured, and hidden rows or columns are skipped.
void checkView(const QWidget* window, QTableView* view, QStringList& out) {
  QAbstractItemModel* model = view->model();
  const int rows = std::min(model->rowCount(), 200);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < model->columnCount(); ++c) {
      if (view->isColumnHidden(c) || view->isRowHidden(r)) continue;
      const QModelIndex index = model->index(r, c);
      const QRect rect = view->visualRect(index);
      // A cell whose rectangle does not start at its own column and row position lies under a
      // merge that starts elsewhere, so it is not measured.
      if (rect.left() != view->columnViewportPosition(c) ||
          rect.top() != view->rowViewportPosition(r))
        continue;  // covered by a merged cell
      const QString text = shownText(index);
      if (text.isEmpty()) continue;
      const QVariant font = index.data(Qt::FontRole);
      const QFontMetrics m = font.isValid() ? QFontMetrics(font.value<QFont>()) : view->fontMetrics();
      // The cell's rectangle leaves out the grid line; the delegate keeps its margins.
      int margins = cellMargins(view) - (view->showGrid() ? 1 : 0);
      if (index.data(Qt::CheckStateRole).isValid())
        margins += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 6;
      const QRect room(0, 0, rect.width() - margins, rect.height());
      // The message reports the width needed, text plus margins, against the cell's full width.
      if (!fits(m, text, room, view->wordWrap()))
        out << QString("%1 cell (%2,%3) \"%4\": needs %5, has %6")
                   .arg(where(window, view)).arg(r).arg(c).arg(text)
                   .arg(textWidth(m, text) + margins).arg(rect.width());
    }
  // Headings an edit grid paints itself, word-wrapped in their section.
  if (auto* grid = qobject_cast<EditGrid*>(view->parentWidget()); grid && grid->view() == view &&
                                                                   !view->horizontalHeader()->isHidden()) {
    const GridDefinition& def = grid->grid().definition();
    const QHeaderView* header = view->horizontalHeader();
    for (int c = 0; c < static_cast<int>(def.columns.size()); ++c) {
      if (view->isColumnHidden(c)) continue;
      bool split = false;
      for (const HeadingGroup& g : def.headingGroups)
        if (c >= g.column && c < g.column + g.span) split = def.headingRows == 2 && !g.bothRows;
      const int height = split ? header->height() - header->height() / 2 : header->height();
      const QString text = QString::fromStdString(def.columns[static_cast<size_t>(c)].heading);
      // Each heading gets its section width minus 4 and its height minus 2, always wrapped.
      if (!fits(header->fontMetrics(), text, QRect(0, 0, header->sectionSize(c) - 4, height - 2), true))
        out << QString("%1 heading %2 \"%3\" in %4x%5")
                   .arg(where(window, view)).arg(c).arg(text).arg(header->sectionSize(c)).arg(height);
    }
  }
}

// Every visible text of a window that needs more room than it has, and every
// caption that runs under a button.
QStringList shortfalls(QWidget* window) {
  // Only widgets visible within this window are checked; child windows are skipped. Labels, push
  // buttons and table views are checked, and other widgets are ignored.
  QStringList out;
  const auto buttons = window->findChildren<QAbstractButton*>();
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->isWindow()) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      // Rich text is skipped because its plain width cannot be measured from the markup string.
      if (text.isEmpty() || Qt::mightBeRichText(text)) continue;
      const QRect room = label->contentsRect();
      if (!fits(label->fontMetrics(), text, room, label->wordWrap())) {
        out << QString("%1 label \"%2\": needs %3, has %4")
                   .arg(where(window, label), text).arg(textWidth(label->fontMetrics(), text))
                   .arg(room.width());
        // A label that already fails is not also checked against the buttons.
        continue;
      }
      // Where the text is painted, against every button of the window.
      const QSize size(std::min(textWidth(label->fontMetrics(), text), room.width()),
                       label->fontMetrics().height());
      const QRect painted = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, room);
      const QRect inWindow(label->mapTo(window, painted.topLeft()), painted.size());
      for (QAbstractButton* b : buttons) {
        if (!b->isVisibleTo(window)) continue;
        const QRect face(b->mapTo(window, QPoint(0, 0)), b->size());
        if (face.intersects(inWindow))
          out << QString("%1 label \"%2\" at %3..%4 runs under the button \"%5\" at %6..%7")
                     .arg(where(window, label), text).arg(inWindow.left()).arg(inWindow.right())
                     .arg(b->text()).arg(face.left()).arg(face.right());
      }
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      // The & mnemonic markers are removed because they are not painted.
      const QString text = button->text().remove(QLatin1Char('&'));
      if (text.isEmpty()) continue;
      const QStyle* s = button->style();
      // The need is the text advance plus the style's button margin (2 * m / 2 equals m for any
      // whole m) plus 4, and plus the menu indicator when the button has a menu.
      int need = button->fontMetrics().horizontalAdvance(text) +
                 2 * s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2 + 4;
      if (button->menu()) need += s->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
      if (need > button->width())
        out << QString("%1 button \"%2\": needs %3, has %4")
                   .arg(where(window, button), text).arg(need).arg(button->width());
    } else if (auto* view = qobject_cast<QTableView*>(w)) {
      checkView(window, view, out);
    }
  }
  return out;
}

void shoot(QWidget* w, const QString& name) {
  // Screenshots are written only when the variable is set and non-empty, one PNG per name in that
  // directory.
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

}  // namespace

class TextRoomTest : public QObject {
  Q_OBJECT
 private slots:
  // The application font is applied before any case, so every measurement uses it.
  void initTestCase() { applyApplicationFont(); }

  // The arithmetic of widths from content.
  void widthsFromContent_data() {
    // Each row gives the current widths, the widths the contents need, and the widths fitWidths
    // should return.
    QTest::addColumn<std::vector<int>>("given");
    QTest::addColumn<std::vector<int>>("need");
    QTest::addColumn<std::vector<int>>("fitted");
    QTest::newRow("enough room: unchanged") << std::vector{100, 100} << std::vector{60, 90}
                                            << std::vector{100, 100};
    // Column 0 needs 30 more; columns 1 and 2 can spare 60 and 30. Taking in that proportion
    // removes 20 and 10, giving 130, 80 and 90.
    QTest::newRow("taken from who can spare, in proportion")
        << std::vector{100, 100, 100} << std::vector{130, 40, 70} << std::vector{130, 80, 90};
    // The needs total 270, more than the 200 given, so each column gets its need and the total
    // grows.
    QTest::newRow("not enough: the others keep their need, the grid grows")
        << std::vector{100, 100} << std::vector{180, 90} << std::vector{180, 90};
    // A width of 0 stays 0 whatever it needs. Column 0's missing 20 come from column 2, which can
    // spare 50.
    QTest::newRow("a hidden column stays hidden")
        << std::vector{100, 0, 100} << std::vector{120, 500, 50} << std::vector{120, 0, 80};
  }
  void widthsFromContent() {
    QFETCH(std::vector<int>, given);
    QFETCH(std::vector<int>, need);
    QFETCH(std::vector<int>, fitted);
    QCOMPARE(fitWidths(given, need), fitted);
  }
  void aMergedCellNeedsItsColumnsTogether() {
    // Columns 1 and 2 merged hold a text of 250; column 0 can spare 60.
    const std::vector<int> w = fitWidths({100, 100, 100}, {40, 0, 0}, {{1, 2, 250}});
    QCOMPARE(w[1] + w[2], 250);
    QCOMPARE(w[0] + w[1] + w[2], 300);
    QVERIFY(w[0] >= 40);
    // A merged text that fits its columns keeps them from sparing room.
    QCOMPARE(fitWidths({100, 100, 100}, {150, 0, 0}, {{1, 2, 190}}), (std::vector{150, 95, 95}));
  }

  void everyRegisteredFormShowsItsLongestValuesWhole() {
    QStringList all;
    int opened = 0;
    // A fresh LongWorld is made for each material type. Codes without a stored form are skipped,
    // and at least 20 forms must open so a silent loss of forms is noticed.
    for (const MaterialTypeInfo& type : materialTypes()) {
      LongWorld world;
      StoredForm* stored = createStoredForm(type.code, world.context);
      if (!stored) continue;
      ++opened;
      QPointer<QDialog> dialog = stored->dialog();
      // The grids are filled before the form is shown so the first layout already has the long
      // values.
      for (EditGrid* grid : dialog->findChildren<EditGrid*>()) fillLongest(grid);
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      QApplication::processEvents();
      all << shortfalls(dialog);
      shoot(dialog, QString("form_%1").arg(type.code));
      // The case waits for the dialog to be destroyed before opening the next one. All shortfalls
      // are reported together in one failure.
      dialog->close();
      QTRY_VERIFY(!dialog);
    }
    QVERIFY(opened >= 20);
    QVERIFY2(all.isEmpty(), qPrintable(all.join('\n')));
  }

  void everyListAndSearchShowsItsTextsWhole() {
    LongWorld world;
    // A saved return carrying the long amount gives the lists and searches a row to show.
    testing::saveSampleReturn(world, "{0B0F6E8C-4D2A-4C55-9E10-3A6A2B7C1D02}", kAmount.toUtf8().constData());
    QWidget panel;
    // Every form is a child of this working-size panel and is destroyed with it when the case
    // ends.
    panel.resize(WorkingForm::kWidth, WorkingForm::kHeight);
    const FormContext& c = world.context;
    std::vector<std::pair<QString, WorkingForm*>> forms = {
        {"input", new TTaxTableInputForm(c, &panel)},
        {"declare", new TtaxTableDeclareForm(c, world.session, &panel)},
        {"finance_input", new TFinanceInfoInputForm(c, &panel)},
        {"finance_upload", new TFinanceInfoUploadForm(c, world.session, &panel)},
        {"insurance_input", new TInsuranceInputForm(c, &panel)},
        {"insurance_declare", new TInsuranceDeclareForm(c, world.session, &panel)},
        {"person_tax", new TPersonalTaxDetailInputForm(c, world.session, &panel)},
        {"search_declare", new TSearchDeclareInfoForm(c, &panel)},
        {"search_insurance", new TSearchShbInfoForm(c, &panel)},
        {"search_statements", new TSearchCwForm(c, &panel)},
        {"search_person_tax", new TSearchPersonalTaxForm(c, &panel)},
        {"taxpayer", new TTaxpayerInfoForm(c, &panel)},
        {"export", new TDataOutputForm(c, &panel)},
        {"import", new TDataInputForm(c, &panel)},
    };
    panel.show();
    QStringList all;
    for (auto& [name, form] : forms) {
      // Each form fills the panel and is raised, so the one measured is the one on top.
      form->setGeometry(0, 0, WorkingForm::kWidth, WorkingForm::kHeight);
      form->show();
      form->raise();
      QApplication::processEvents();
      // A search shows what it finds.
      if (auto* search = form->findChild<QPushButton*>("selectButton")) search->click();
      QApplication::processEvents();
      all << shortfalls(form);
      shoot(form, "list_" + name);
      form->hide();
    }
    QVERIFY2(all.isEmpty(), qPrintable(all.join('\n')));
  }

  // The window cannot shrink below 800x600. At 1200x800 the show panel grows to 1040x710, the
  // image stays 4 pixels from the right edge, and the left panel is the height less 77.
  void theMainWindowGrowsWithItsPanel() {
    LongWorld world;
    TmainForm main(world.op, world.clock);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.minimumSize(), QSize(800, 600));
    main.resize(1200, 800);
    QApplication::processEvents();
    QCOMPARE(main.findChild<QWidget*>("showPanel")->size(), QSize(1040, 710));
    QCOMPARE(main.findChild<QWidget*>("Image3")->geometry().right(), 1200 - 4);
    QCOMPARE(main.findChild<QWidget*>("Panel2")->height(), 800 - 77);
  }

  void aWindowGrowsAndComesBackAtItsSize() {
    LongWorld world;
    // The sizer records and restores window sizes in the window-sizes file. It is removed as an
    // event filter and deleted at the end of the case.
    WindowSizer* sizer = WindowSizer::install(QString::fromLatin1(kWindowSizesFile));
    QPointer<QDialog> form = createStoredForm("SB001", world.context)->dialog();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QSize own = form->size();
    // The form's own width is its least width, and its width has no upper bound.
    QVERIFY2(form->minimumSize() == QSize(own.width(), form->minimumHeight()) ||
                 form->minimumWidth() == own.width(),
             "its own size is its least");
    QCOMPARE(form->maximumWidth(), QWIDGETSIZE_MAX);
    auto* cancel = form->findChild<QPushButton*>("CancelButton");
    // The cancel button's distance from the right edge is kept through the resize, while the grid
    // takes up the growth.
    const int fromRight = own.width() - cancel->geometry().right();
    auto* grid = form->findChildren<EditGrid*>().value(0);
    const int gridWidth = grid->width();
    // Taller by what the screen allows (offscreen: 800 x 600), and as wide as a large one.
    const int taller = std::min(own.height() + 50, form->screen()->availableSize().height());
    QVERIFY(taller > own.height());
    form->resize(1900, taller);
    QApplication::processEvents();
    QCOMPARE(form->width() - cancel->geometry().right(), fromRight);
    QVERIFY(grid->width() > gridWidth + 1000);
    // Every column of the grid in sight.
    QTableView* view = grid->view();
    const int last = view->model()->columnCount() - 1;
    // The right edge of the last column must lie inside the viewport.
    QVERIFY(view->columnViewportPosition(last) + view->columnWidth(last) <= view->viewport()->width());
    shoot(form, "business_tax_wide");
    form->close();
    QTRY_VERIFY(!form);
    // Closing stores the widened size under the form's class name.
    QCOMPARE(readWindowSizes(kWindowSizesFile).at("TBusinessTaxForm").width, 1900);

    QPointer<QDialog> again = createStoredForm("SB001", world.context)->dialog();
    again->show();
    QVERIFY(QTest::qWaitForWindowExposed(again));
    // Back at its size, within the screen.
    QCOMPARE(again->height(), taller);
    QCOMPARE(again->width(), std::min(1900, again->screen()->availableSize().width()));
    again->close();
    QTRY_VERIFY(!again);
    qApp->removeEventFilter(sizer);
    delete sizer;
  }
};

QTEST_MAIN(TextRoomTest)
#include "text_room_test.moc"
