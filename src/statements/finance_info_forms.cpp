/*
 * Builds the two list windows for the month's three financial statements. The input list shows
 * each slot with a link whose href is the statement's type code. A click goes to open(), which
 * rebuilds the slots from the index, opens the matching statement form from stored content or as a
 * new one, runs it through runner_ and rebuilds again. The upload list shows the same slots with
 * their periods, and only choosable rows are checkable; upload() hands the ticked stored slots to
 * UploadMaterials. Each rebuild reads today from the context clock, so both lists follow the date
 * of the moment they are rebuilt.
 */
#include "statements/finance_info_forms.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/receipt_tips.h"
#include "statements/statement_form.h"
#include "statements/statements.h"
#include "ui/busy_cursor.h"
#include "ui/grid.h"
#include "ui/link_delegate.h"

namespace quill {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Heading, the three statements, and the empty row below them.
void sizeToRows(Grid* grid) {
  // Call only after setRows, since the height comes from the current row count. For example, 5
  // rows (heading, three statements, empty row) at a 20 px row height with a 1 px frame give 5*20
  // + 2 + 1 = 103 px.
  grid->setFixedHeight(grid->gridModel()->rowCount() * grid->defaultRowHeight() +
                       2 * grid->frameWidth() + 1);
}

// `month` is the caller's member, assigned here by reference. The 16 px spacing separates the date
// panel from the grid panel below it.
QHBoxLayout* datesPanel(QVBoxLayout* layout, QWidget* content, MonthPickers& month,
                        const char* label) {
  QFrame* panel1 = WorkingForm::panel(content, "Panel1");
  auto* row = new QHBoxLayout(panel1);
  month = MonthPickers::add(row, panel1, label);
  row->addStretch();
  layout->addWidget(panel1);
  layout->addSpacing(16);
  return row;
}

}  // namespace

// ---- The input list ----------------------------------------------------------

TFinanceInfoInputForm::TFinanceInfoInputForm(const FormContext& context, QWidget* parent)
    : WorkingForm(context, "数据录入", parent) {
  setObjectName("financeInfoInputForm");
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn("财务报表数据录入", 0);
  QWidget* content = layout->parentWidget();
  // Item 0 of the column is taken to be the title widget, so this relies on contentColumn adding
  // the title first.
  layout->itemAt(0)->widget()->setFixedHeight(32);  // the title
  datesPanel(layout, content, month_, "录入日期：");

  QFrame* panel2 = panel(content, "Panel2");
  auto* col = new QVBoxLayout(panel2);
  grid_ = new Grid(panel2);
  grid_->setObjectName("financeGrid");
  grid_->setListColumns({40, 330, 240}, 0);
  // The sum of the columns (610) plus both frames plus 2 keeps every column whole. With a 1 px
  // frame that is 614 px.
  grid_->setFixedWidth(40 + 330 + 240 + 2 * grid_->frameWidth() + 2);
  col->addWidget(grid_, 0, Qt::AlignHCenter);
  auto* links = new LinkDelegate(grid_);
  grid_->setItemDelegate(links);
  // The href is the material type code written by financeLinkCell, so open() receives a type code,
  // never a row number.
  connect(links, &LinkDelegate::linkClicked, this,
          [this](const QString& href, int, int) { open(href.toStdString()); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* back = new QPushButton("返回", panel2);
  back->setObjectName("returnButton");
  connect(back, &QPushButton::clicked, this, &QWidget::close);
  buttons->addWidget(back);
  col->addLayout(buttons);
  layout->addWidget(panel2);

  guarded(context.op, [&] { rebuild(); });
}

void TFinanceInfoInputForm::rebuild() {
  const Date today = context().clock.today();
  month_.show(today);
  // Missing statements come back as placeholders with fresh material ids, so each rebuild can
  // change those ids.
  slots_ = financeSlots(today, session().UserID);
  // Row 0 is the heading, so slot i sits at grid row i+1. The receipt lookup below relies on this
  // offset.
  QList<QStringList> table{{"", "资料名称", "报表状态"}};
  for (size_t i = 0; i < slots_.size(); ++i) {
    const RSimpleInfo& info = slots_[i].info;
    table << QStringList{QString::number(i + 1), qs(financeLinkCell(info)),
                         qs(slots_[i].stored ? info.TaxStutasName : kStatusNotEntered.name)};
  }
  // The trailing empty row is counted in the height set by sizeToRows.
  table << QStringList();
  grid_->gridModel()->setRows(table);
  // Maps a grid row back to its slot. Row 2 gives slots_[1]'s material id. The heading (row 0),
  // the empty last row (row 4) and unstored slots give an empty id.
  showReceipts(*grid_->gridModel(), session().UserID, [this](int row) {
    return row >= 1 && row <= static_cast<int>(slots_.size()) && slots_[static_cast<size_t>(row - 1)].stored
               ? slots_[static_cast<size_t>(row - 1)].info.MaterialId
               : std::string();
  });
  sizeToRows(grid_);
  relayoutFrom(grid_);
}

// A stored statement opens with what was read; a new one with today's
// header, its period and a new material id. The list is rebuilt before and after.
void TFinanceInfoInputForm::open(const std::string& typeCode) {
  // The upload list may have changed a state since this list was built: the
  // form must start from the state the index holds now, or a save after an
  // upload would be recorded as never uploaded.
  if (!guarded(context().op, [&] { rebuild(); })) return;
  // A type code matching no slot ends the call without opening anything. If several slots match,
  // the last one wins.
  const FinanceSlot* slot = nullptr;
  for (const FinanceSlot& s : slots_)
    if (s.info.MaterialTypeCode == typeCode) slot = &s;
  if (!slot) return;
  const RSimpleInfo info = slot->info;  // the form is handed the values, not the slot
  guarded(context().op, [&] {
    std::optional<MaterialContent> content;
    // A stored slot still in the not-entered state opens as a new statement. If readMaterial
    // yields nothing, no form is opened.
    if (slot->stored && info.TaxStutasCode != kStatusNotEntered.code) {
      content = readMaterial(info.FileName, session().UserID, kClassStatements, typeCode);
      if (!content) return;
    }
    StoredForm* stored = createStoredFormOrSay(typeCode, context(), this);
    if (!stored) return;
    // A stored form that is not a StatementForm is deleted through the QPointer and never shown.
    auto* form = dynamic_cast<StatementForm*>(stored);
    QPointer<QDialog> dialog = stored->dialog();
    if (!form) {
      delete dialog.data();
      return;
    }
    // A stored statement takes its id, file name and status from the index. A new one keeps the
    // placeholder's material id from the rebuild just done and then fills itself through startNew.
    if (content) {
      form->initContent(*content);
      form->setMaterialId(info.MaterialId);
      form->setFileName(info.FileName);
      form->setStatus(info.TaxStutasCode);
    } else {
      form->setMaterialId(info.MaterialId);
      form->startNew();
    }
    // runner_ is runModal unless setModalRunner replaced it.
    runner_(dialog);
    // The QPointer is null if the dialog was destroyed while it ran, so close is called only on a
    // dialog that still exists.
    if (dialog) dialog->close();
  });
  // Rebuilding afterwards shows the state a save or a clear left in the index.
  guarded(context().op, [&] { rebuild(); });
}

// ---- The upload list ---------------------------------------------------------

TFinanceInfoUploadForm::TFinanceInfoUploadForm(const FormContext& context, Session& session,
                                               QWidget* parent, CommandSender send,
                                               Connectivity net)
    : WorkingForm(context, "数据上传", parent),
      session_(session),
      send_(withBusyCursor(std::move(send))),
      net_(std::move(net)) {
  setObjectName("financeInfoUploadForm");
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn("财务报表数据上传", 0);
  QWidget* content = layout->parentWidget();
  layout->itemAt(0)->widget()->setFixedHeight(32);
  datesPanel(layout, content, month_, "申报日期：");

  QFrame* panel2 = panel(content, "Panel2");
  auto* col = new QVBoxLayout(panel2);
  grid_ = new Grid(panel2);
  grid_->setObjectName("financeUploadGrid");
  grid_->setListColumns({40, 250, 160, 160}, -1, 0);
  grid_->setFixedWidth(40 + 250 + 160 + 160 + 2 * grid_->frameWidth() + 2);
  col->addWidget(grid_, 0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* test = new QPushButton("测试连接", panel2);
  test->setObjectName("testButton");
  auto* send_button = new QPushButton("上传", panel2);
  send_button->setObjectName("uploadButton");
  auto* back = new QPushButton("返回", panel2);
  back->setObjectName("returnButton");
  for (QPushButton* b : {test, send_button, back}) buttons->addWidget(b);
  col->addLayout(buttons);
  layout->addWidget(panel2);
  connect(test, &QPushButton::clicked, this, &TFinanceInfoUploadForm::testConnection);
  connect(send_button, &QPushButton::clicked, this, &TFinanceInfoUploadForm::upload);
  connect(back, &QPushButton::clicked, this, &QWidget::close);

  guarded(context.op, [&] { rebuild(); });
}

void TFinanceInfoUploadForm::rebuild() {
  const Date today = context().clock.today();
  month_.show(today);
  slots_ = financeSlots(today, session().UserID);
  const auto rows = financeUploadRows(slots_);
  QList<QStringList> table{{"", "资料名称", "所属期", "报表状态"}};
  // The first column stays empty in the text. Its rows become checkable below.
  for (const FinanceUploadRow& r : rows) table << QStringList{"", qs(r.name), qs(r.period), qs(r.state)};
  table << QStringList();
  GridModel* model = grid_->gridModel();
  model->setRows(table);
  // Row i+1 is checkable only when its statement is choosable, using the same heading offset as
  // the input list.
  for (size_t i = 0; i < rows.size(); ++i)
    model->setCheckable(static_cast<int>(i) + 1, rows[i].choosable);
  sizeToRows(grid_);
  relayoutFrom(grid_);
}

void TFinanceInfoUploadForm::testConnection() {
  guarded(context().op, [&] {
    // The cursor stays busy for the whole connection test and is restored when the lambda ends.
    BusyCursor busy;
    TestServerConnection(context().op, net_);
  });
}

void TFinanceInfoUploadForm::upload() {
  guarded(context().op, [&] {
    std::array<bool, 3> ticked{};
    for (size_t i = 0; i < ticked.size(); ++i)
      ticked[i] = grid_->gridModel()->isChecked(static_cast<int>(i) + 1);
    // A ticked slot that is not stored is dropped here, so an empty result can also come from
    // ticks on unstored rows.
    InfoList entries = financeUploadEntries(slots_, ticked);
    if (entries.empty()) {
      context().op.messageBox("请选择至少一张申报表！", kCaptionError, kIconWarning);
    } else {
      QApplication::processEvents();  // repaint before the window waits for the server
      // The exchange uses session_, the main window's session, so what the upload records lands
      // there and not in a copy.
      Exchange ex{session_, context().op, context().clock};
      UploadMaterials(ex, entries, "finace", send_);
    }
  });
  // Runs even when the upload failed, so the states shown are those the index holds now.
  guarded(context().op, [&] { rebuild(); });
}

}  // namespace quill
