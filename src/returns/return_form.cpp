#include "returns/return_form.h"

#include <tuple>
#include <QDateEdit>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/error.h"
#include "print/print_form.h"
#include "store/guid.h"
#include "store/earlier_materials.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"
#include "ui/qt_dates.h"

namespace quill {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }


}  // namespace

struct ReturnForm::Parts {
  QLabel* title = nullptr;
  QDateEdit* begin = nullptr;
  QDateEdit* end = nullptr;
  QDateEdit* fill = nullptr;         // a header of its own: the fill date
  QLineEdit* registration = nullptr; // a header of its own: the taxpayer code
  CellBlock* header = nullptr;
  CellBlock* declaration = nullptr;
  std::vector<std::unique_ptr<GridData>> data;
  std::vector<EditGrid*> grids;
  QPushButton* save = nullptr;
  QPushButton* cancel = nullptr;
  QLabel* status = nullptr;
  QString startedFrom;  // the status bar's note when it has nothing else to say
  HeaderValues headerValues;
};

ReturnForm::ReturnForm(const FormContext& context, const ReturnDefinition& def, QWidget* parent)
    : StoredDialog(context.op, parent),
      context_(context),
      def_(def),
      parts_(std::make_unique<Parts>()) {
  setModal(true);
  setWindowTitle(qs(def.caption()));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // One GridData per grid of the definition, before any window part exists.
  for (const GridDefinition* g : def.grids) parts_->data.push_back(std::make_unique<GridData>(*g));
}

// The grids read the data this form holds, which goes before the base
// dialog hides and frees them: they are hidden (an open editor ending into
// its cell) while the data is still there.
ReturnForm::~ReturnForm() { hide(); }

// FormCreate of the header bases, then the return's own body in between.
void ReturnForm::build() {
  Parts& p = *parts_;
  const OwnHeader* own = def_.ownHeader;
  auto* window = new QVBoxLayout(this);
  // The header base's blocks stand 40 pixels in; a header of its own is centred.
  const int left = own ? (kWidth - blockWidth()) / 2 - 2 : kLeft;
  window->setContentsMargins(left, 6, kWidth - left - blockWidth() - (own ? 4 : 0), own ? 4 : 0);
  window->setSpacing(4);
  QVBoxLayout* layout = framePage(window);

  const std::string title = own && !own->title.empty() ? own->title : def_.caption();
  p.title = new QLabel(qs(title), this);
  p.title->setObjectName("Title");
  QFont titleFont("宋体");
  titleFont.setPixelSize(24);
  titleFont.setBold(true);
  // A long caption is set smaller so that, centred, it stays clear of the
  // print, save and cancel buttons in the top right corner (or of the
  // window's edges when the buttons sit at the bottom).
  const int centre = kLeft + kBlockWidth / 2;
  const int clearWidth = own ? blockWidth() - 8 : 2 * (kWidth - 3 * 64 - 8 - centre) - 8;
  // Measured as the label paints it (its font resolved against the window's).
  p.title->setFont(titleFont);
  while (titleFont.pixelSize() > 14 && p.title->fontMetrics().horizontalAdvance(p.title->text()) > clearWidth) {
    titleFont.setPixelSize(titleFont.pixelSize() - 1);
    p.title->setFont(titleFont);
  }
  p.title->setAlignment(Qt::AlignCenter);
  p.title->setFixedWidth(blockWidth());
  // Longer still, it wraps within the same clear width.
  if (p.title->fontMetrics().horizontalAdvance(p.title->text()) > clearWidth) {
    const int side = std::max(0, (blockWidth() - clearWidth) / 2);
    p.title->setContentsMargins(side, 0, side, 0);
    p.title->setWordWrap(true);
  }
  layout->addWidget(p.title);

  addHeaderBlock(layout);
  addBody(layout);
  addDeclarationBlock(layout);
  layout->addStretch();
  layout = window;

  p.status = makeStatusBar();
  p.status->setContentsMargins(1, 1, 0, 0);
  p.status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(p.status);

  // Save and cancel sit at the top right, over the title's free corner.
  std::tie(p.save, p.cancel) = makeSaveCancel({60, 24});
  if (own) {
    // A form with a header of its own has its buttons at the bottom.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(p.save);
    buttons->addSpacing(16);
    buttons->addWidget(p.cancel);
    buttons->addStretch();
    window->insertLayout(window->count() - 1, buttons);
  } else {
    p.save->move(kWidth - 2 * 64 - 8, 6);
    p.cancel->move(kWidth - 64 - 8, 6);
  }

  setFixedWidth(kWidth);
  setMaximumHeight(kMaxHeight);

  parts_->headerValues = defaultHeaderValues(context_.session);
  if (own) {
    showOwnBlock(p.header, ownBlockCells(own->header, own->values(context_.session)));
    showOwnBlock(p.declaration, ownBlockCells(own->declaration, {}));
    if (p.registration) p.registration->setText(qs(parts_->headerValues.TaxRegCode));
    if (p.fill) p.fill->setDate(toQDate(context_.clock.today()));
    showPeriod(ownDefaultPeriod(context_.clock.today()));
  } else {
    showHeader();
    showPeriod(defaultPeriod(def_.header, context_.clock.today()));
  }
  // Said once here rather than at every recalculation that cannot find a rate.
  if (def_.openCheck)
    if (auto warning = def_.openCheck(context_.session.dictionaries))
      context_.op.messageBox(*warning, kCaptionSystem, kIconWarning);
  addPrintAction(*this, def_.typeCode, context_);
}

int ReturnForm::blockWidth() const {
  return def_.ownHeader ? def_.ownHeader->blockWidth : kBlockWidth;
}

void ReturnForm::addHeaderBlock(QVBoxLayout* layout) {
  if (def_.ownHeader)
    addOwnHeader(layout);
  else
    addBaseHeader(layout);
}

namespace {
QDateEdit* datePicker(QWidget* parent, const char* name, bool enabled) {
  auto* e = new QDateEdit(parent);
  e->setObjectName(name);
  e->setDisplayFormat("yyyy-MM-dd");
  e->setCalendarPopup(true);
  e->setEnabled(enabled);
  return e;
}
}  // namespace

// The header base: the period row and the taxpayer header.
void ReturnForm::addBaseHeader(QVBoxLayout* layout) {
  Parts& p = *parts_;
  auto* periodRow = new QHBoxLayout;
  periodRow->setSpacing(4);
  periodRow->addWidget(new QLabel("税款所属时期：", this));
  p.begin = datePicker(this, "DateTimePicker1", def_.periodEditable);
  p.end = datePicker(this, "DateTimePicker2", def_.periodEditable);
  periodRow->addWidget(p.begin);
  periodRow->addWidget(new QLabel("至", this));
  periodRow->addWidget(p.end);
  periodRow->addStretch();
  periodRow->addWidget(new QLabel("金额单位：元（列至角、分）", this));
  layout->addLayout(periodRow);

  // The taxpayer header: never editable, clicks go nowhere.
  p.header = new CellBlock(3, {117, 117, 117, 123, 117, 117}, this);
  p.header->setObjectName("HeaderGrid");
  p.header->setInert();
  for (const CellSpan& s : headerSpans(def_.header)) p.header->merge(s.row, s.column, s.columnSpan);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c)
      if (isHeaderLabel(def_.header, r, c)) p.header->block()->setLabel(r, c, true, true);
  layout->addWidget(p.header);
}

// A header of the return's own: the taxpayer code or the fill date, the
// period row and its header block, all as its definition declares.
void ReturnForm::addOwnHeader(QVBoxLayout* layout) {
  Parts& p = *parts_;
  const OwnHeader& own = *def_.ownHeader;
  if (own.registrationEdit || own.fillDate) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    if (own.registrationEdit) {
      row->addWidget(new QLabel("纳税人识别号：", this));
      p.registration = new QLineEdit(this);
      p.registration->setObjectName("Edit1");
      p.registration->setReadOnly(true);
      p.registration->setFocusPolicy(Qt::ClickFocus);
      p.registration->setFixedWidth(160);
      row->addWidget(p.registration);
    }
    if (own.fillDate) {
      row->addWidget(new QLabel("填表日期：", this));
      p.fill = datePicker(this, "DateTimePicker3", true);
      row->addWidget(p.fill);
    }
    row->addStretch();
    layout->addLayout(row);
  }
  auto* periodRow = new QHBoxLayout;
  periodRow->setSpacing(4);
  periodRow->addWidget(new QLabel("税款所属时期：", this));
  p.begin = datePicker(this, "DateTimePicker1", def_.periodEditable);
  p.end = datePicker(this, "DateTimePicker2", def_.periodEditable);
  periodRow->addWidget(p.begin);
  periodRow->addWidget(new QLabel("至", this));
  periodRow->addWidget(p.end);
  periodRow->addStretch();
  periodRow->addWidget(new QLabel(qs(own.unitText), this));
  layout->addLayout(periodRow);

  p.header = new CellBlock(own.header.rows(), own.header.widths, this);
  p.header->setObjectName("HeaderGrid");
  p.header->setInert();
  for (const CellSpan& s : own.header.spans) p.header->merge(s.row, s.column, s.columnSpan);
  for (int r = 0; r < own.header.rows(); ++r)
    for (int c = 0; c < static_cast<int>(own.header.widths.size()); ++c)
      if (!own.header.isField(r, c)) p.header->block()->setLabel(r, c, false, true);
  layout->addWidget(p.header);
}

void ReturnForm::addOwnDeclaration(QVBoxLayout* layout) {
  Parts& p = *parts_;
  const OwnBlock& block = def_.ownHeader->declaration;
  p.declaration = new CellBlock(block.rows(), block.widths, this);
  p.declaration->setObjectName("DeclareInfo");
  p.declaration->block()->setMaxLength(kDeclarationMaxLength);
  p.declaration->block()->setEditable(
      [&block](int row, int column) { return block.isField(row, column); });
  for (const CellSpan& s : block.spans) p.declaration->merge(s.row, s.column, s.columnSpan);
  layout->addWidget(p.declaration);
}

BlockCells ReturnForm::ownCells(const CellBlock* block) const {
  BlockCells cells(static_cast<size_t>(block->block()->rowCount()));
  for (size_t r = 0; r < cells.size(); ++r)
    for (int c = 0; c < block->block()->columnCount(); ++c)
      cells[r].push_back(block->block()->text(static_cast<int>(r), c));
  return cells;
}

void ReturnForm::showOwnBlock(CellBlock* block, const BlockCells& cells) {
  for (size_t r = 0; r < cells.size(); ++r)
    for (size_t c = 0; c < cells[r].size(); ++c)
      block->block()->setText(static_cast<int>(r), static_cast<int>(c), cells[r][c]);
}

EditGrid* ReturnForm::makeGrid(int index, QWidget* parent) {
  const RecalcContext recalc{context_.session.dictionaries, def_.typeCode, &context_.clock};
  auto* grid = new EditGrid(*parts_->data.at(static_cast<size_t>(index)), recalc, parent);
  grid->setMinimumWidth(blockWidth());  // and wider in a wider window
  connect(grid, &EditGrid::statusText, this, [this](const QString& t) {
    parts_->status->setText(t.isEmpty() ? parts_->startedFrom : t);
  });
  connect(grid, &EditGrid::hint, this, [this](const QString& t) {
    context_.op.messageBox(t.toStdString(), kCaptionSystem, kIconWarning);
  });
  parts_->grids.push_back(grid);
  return grid;
}

void ReturnForm::addBody(QVBoxLayout* layout) {
  for (size_t i = 0; i < def_.grids.size(); ++i) {
    if (i < def_.gridTitles.size() && !def_.gridTitles[i].empty()) {
      auto* sub = new QLabel(qs(def_.gridTitles[i]), this);
      sub->setObjectName(QString("SubTitle%1").arg(i));
      sub->setAlignment(Qt::AlignCenter);
      sub->setFixedWidth(blockWidth());
      layout->addWidget(sub);
    }
    layout->addWidget(makeGrid(static_cast<int>(i), this));
  }
}

// The declaration block follows the last grid as it grows and shrinks.
void ReturnForm::addDeclarationBlock(QVBoxLayout* layout) {
  if (def_.ownHeader) {
    addOwnDeclaration(layout);
    return;
  }
  Parts& p = *parts_;
  const auto widths = declarationWidths(def_.header);
  p.declaration = new CellBlock(3, std::vector<int>(widths.begin(), widths.end()), this);
  p.declaration->setObjectName("DeclareInfo");
  p.declaration->block()->setMaxLength(kDeclarationMaxLength);
  p.declaration->block()->setEditable(
      [this](int row, int column) { return def_.declarationEditable(row, column); });
  HeaderCells labels = declarationCells();
  for (const DeclarationCell& cell : def_.declarationCells)
    labels.at(static_cast<size_t>(cell.row)).at(static_cast<size_t>(cell.column)) = cell.text;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) p.declaration->block()->setText(r, c, labels[r][c]);
  layout->addWidget(p.declaration);
}

// The header grid from the values of the form (defaults or restored).
void ReturnForm::showHeader() {
  const HeaderCells cells = headerCells(def_.header, parts_->headerValues);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) parts_->header->block()->setText(r, c, cells[r][c]);
}

void ReturnForm::showPeriod(const Period& period) {
  parts_->begin->setDate(toQDate(period.begin));
  parts_->end->setDate(toQDate(period.end));
}

Period ReturnForm::period() const {
  return Period{fromQDate(parts_->begin->date()), fromQDate(parts_->end->date())};
}

HeaderCells ReturnForm::declaration() const {
  HeaderCells cells;
  const CellBlockModel* block = parts_->declaration->block();
  for (int r = 0; r < std::min(3, block->rowCount()); ++r)
    for (int c = 0; c < std::min(6, block->columnCount()); ++c) cells[r][c] = block->text(r, c);
  return cells;
}

EditGrid* ReturnForm::detailGrid(int index) const {
  return parts_->grids.at(static_cast<size_t>(index));
}
CellBlock* ReturnForm::headerGrid() const { return parts_->header; }
CellBlock* ReturnForm::declarationGrid() const { return parts_->declaration; }
QPushButton* ReturnForm::saveButton() const { return parts_->save; }
QPushButton* ReturnForm::cancelButton() const { return parts_->cancel; }
QString ReturnForm::statusText() const { return parts_->status->text(); }

void ReturnForm::initContent(const MaterialContent& content) {
  Period restored = period();
  HeaderCells decl = declaration();
  std::vector<GridData*> grids;
  for (auto& g : parts_->data) grids.push_back(g.get());
  OwnCells own;
  restoreReturn(def_, content, restored, parts_->headerValues, decl, grids, &own);
  showPeriod(restored);
  if (def_.ownHeader) {
    // The stored header, not today's dictionaries; the fill date is today's.
    showOwnBlock(parts_->header, own.header);
    showOwnBlock(parts_->declaration, own.declaration);
    if (parts_->registration) parts_->registration->setText(qs(parts_->headerValues.TaxRegCode));
    if (parts_->fill) parts_->fill->setDate(toQDate(context_.clock.today()));
  } else {
    showHeader();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 6; ++c)
        if (def_.declarationEditable(r, c)) parts_->declaration->block()->setText(r, c, decl[r][c]);
  }
  for (EditGrid* g : parts_->grids) g->reload();
}

void ReturnForm::startNewFor(const Period& period) {
  setMaterialId(newMaterialId());
  setFileName("");
  showPeriod(period);
  startNew();
}

void ReturnForm::startNew() {
  if (!carriesForward(def_)) return;
  Operator& op = context_.op;
  guarded(op, [&] {
    const Period next = period();
    const InfoList earlier =
        earlierMaterials(context_.session.UserID, kClassReturns, def_.typeCode, next.begin);
    if (earlier.empty() || !op.ask(startFromQuestion(earlier.front()), kCaptionSystem)) return;
    const RSimpleInfo& from = earlier.front();
    // Carried into grids of their own first: a file that cannot be read or
    // carried leaves the form as it was created.
    std::vector<std::unique_ptr<GridData>> fresh;
    std::vector<GridData*> grids;
    for (const GridDefinition* g : def_.grids) {
      fresh.push_back(std::make_unique<GridData>(*g));
      grids.push_back(fresh.back().get());
    }
    try {
      const RecalcContext recalc{context_.session.dictionaries, def_.typeCode, &context_.clock};
      carryReturn(def_, readEarlierMaterial(from), next, recalc, grids);
    } catch (const std::exception& e) {
      op.messageBox(startFailedMessage(from, e.what()), kCaptionError, kIconWarning);
      return;
    }
    for (size_t i = 0; i < fresh.size(); ++i) *parts_->data[i] = std::move(*fresh[i]);
    for (EditGrid* g : parts_->grids) g->reload();
    parts_->startedFrom = qs(startedFromNote(from));
    parts_->status->setText(parts_->startedFrom);
  });
}

void ReturnForm::setViewMode() {
  parts_->save->hide();
  parts_->begin->setEnabled(false);
  parts_->end->setEnabled(false);
  if (parts_->fill) parts_->fill->setEnabled(false);
  parts_->declaration->setReadOnly(true);
  for (EditGrid* g : parts_->grids) g->setReadOnly(true);
}

// Validation, then the save with its index record. A failed check leaves the
// form open with every entry; so does a failed write, so the operator can try
// again instead of losing the return.
void ReturnForm::save() {
  Operator& op = context_.op;
  guarded(op, [&] {
    // An edit still open counts as finished.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    std::vector<const GridData*> grids;
    for (auto& g : parts_->data) grids.push_back(g.get());
    ReturnInput input{materialId(), period(), parts_->headerValues, declaration(), grids};
    if (def_.ownHeader) {
      if (parts_->registration)
        input.header.TaxRegCode = parts_->registration->text().toStdString();
      input.ownHeader = ownCells(parts_->header);
      input.ownDeclaration = ownCells(parts_->declaration);
      if (parts_->fill) input.fillDate = fromQDate(parts_->fill->date());
    }
    const Date today = context_.clock.today();
    std::optional<std::string> message = checkReturn(def_, input, today);
    if (!message) message = extraCheck();
    if (message) {
      op.messageBox(*message, kCaptionError, kIconWarning);
      return;
    }
    std::string file;
    try {
      file = saveReturn(def_, input, context_.session, today);
    } catch (const std::exception&) {
      op.messageBox("未知原因保存失败！", kCaptionError, kIconWarning);
      return;
    }
    setFileName(file);
    markUnchanged();
    op.messageBox("保存成功！", kCaptionSuccess, kIconWarning);
    close();
  });
}

}  // namespace quill
