/*
 * Builds the social insurance return dialog: a period row, a two-row header with an editable
 * levy-type combo, the detail EditGrid over Parts::data, a signature block and a status bar.
 * Alongside it are the insurance type chooser and the input and upload lists built on the
 * tax-table forms. Widgets and grid data live in Parts, owned through parts_. initContent fills
 * the form from a stored material, and startNew may replace the grid contents with rows carried
 * from an earlier return. save validates, writes and closes; header values other than the levy
 * type come unchanged from Parts::values.
 */
#include "insurance/insurance_forms.h"

#include <tuple>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "insurance/social_insurance.h"
#include "store/earlier_materials.h"
#include "store/material_types.h"
#include "print/print_form.h"
#include "store/guid.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"
#include "ui/qt_dates.h"

namespace quill {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int kLeft = 40;
constexpr int kBlockWidth = 708;

// Columns of the header's values: row 0 code, levy type, method; row 1 name, bank account.
constexpr int kRegCodeCol = 1, kLevyCol = 3, kMethodCol = 5;
constexpr int kNameCol = 1, kBankCol = 4;

}  // namespace

// Widget pointers point at children parented to the form. `data` is built from the social grid
// definition before the constructor creates the EditGrid over it.
struct TSocialInsuranceForm::Parts {
  QDateEdit* begin = nullptr;
  QDateEdit* end = nullptr;
  CellBlock* header = nullptr;
  QComboBox* levy = nullptr;
  // This object is passed to the EditGrid once. startNew and initContent write into it and then
  // call reload, rather than building a new grid.
  GridData data{socialInsuranceGrid()};
  EditGrid* grid = nullptr;
  CellBlock* signature = nullptr;
  QPushButton* save = nullptr;
  QPushButton* cancel = nullptr;
  QLabel* status = nullptr;
  QString startedFrom;  // the status bar's note when it has nothing else to say
  // These values come from the session in the constructor or from the restored return. save copies
  // them into the input and takes only the levy type from the combo.
  SocialHeader values;
};

TSocialInsuranceForm::TSocialInsuranceForm(const FormContext& context, QWidget* parent)
    : StoredDialog(context.op, parent),
      context_(context),
      parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  setObjectName("SocialInsuranceForm");
  setModal(true);
  setWindowTitle(kSocialInsuranceCaption);
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto* layout = new QVBoxLayout(this);
  // The right margin is what kWidth leaves after kLeft and kBlockWidth: 800 − 40 − 708 = 52. The
  // title, header, grid and signature block therefore share one 708-pixel column starting at 40.
  layout->setContentsMargins(kLeft, 6, kWidth - kLeft - kBlockWidth, 0);
  layout->setSpacing(4);

  auto* title = new QLabel(kSocialInsuranceCaption, this);
  title->setObjectName("Title");
  QFont titleFont("宋体");
  titleFont.setPixelSize(22);
  titleFont.setBold(true);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);
  title->setFixedWidth(kBlockWidth);
  layout->addWidget(title);

  auto* periodRow = new QHBoxLayout;
  periodRow->setSpacing(4);
  periodRow->addWidget(new QLabel("缴费所属时期：", this));
  p.begin = new QDateEdit(this);
  p.begin->setObjectName("DateTimePicker1");
  p.end = new QDateEdit(this);
  p.end->setObjectName("DateTimePicker2");
  for (QDateEdit* e : {p.begin, p.end}) {
    e->setDisplayFormat("yyyy-MM-dd");
    // The period is never typed. It is set by code only: from socialPeriod here, from restored
    // content, or by startNewFor.
    e->setEnabled(false);
  }
  periodRow->addWidget(p.begin);
  periodRow->addWidget(new QLabel("至", this));
  periodRow->addWidget(p.end);
  periodRow->addStretch();
  periodRow->addWidget(new QLabel("金额单位：元（列至角、分）", this));
  layout->addLayout(periodRow);

  // Header: only "缴费性质" is chosen, from the levy types (typing is allowed too).
  p.header = new CellBlock(2, {118, 119, 118, 118, 118, 117}, this);
  p.header->setObjectName("HeaderGrid");
  p.header->setInert();
  // Row 1's value cells each span two columns, at column 1 (payer name) and column 4 (bank
  // account), matching kNameCol and kBankCol.
  p.header->merge(1, 1, 2);
  p.header->merge(1, 4, 2);
  CellBlockModel* h = p.header->block();
  // Each label sits left of its value cell. The value columns are the constants kRegCodeCol,
  // kLevyCol, kMethodCol, kNameCol and kBankCol.
  const std::pair<int, int> labels[] = {{0, 0}, {0, 2}, {0, 4}, {1, 0}, {1, 3}};
  const char* texts[] = {"管理代码", "缴费性质", "缴费方式", "缴费人名称", "银行帐号"};
  for (size_t i = 0; i < std::size(labels); ++i) {
    h->setText(labels[i].first, labels[i].second, texts[i]);
    h->setLabel(labels[i].first, labels[i].second, true, false);
  }
  p.levy = new QComboBox(p.header);
  p.levy->setObjectName("levyTypeList");
  p.levy->setEditable(true);
  // The empty first item means no levy type is preselected. Each entry shows the code and carries
  // the name as item data.
  p.levy->addItem(QString());
  for (const PickEntry& e : levyTypeEntries(context.session.dictionaries))
    p.levy->addItem(qs(e.code), qs(e.name));
  // The combo covers header cell (0, kLevyCol), so the levy type is read from the combo's text,
  // never from the block's cell.
  p.header->setIndexWidget(p.header->model()->index(0, kLevyCol), p.levy);
  layout->addWidget(p.header);

  const RecalcContext recalc{context.session.dictionaries, kSocialInsuranceCode, &context.clock};
  p.grid = new EditGrid(p.data, recalc, this);
  p.grid->setObjectName("detailGrid");
  p.grid->setFixedWidth(kBlockWidth);
  layout->addWidget(p.grid);

  // The signature block follows the detail grid as it grows and shrinks.
  p.signature = new CellBlock(4, {150, 86, 140, 96, 120, 116}, this);
  p.signature->setObjectName("SignGrid");
  CellBlockModel* s = p.signature->block();
  // Every signature cell accepts at most 20 characters.
  s->setMaxLength(20);
  for (const auto& cell : social_insurance::signatureCells()) {
    s->setText(cell.row, cell.column, cell.label);
    s->setLabel(cell.row, cell.column, false, false);
  }
  // Only the cell right of a signature label is editable; for example, the label at (0,0) makes
  // (0,1) editable. initContent and save read and write the same column + 1.
  s->setEditable([](int row, int column) {
    for (const auto& cell : social_insurance::signatureCells())
      if (cell.row == row && cell.column + 1 == column) return true;
    return false;
  });
  layout->addWidget(p.signature);
  layout->addStretch();

  p.status = makeStatusBar();
  layout->addWidget(p.status);

  std::tie(p.save, p.cancel) = makeSaveCancel({60, 24});
  // Both buttons sit at the top right: save at 800 − 128 − 8 = 664 and cancel at 728. Each is 60
  // wide, leaving a 4-pixel gap.
  p.save->move(kWidth - 2 * 64 - 8, 6);
  p.cancel->move(kWidth - 64 - 8, 6);

  addPrintAction(*this, kSocialInsuranceCode, context);

  // The status bar names the code under the operator's hand.
  connect(p.grid, &EditGrid::statusText, this, [this](const QString& t) {
    // An empty grid status falls back to startedFrom, so the note about the earlier return
    // reappears whenever the grid has nothing to report.
    parts_->status->setText(t.isEmpty() ? parts_->startedFrom : t);
  });
  connect(p.grid, &EditGrid::hint, this, [this](const QString& t) {
    context_.op.messageBox(t.toStdString(), kCaptionSystem, kIconWarning);
  });
  connect(p.levy, &QComboBox::textActivated, this, [this](const QString& code) {
    // An activated code that the dictionaries do not list yields an empty name, which clears the
    // status bar.
    parts_->status->setText(qs(levyTypeName(context_.session.dictionaries, code.toStdString())));
  });

  // The header is first filled from the session. initContent overwrites it when a stored return is
  // opened.
  p.values = newSocialHeader(context.session);
  h->setText(0, kRegCodeCol, p.values.regCode);
  h->setText(0, kMethodCol, p.values.handMethod);
  h->setText(1, kNameCol, p.values.payerName);
  h->setText(1, kBankCol, p.values.bankAccount);
  // The default period is the month before today.
  const Period period = socialPeriod(context.clock.today());
  p.begin->setDate(toQDate(period.begin));
  p.end->setDate(toQDate(period.end));

  // Centring happens only when the form already belongs to a screen.
  if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
}

// The grids read the data this form holds, which goes before the base
// dialog hides and frees them: they are hidden (an open editor ending into
// its cell) while the data is still there.
TSocialInsuranceForm::~TSocialInsuranceForm() { hide(); }

CellBlock* TSocialInsuranceForm::headerGrid() const { return parts_->header; }
QComboBox* TSocialInsuranceForm::levyTypeList() const { return parts_->levy; }
EditGrid* TSocialInsuranceForm::detailGrid() const { return parts_->grid; }
CellBlock* TSocialInsuranceForm::signatureGrid() const { return parts_->signature; }
QPushButton* TSocialInsuranceForm::saveButton() const { return parts_->save; }
QPushButton* TSocialInsuranceForm::cancelButton() const { return parts_->cancel; }
QString TSocialInsuranceForm::statusText() const { return parts_->status->text(); }

void TSocialInsuranceForm::initContent(const MaterialContent& content) {
  Parts& p = *parts_;
  guarded(context_.op, [&] {
    // restoreSocialReturn runs first, so content it rejects for missing tables or unreadable dates
    // throws before any header widget changes.
    const SocialRestored r = restoreSocialReturn(content, p.data);
    p.values = r.header;
    p.begin->setDate(toQDate(r.period.begin));
    p.end->setDate(toQDate(r.period.end));
    CellBlockModel* h = p.header->block();
    h->setText(0, kRegCodeCol, r.header.regCode);
    h->setText(0, kMethodCol, r.header.handMethod);
    h->setText(1, kNameCol, r.header.payerName);
    h->setText(1, kBankCol, r.header.bankAccount);
    // setCurrentText shows a stored code even when the combo's list lacks it.
    p.levy->setCurrentText(qs(r.header.levyType));
    const auto& cells = social_insurance::signatureCells();
    for (size_t i = 0; i < cells.size(); ++i)
      p.signature->block()->setText(cells[i].row, cells[i].column + 1, r.signatures[i]);
    // The restore wrote into p.data directly, so the grid must reload to show it.
    p.grid->reload();
  });
}

void TSocialInsuranceForm::startNewFor(const Period& period) {
  // A fresh id and an empty file name make the next save a new material. The dates are set before
  // startNew because startNew reads them back.
  setMaterialId(newMaterialId());
  setFileName("");
  parts_->begin->setDate(toQDate(period.begin));
  parts_->end->setDate(toQDate(period.end));
  startNew();
}

void TSocialInsuranceForm::startNew() {
  Parts& p = *parts_;
  Operator& op = context_.op;
  guarded(op, [&] {
    const Period next{fromQDate(p.begin->date()), fromQDate(p.end->date())};
    const InfoList earlier = earlierMaterials(context_.session.UserID, kClassInsurance,
                                              kSocialInsuranceCode, next.begin);
    // Only the front entry of the earlier list is offered. With no earlier return, or when the
    // operator declines, the form stays empty.
    if (earlier.empty() || !op.ask(startFromQuestion(earlier.front()), kCaptionSystem)) return;
    const RSimpleInfo& from = earlier.front();
    // Carried into a grid of its own first: a file that cannot be read
    // leaves the form as it was created.
    GridData fresh(socialInsuranceGrid());
    std::string levy;
    try {
      const RecalcContext recalc{context_.session.dictionaries, kSocialInsuranceCode, &context_.clock};
      // carrySocialReturn returns the earlier levy type only when the dictionaries know it,
      // otherwise an empty string.
      levy = carrySocialReturn(readEarlierMaterial(from), next, recalc, fresh);
    } catch (const std::exception& e) {
      op.messageBox(startFailedMessage(from, e.what()), kCaptionError, kIconWarning);
      return;
    }
    // Only a successful carry reaches here. The new rows are moved into the GridData the EditGrid
    // was built over, then shown by reload.
    p.data = std::move(fresh);
    p.grid->reload();
    if (!levy.empty()) p.levy->setCurrentText(qs(levy));
    // Kept so the status bar can fall back to this note later.
    p.startedFrom = qs(startedFromNote(from));
    p.status->setText(p.startedFrom);
  });
}

// Leaves only cancel, relabelled "返回", and makes the dates, levy, grid and signature block
// read-only.
void TSocialInsuranceForm::setViewMode() {
  Parts& p = *parts_;
  p.save->hide();
  p.begin->setEnabled(false);
  p.end->setEnabled(false);
  p.levy->setEnabled(false);
  p.grid->setReadOnly(true);
  p.signature->setReadOnly(true);
  p.cancel->setText("返回");
}

// A fault or a failed write keeps the form open with every entry, so the
// operator can mend it or try again instead of losing the return.
void TSocialInsuranceForm::save() {
  Parts& p = *parts_;
  Operator& op = context_.op;
  if (QWidget* focus = focusWidget()) focus->clearFocus();  // an open edit counts as finished
  // Validation runs before any input is gathered. A fault's message is shown and nothing is
  // written.
  if (const auto fault = checkSocialReturn(p.data)) {
    op.messageBox(*fault, kCaptionError, kIconWarning);
    return;
  }
  SocialInput input;
  input.materialId = materialId();
  input.fileName = fileName();
  input.period = {fromQDate(p.begin->date()), fromQDate(p.end->date())};
  input.header = p.values;
  // The combo's text is used as typed, trimmed of surrounding spaces, so a code not in the list is
  // saved as well.
  input.header.levyType = p.levy->currentText().trimmed().toStdString();
  const auto& cells = social_insurance::signatureCells();
  for (size_t i = 0; i < cells.size(); ++i)
    input.signatures[i] = p.signature->block()->text(cells[i].row, cells[i].column + 1);
  input.grid = &p.data;
  std::string name;
  try {
    // Any exception from the save becomes one generic message; its own text is not shown.
    name = saveSocialReturn(input, context_.session, context_.clock.today());
  } catch (const std::exception&) {
    op.messageBox("未知原因保存失败！", kCaptionError, kIconWarning);
    return;
  }
  // The returned name is stored before markUnchanged and close.
  setFileName(name);
  markUnchanged();
  op.messageBox("保存成功！", kCaptionSuccess, kIconWarning);
  close();
}

TInsuranceTypeForm::TInsuranceTypeForm(const FormContext& context, QWidget* parent)
    : TtaxTableTypeForm(context, "请选择社保类型",
                        {{materialTypeNumber(kSocialInsuranceCode), kSocialInsuranceCaption}},
                        parent) {
  setObjectName("InsuranceTypeForm");
}

TInsuranceInputForm::TInsuranceInputForm(const FormContext& context, QWidget* parent)
    : TTaxTableInputForm(context, insuranceInputList(), parent) {}

TtaxTableTypeForm* TInsuranceInputForm::makeChooser() {
  // The chooser is parented to this list window.
  return new TInsuranceTypeForm(context(), this);
}

TInsuranceDeclareForm::TInsuranceDeclareForm(const FormContext& context, Session& session,
                                             QWidget* parent, CommandSender send, Connectivity net)
    : TtaxTableDeclareForm(context, insuranceDeclareList(), session, parent, std::move(send),
                           std::move(net)) {}

}  // namespace quill
