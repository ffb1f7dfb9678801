/*
 * Provides the Qt dialogs of the withholding detail return. The base form owns the header, the
 * summary GridData and the detail GridData, shows them through two EditGrids, and reads and writes
 * them through the persontax functions. Edits to the detail change its footer, which refreshes the
 * summary. write validates, builds the material and index record, saves, and keeps the written
 * entry for uploadWritten, so an upload must follow a successful write. The entry form adds
 * import, export, save, upload and delete. The update form adds a status row and saves as
 * changed-after-upload. A small dialog finds a person by ID number.
 */
#include "persontax/detail_forms.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "base/error.h"
#include "persontax/detail_text.h"
#include "print/print_form.h"
#include "store/guid.h"
#include "ui/busy_cursor.h"
#include "ui/edit_grid.h"
#include "ui/qt_dates.h"

namespace quill {

using namespace persontax;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kTextFilter = "Text files (*.txt *.TXT)";
constexpr int kBlockWidth = 760;

// The parent owns the label, so callers never delete it.
QLabel* label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

}  // namespace

// ---- Search -------------------------------------------------------------------

TPersonalTaxSearchForm::TPersonalTaxSearchForm(QWidget* parent)
    : QDialog(parent), edit_(new QLineEdit(this)) {
  setObjectName("PersonalTaxSearchForm");
  setWindowTitle("查询");
  edit_->setObjectName("Edit1");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(label("输入证件号码:", this));
  row->addWidget(edit_);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("okButton");
  ok->setDefault(true);  // Return in the entry
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("cancelButton");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // A blank or whitespace-only entry leaves the dialog open instead of accepting.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (!edit_->text().trimmed().isEmpty()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  edit_->setMinimumWidth(200);
}

// Returned untrimmed; findPerson trims it.
QString TPersonalTaxSearchForm::text() const { return edit_->text(); }

// ---- The base form ------------------------------------------------------------

TPersonalTaxDetailGeneralForm::TPersonalTaxDetailGeneralForm(const FormContext& context,
                                                             const QString& caption,
                                                             QWidget* parent)
    : StoredDialog(context.op, parent),
      context_(context),
      summaryData_(persontax::summaryGrid()),
      detailData_(persontax::detailGrid()) {
  setWindowTitle(caption);
  setFixedSize(kWidth, kHeight);
  const Date today = context.clock.today();
  // The header is computed before the widgets exist; showHeader at the end of the constructor puts
  // it into them.
  header_ = newHeader(context.session.dictionaries, today);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 8, 18, 4);
  layout->setSpacing(5);
  auto* title = label("个人所得税代扣代缴明细申报表", this);
  title->setObjectName("TitleLabel");
  title->setAlignment(Qt::AlignCenter);
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  title->setFont(big);
  layout->addWidget(title);

  auto* row1 = new QHBoxLayout;
  corpName_ = new QLineEdit(this);
  corpName_->setObjectName("CorpName");
  tel_ = new QLineEdit(this);
  tel_->setObjectName("Tel");
  // Name and telephone come from the dictionaries and are never typed. startNew refreshes them.
  for (QLineEdit* e : {corpName_, tel_}) e->setReadOnly(true);
  row1->addWidget(label("单位名称：", this));
  row1->addWidget(corpName_, 3);
  row1->addWidget(label("联系电话：", this));
  row1->addWidget(tel_, 1);
  layout->addLayout(row1);

  auto* row2 = new QHBoxLayout;
  begin_ = new QDateEdit(this);
  begin_->setObjectName("DateTimePicker1");
  end_ = new QDateEdit(this);
  end_->setObjectName("DateTimePicker2");
  declareDate_ = new QDateEdit(this);
  declareDate_->setObjectName("DateTimePicker3");
  for (QDateEdit* e : {begin_, end_, declareDate_}) {
    e->setDisplayFormat("yyyy-MM-dd");
    e->setCalendarPopup(true);
  }
  // The declare date is never edited. It mirrors header_.declareDate, and subclasses show or hide
  // it.
  declareDate_->setEnabled(false);
  row2->addWidget(label("税款所属时期：", this));
  row2->addWidget(begin_);
  row2->addWidget(label("至", this));
  row2->addWidget(end_);
  row2->addSpacing(12);
  declareLabel_ = label("申报日期：", this);
  row2->addWidget(declareLabel_);
  row2->addWidget(declareDate_);
  row2->addStretch();
  row2->addWidget(label("金额单位：元（列至角、分）", this));
  layout->addLayout(row2);

  // Both grids share one context holding this form's clock.
  const RecalcContext recalc = detailContext(context.session.dictionaries, &context.clock);
  summary_ = new EditGrid(summaryData_, recalc, this);
  summary_->setFixedWidth(kBlockWidth);
  detail_ = new EditGrid(detailData_, recalc, this);
  detail_->setFixedWidth(kBlockWidth);
  layout->addWidget(summary_);
  layout->addWidget(detail_);

  auto* row3 = new QHBoxLayout;
  accountant_ = new QLineEdit(this);
  accountant_->setObjectName("Accountant");
  corp_ = new QLineEdit(this);
  corp_->setObjectName("Corp");
  // Same 20-character limit that DetailHeader documents for the signatures.
  for (QLineEdit* e : {accountant_, corp_}) e->setMaxLength(kSignatureLength);
  row3->addWidget(label("会计主管人签字：", this));
  row3->addWidget(accountant_);
  row3->addSpacing(12);
  row3->addWidget(label("扣款个人（或单位）盖章：", this));
  row3->addWidget(corp_);
  layout->addLayout(row3);

  // Empty in this form; the update form fills it with status and upload time.
  statusRow_ = new QHBoxLayout;
  layout->addLayout(statusRow_);
  layout->addStretch();
  buttons_ = new QHBoxLayout;
  buttons_->addStretch();
  layout->addLayout(buttons_);

  status_ = new QLabel(this);
  status_->setObjectName("StatusBar");
  status_->setAutoFillBackground(true);
  QPalette pal = status_->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  pal.setColor(QPalette::WindowText, QColor(0, 102, 204));
  status_->setPalette(pal);
  status_->setFrameShape(QFrame::Panel);
  status_->setFrameShadow(QFrame::Sunken);
  status_->setFixedHeight(20);
  layout->addWidget(status_);

  for (EditGrid* g : {summary_, detail_})
    connect(g, &EditGrid::statusText, status_, &QLabel::setText);
  // Every change of the detail totals recomputes the summary's computed cells.
  connect(detail_->model(), &GridDataModel::footerChanged, this,
          &TPersonalTaxDetailGeneralForm::detailEdited);
  // The double-click arrives while the grid, or the cell's editor, is still
  // handling it. A modal dialog run from there lets the editor be closed and
  // freed under that handler (the dialog takes the focus), which then reads
  // the freed editor. The search therefore opens once the event is done.
  connect(detail_, &EditGrid::cellDoubleClicked, this, [this](int, int column) {
    if (column == kCertifNo) QTimer::singleShot(0, this, &TPersonalTaxDetailGeneralForm::search);
  });
  connect(detail_, &EditGrid::duplicateKept, this, [this](int row, int other) {
    // Rows are shown from 1. Example: row 3 duplicating row 0 reads as rows 4 and 1.
    context_.op.messageBox("第" + std::to_string(row + 1) + "行的证件号码与第" +
                               std::to_string(other + 1) + "行相同，该行已有其他数据，未删除。",
                           kCaptionSystem, kIconWarning);
  });
  // Re-runs the layout so the blocks below the grid move when its height changes.
  connect(detail_, &EditGrid::heightChanged, this, [this] { QDialog::layout()->activate(); });

  // Refreshed before the reload so the first paint already shows the totals.
  refreshSummary(summaryData_, detailData_);
  showHeader();
  reloadGrids();
  addPrintAction(*this, persontax::kTypeCode, context);
}

// The grids read the data this form holds, which goes before the base
// dialog hides and frees them: they are hidden (an open editor ending into
// its cell) while the data is still there.
TPersonalTaxDetailGeneralForm::~TPersonalTaxDetailGeneralForm() { hide(); }

// Buttons go after the stretch, so they sit right-aligned in the order added. setViewMode finds
// them by object name.
QPushButton* TPersonalTaxDetailGeneralForm::addButton(const QString& text, const char* name) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(name);
  buttons_->addWidget(b);
  return b;
}

QString TPersonalTaxDetailGeneralForm::statusText() const { return status_->text(); }

void TPersonalTaxDetailGeneralForm::showHeader() {
  corpName_->setText(qs(header_.corpName));
  tel_->setText(qs(header_.tel));
  begin_->setDate(toQDate(header_.period.begin));
  end_->setDate(toQDate(header_.period.end));
  // A declare date that does not parse leaves the widget's earlier date.
  if (auto d = parseIsoDate(header_.declareDate)) declareDate_->setDate(toQDate(*d));
  accountant_->setText(qs(header_.accountant));
  corp_->setText(qs(header_.corp));
}

// Only the period and the signatures are editable; name, telephone and declare date are not read
// back.
void TPersonalTaxDetailGeneralForm::readHeader() {
  header_.period = {fromQDate(begin_->date()), fromQDate(end_->date())};
  header_.accountant = accountant_->text().toStdString();
  header_.corp = corp_->text().toStdString();
}

// One model reset per grid, however many rows.
void TPersonalTaxDetailGeneralForm::reloadGrids() {
  summary_->reload();
  detail_->reload();
}

// Only the summary view is reloaded; the detail view already shows the edit.
void TPersonalTaxDetailGeneralForm::detailEdited() {
  refreshSummary(summaryData_, detailData_);
  summary_->reload();
}

// The declare date is shown for every status except entered-not-uploaded.
void TPersonalTaxDetailGeneralForm::showStatus(const std::string& statusCode) {
  setDeclareDateShown(statusCode != kStatusEnteredNotUploaded.code);
}

void TPersonalTaxDetailGeneralForm::setDeclareDateShown(bool shown) {
  declareLabel_->setVisible(shown);
  declareDate_->setVisible(shown);
}

void TPersonalTaxDetailGeneralForm::initContent(const MaterialContent& content) {
  fillFromMaterial(content, header_, summaryData_, detailData_);
  showHeader();
  reloadGrids();
}

// Carries last month's persons, summary and signatures. Name, telephone, period and declare date
// are today's. A fresh material id and empty file name make the next save create a new file.
void TPersonalTaxDetailGeneralForm::startNew(const std::optional<MaterialContent>& lastMonth) {
  if (lastMonth) fillFromMaterial(*lastMonth, header_, summaryData_, detailData_);
  // A new return of its own: last month's file is never written over.
  const DetailHeader fresh = newHeader(context_.session.dictionaries, context_.clock.today());
  header_.corpName = fresh.corpName;
  header_.tel = fresh.tel;
  header_.period = fresh.period;
  header_.declareDate = fresh.declareDate;
  setMaterialId(newMaterialId());
  setFileName("");
  showHeader();
  reloadGrids();
}

// Throws when this month's return already exists. Reading last month's return may also throw. The
// caller's period then replaces the one startNew chose.
void TPersonalTaxDetailGeneralForm::startNewFor(const Period& period) {
  const Date today = context_.clock.today();
  const std::string& user = context_.session.UserID;
  if (auto refusal = persontax::newDetailRefusal(persontax::currentDetail(today, user)))
    throw Error(*refusal);
  std::optional<MaterialContent> last;
  if (auto entry = persontax::lastMonthDetail(today, user))
    last = persontax::readDetail(*entry, user);
  startNew(last);
  header_.period = period;
  showHeader();
}

// Only the return button stays visible. A double-click search still works, because it only moves
// the selection.
void TPersonalTaxDetailGeneralForm::setViewMode() {
  summary_->setReadOnly(true);
  detail_->setReadOnly(true);
  for (QWidget* w : std::initializer_list<QWidget*>{begin_, end_, accountant_, corp_})
    w->setEnabled(false);
  for (int i = 0; i < buttons_->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(buttons_->itemAt(i)->widget()))
      b->setVisible(b->objectName() == "returnButton");
}

// readHeader runs first so validation and the material see the widgets' values. A fault or failed
// save shows a message and returns false with the form unchanged. markUnchanged runs only after
// success.
bool TPersonalTaxDetailGeneralForm::write(const TaxStatus& status) {
  Operator& op = context_.op;
  readHeader();
  if (auto fault = validateDetail(summaryData_, detailData_)) {
    op.messageBox(*fault, kCaptionError, kIconWarning);
    return false;
  }
  try {
    BusyCursor busy;
    const Date today = context_.clock.today();
    const MaterialContent content = collectMaterial(header_, summaryData_, detailData_, today);
    RSimpleInfo entry =
        indexEntry(materialId(), header_, summaryData_, status, context_.session, today);
    setFileName(saveDetail(content, entry, context_.session));
    // written_ takes the file name the save returned; uploadWritten sends this entry.
    written_ = entry;
    written_.FileName = fileName();
  } catch (const std::exception&) {
    op.messageBox("未知原因保存失败！", kCaptionError, kIconWarning);
    return false;
  }
  markUnchanged();
  op.messageBox("保存成功！", kCaptionSuccess, kIconWarning);
  return true;
}

// Without an upload session it fails with a message and sends nothing. It uploads written_ as it
// stands, so a write must come first.
bool TPersonalTaxDetailGeneralForm::uploadWritten() {
  return guarded(context_.op, [&] {
    if (!upload_.session) throw Error("请从“个税明细录入”打开明细表后再上传。");
    std::vector<RSimpleInfo> entries{written_};
    QApplication::processEvents();  // repaint before the window waits for the server
    Exchange ex{*upload_.session, context_.op, context_.clock};
    UploadMaterials(ex, entries, "individual", withBusyCursor(upload_.send));
  });
}

void TPersonalTaxDetailGeneralForm::testConnection() {
  guarded(context_.op, [&] {
    BusyCursor busy;
    TestServerConnection(context_.op, upload_.net);
  });
}

// Closes only after a successful write.
void TPersonalTaxDetailGeneralForm::save() {
  if (write(kStatusEnteredNotUploaded)) close();
}

void TPersonalTaxDetailGeneralForm::search() {
  // QPointer turns null if the dialog is destroyed while it runs. WA_DeleteOnClose is off so the
  // dialog outlives its closing long enough to read its text, and it is then deleted here.
  QPointer<TPersonalTaxSearchForm> dialog = new TPersonalTaxSearchForm(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  runner_(dialog);
  if (!dialog) return;  // gone with the form while it was open
  const std::string text = dialog->text().toStdString();
  delete dialog;
  const int row = findPerson(detailData_, text);
  // No matching ID leaves the selection where it was.
  if (row < 0) return;
  QTableView* view = detail_->view();
  const QModelIndex at = detail_->model()->index(row, kCertifNo);
  view->setCurrentIndex(at);
  view->scrollTo(at);
  view->setFocus();
}

// ---- The entry form -----------------------------------------------------------

TAgentOfPersonalTaxForm::TAgentOfPersonalTaxForm(const FormContext& context, QWidget* parent)
    : TPersonalTaxDetailGeneralForm(context, "代扣代缴个人所得税明细申报表录入", parent) {
  setObjectName("AgentOfPersonalTaxForm");
  // The entry form never shows the declare date.
  setDeclareDateShown(false);
  connect(addButton("导入", "importButton"), &QPushButton::clicked, this,
          &TAgentOfPersonalTaxForm::importText);
  connect(addButton("导出", "exportButton"), &QPushButton::clicked, this,
          &TAgentOfPersonalTaxForm::exportText);
  connect(addButton("测试连接", "testButton"), &QPushButton::clicked, this,
          &TAgentOfPersonalTaxForm::testConnection);
  connect(addButton("保存", "saveButton"), &QPushButton::clicked, this,
          &TAgentOfPersonalTaxForm::save);
  connect(addButton("上传", "uploadButton"), &QPushButton::clicked, this,
          &TAgentOfPersonalTaxForm::uploadReturn);
  connect(addButton("删除", "deleteButton"), &QPushButton::clicked, this,
          &TAgentOfPersonalTaxForm::deleteReturn);
  connect(addButton("返回", "returnButton"), &QPushButton::clicked, this, &QWidget::close);
}

void TAgentOfPersonalTaxForm::importText() {
  Operator& op = context().op;
  const auto path = op.chooseFile(false, kTextFilter, "导入");
  // A cancelled choice changes nothing.
  if (!path) return;
  Rows rows;
  try {
    BusyCursor busy;
    rows = readDetailFile(*path);
  } catch (const std::exception& e) {
    op.messageBox(e.what(), kCaptionError, kIconWarning);  // the grid stays as it was
    return;
  }
  BusyCursor busy;
  // Imported rates and taxes are replaced by recalcAll, then the summary is refreshed and each
  // view reloads once.
  replaceRows(detailGrid()->grid(), rows);
  recalcAll(detailGrid()->grid(), detailGrid()->model()->context());
  refreshSummary(summaryGrid()->grid(), detailGrid()->grid());
  reloadGrids();
  markChanged();  // the imported persons are not saved yet
}

void TAgentOfPersonalTaxForm::exportText() {
  Operator& op = context().op;
  readHeader();
  // Export applies the same checks as save and writes only rows with an ID number. The message
  // reports how many records were written.
  if (auto fault = validateDetail(summaryGrid()->grid(), detailGrid()->grid())) {
    op.messageBox(*fault, kCaptionError, kIconWarning);
    return;
  }
  const auto path = op.chooseFile(true, kTextFilter, "导出");
  if (!path) return;
  const Rows records = detailRecords(detailGrid()->grid());
  try {
    BusyCursor busy;
    writeDetailFile(*path, records);
  } catch (const std::exception& e) {
    op.messageBox(e.what(), kCaptionError, kIconWarning);
    return;
  }
  op.messageBox(exportedText(records.size(), *path), kCaptionSuccess, kIconWarning);
}

void TAgentOfPersonalTaxForm::uploadReturn() {
  // A failed write keeps the form and its list open.
  if (!write(kStatusEnteredNotUploaded)) return;
  if (uploadWritten()) close();
}

void TAgentOfPersonalTaxForm::deleteReturn() {
  Operator& op = context().op;
  // Without confirmation nothing is deleted. A failed delete leaves the form as it was.
  if (!op.ask("确定删除此申报表？", kCaptionSystem)) return;
  try {
    deleteDetail(materialId(), fileName(), context().session.UserID);
  } catch (const std::exception&) {
    op.messageBox("未知原因出错！", kCaptionError, kIconWarning);
    return;
  }
  // After deletion the form shows an empty return with today's period and is marked unchanged.
  resetDetail(header(), summaryGrid()->grid(), detailGrid()->grid(), context().clock.today());
  showHeader();
  reloadGrids();
  markUnchanged();
  op.messageBox("删除成功！", kCaptionSuccess, kIconWarning);
}

// ---- The update form ----------------------------------------------------------

TAgentOfPTUpdateForm::TAgentOfPTUpdateForm(const FormContext& context, QWidget* parent)
    : TPersonalTaxDetailGeneralForm(context, "代扣代缴个人所得税明细申报表更新", parent),
      statusLabel_(new QLabel(this)),
      timeLabel_(new QLabel(this)) {
  setObjectName("AgentOfPTUpdateForm");
  statusLabel_->setObjectName("StatusLabel");
  timeLabel_->setObjectName("TimeLabel");
  statusRow_->addWidget(label("资料状态：", this));
  statusRow_->addWidget(statusLabel_);
  statusRow_->addSpacing(24);
  statusRow_->addWidget(label("上传时间：", this));
  statusRow_->addWidget(timeLabel_);
  statusRow_->addStretch();
  // Signatures are shown but not edited in the update form.
  for (QLineEdit* e : {accountant_, corp_}) e->setReadOnly(true);
  setDeclareDateShown(true);
  connect(addButton("测试连接", "testButton"), &QPushButton::clicked, this,
          &TAgentOfPTUpdateForm::testConnection);
  connect(addButton("上传数据", "uploadButton"), &QPushButton::clicked, this,
          &TAgentOfPTUpdateForm::uploadData);
  connect(addButton("返回", "returnButton"), &QPushButton::clicked, this, &QWidget::close);
}

// Only the date part of the upload time is shown, as yyyy-MM-dd.
void TAgentOfPTUpdateForm::setStatus(const std::string& statusName, const Date& uploaded) {
  statusLabel_->setText(qs(statusName));
  timeLabel_->setText(toQDate(uploaded).toString("yyyy-MM-dd"));
}

void TAgentOfPTUpdateForm::save() {
  // Saving here records the changed-after-upload status.
  if (write(kStatusChangedAfterUpload)) close();
}

void TAgentOfPTUpdateForm::uploadData() {
  // The upload runs only after a successful write, and the form closes only if both succeed.
  if (write(kStatusChangedAfterUpload) && uploadWritten()) close();
}

}  // namespace quill
