/*
 * Builds the detail list window: a row with the month picker and "新建", above a one-row grid that
 * shows this month's return as a link with its amount paid and status. rebuild reads the current
 * return from the store and refills the grid, keeping the entry in current_, which open and
 * newDetail act on. Each of them creates a detail form, hands it this window's upload link and
 * modal runner through run, runs it modally and then calls rebuild, so the list shows whatever the
 * form wrote. newDetail first asks newDetailRefusal whether the month may have a new return.
 */
#include "persontax/detail_input_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/receipt_tips.h"
#include "store/declaration_lists.h"
#include "ui/grid.h"
#include "ui/link_delegate.h"

namespace quill {

using namespace persontax;

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
// The heading row: an unlabelled number column, then month, amount paid and status; the row built
// in rebuild fills the same four columns.
const QStringList kHeadings{"", "所属月份", "实缴金额", "资料状态"};
}  // namespace

TPersonalTaxDetailInputForm::TPersonalTaxDetailInputForm(const FormContext& context,
                                                         Session& session, QWidget* parent,
                                                         CommandSender send, Connectivity net)
    : WorkingForm(context, "个税明细录入", parent),
      upload_{&session, std::move(send), std::move(net)} {
  setObjectName("PersonalTaxDetailInputForm");
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn("个税明细表录入", 0);
  QWidget* content = layout->parentWidget();
  layout->itemAt(0)->widget()->setFixedHeight(32);

  QFrame* panel1 = panel(content, "Panel1");
  auto* row1 = new QHBoxLayout(panel1);
  month_ = MonthPickers::add(row1, panel1, "录入日期：");
  row1->addStretch();
  auto* add = new QPushButton("新建", panel1);
  add->setObjectName("newButton");
  connect(add, &QPushButton::clicked, this, &TPersonalTaxDetailInputForm::newDetail);
  row1->addWidget(add);
  layout->addWidget(panel1);
  layout->addSpacing(16);

  QFrame* panel2 = panel(content, "Panel2");
  auto* col2 = new QVBoxLayout(panel2);
  grid_ = new Grid(panel2);
  grid_->setObjectName("detailListGrid");
  grid_->setListColumns({40, 220, 170, 170}, 0);
  grid_->gridModel()->setFixedRows(1, 0);  // the heading; the one row of the month below
  // The width is fixed to what the four list columns need, so the grid does not stretch with the
  // window.
  grid_->setFixedWidth(grid_->sizeForHeight(0).width());
  auto* links = new LinkDelegate(grid_);
  grid_->setItemDelegate(links);
  // Row 0 is the heading, so only the month cell of row 1 opens the return; the link text is not
  // read and other clicks are ignored.
  connect(links, &LinkDelegate::linkClicked, this, [this](const QString&, int row, int column) {
    if (row == 1 && column == 1) open();
  });
  col2->addWidget(grid_);
  auto* row2 = new QHBoxLayout;
  row2->addStretch();
  auto* back = new QPushButton("返回", panel2);
  back->setObjectName("returnButton");
  connect(back, &QPushButton::clicked, this, &QWidget::close);
  row2->addWidget(back);
  col2->addLayout(row2);
  layout->addWidget(panel2);

  // Filled once here so the window shows the current month's return on first display.
  rebuild();
}

void TPersonalTaxDetailInputForm::rebuild() {
  const Date today = context().clock.today();
  month_.show(today);
  // Row 1 starts as "1" and three empty cells and stays so when the month has no return or the
  // read failed.
  QStringList row{"1", "", "", ""};
  // Cleared before the read, so a throw leaves current_ empty rather than still holding the entry
  // from the previous rebuild for open and newDetail to act on.
  current_.reset();
  try {
    current_ = currentDetail(today, session().UserID);
  } catch (const std::exception&) {
    // The list stays empty and the program goes on.
    context().op.messageBox("未知原因程序出错！！", kCaptionError, kIconWarning);
  }
  if (current_) {
    // The month text is wrapped as a link carrying the file name; the click handler goes by row
    // and column only.
    row[1] = qs(linkCell(current_->FileName, detailMonthText(*current_)));
    row[2] = qs(current_->TaxFinal);
    row[3] = qs(current_->TaxStutasName);
  }
  GridModel* model = grid_->gridModel();
  model->setRows(QList<QStringList>{kHeadings, row});
  // Receipt marks are asked for row 1 only; any other row gets an empty material id.
  if (current_)
    showReceipts(*model, session().UserID,
                 [this](int r) { return r == 1 ? current_->MaterialId : std::string(); });
  // Tall enough for exactly two rows: the heading and the month's return.
  grid_->setFixedHeight(listGridHeight(2, grid_->defaultRowHeight()));
  relayoutFrom(grid_);
}

// Every form opened from this list shares its session, command sender, connectivity check and
// modal runner, so a runner set on the list also runs the forms.
void TPersonalTaxDetailInputForm::run(TPersonalTaxDetailGeneralForm* form) {
  form->setUploadLink(upload_);
  form->setModalRunner(runner_);
  QPointer<QDialog> dialog = form;
  runner_(form);
  // The QPointer becomes null if the form was deleted while it ran, so close is only called on a
  // form that still exists.
  if (dialog) dialog->close();
}

void TPersonalTaxDetailInputForm::open() {
  // With no return this month the link does nothing.
  if (!current_) return;
  const RSimpleInfo entry = *current_;
  guarded(context().op, [&] {
    const MaterialContent content = readDetail(entry, session().UserID);
    TPersonalTaxDetailGeneralForm* form;
    // opensForEditing picks the entry form (import, export, save, upload, delete) or the update
    // form, which is also given the status name and today's date.
    if (opensForEditing(entry)) {
      form = new TAgentOfPersonalTaxForm(context(), this);
    } else {
      auto* update = new TAgentOfPTUpdateForm(context(), this);
      update->setStatus(entry.TaxStutasName, context().clock.today());
      form = update;
    }
    form->initContent(content);
    form->setMaterialId(entry.MaterialId);
    form->setFileName(entry.FileName);
    run(form);
  });
  // Runs whether the form wrote, was closed without writing or the read threw inside guarded, so
  // the list always shows the stored state.
  rebuild();
}

void TPersonalTaxDetailInputForm::newDetail() {
  // The refusal is judged on current_ as left by the last rebuild.
  if (auto refusal = newDetailRefusal(current_)) {
    context().op.messageBox(*refusal, kCaptionError, kIconWarning);
    return;
  }
  guarded(context().op, [&] {
    std::optional<MaterialContent> last;
    // When no return for last month is found, startNew receives an empty optional.
    if (auto entry = lastMonthDetail(context().clock.today(), session().UserID))
      last = readDetail(*entry, session().UserID);
    auto* form = new TAgentOfPersonalTaxForm(context(), this);
    form->startNew(last);
    run(form);
  });
  rebuild();
}

}  // namespace quill
