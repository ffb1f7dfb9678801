/*
 * The dialog for the annual enterprise income tax return (SB016), with one tab per entry of
 * annual::tabs(). The first tab also holds the period pickers, the taxpayer code and the taxpayer
 * block. Every EditGrid edits a GridData owned in Parts::data, indexed by Grid. input() gathers
 * that data, the period and the taxpayer into an AnnualInput, which save() passes to checkAnnual
 * and then saveAnnual. initContent (via restoreAnnual) and startNew (via carryAnnual) replace the
 * data and then reload every grid so the views show it.
 */
#include "returns/annual_form.h"

#include <tuple>
#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "print/print_form.h"
#include "store/guid.h"
#include "store/earlier_materials.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"
#include "ui/qt_dates.h"

namespace quill {

using namespace annual;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Width in pixels of each tab's title and of the unit label on the later tabs, and the most any
// grid may take.
constexpr int kBlockWidth = 712;

}  // namespace

// data owns one GridData per Grid, in Grid order. grids holds the EditGrid shown over each, filled
// in as the tabs are made. taxpayerValues keeps the taxpayer block apart from its cells:
// showTaxpayer copies it into the cells and input() passes it on.
struct TEnIncomeperYearForm::Parts {
  std::vector<std::unique_ptr<GridData>> data;
  std::vector<EditGrid*> grids;
  QTabWidget* tabs = nullptr;
  QDateEdit* begin = nullptr;
  QDateEdit* end = nullptr;
  QLineEdit* taxRegCode = nullptr;
  CellBlock* taxpayer = nullptr;
  QPushButton* save = nullptr;
  QPushButton* cancel = nullptr;
  QLabel* status = nullptr;
  Taxpayer taxpayerValues;
};

TEnIncomeperYearForm::TEnIncomeperYearForm(const FormContext& context, QWidget* parent)
    : StoredDialog(context.op, parent),
      context_(context),
      parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  setObjectName("EnIncomeperYearForm");
  setModal(true);
  setWindowTitle("企业所得税年度纳税申报表");
  setFixedSize(kWidth, kHeight);
  // The data must exist before the tabs are made, because each EditGrid is built over a reference
  // into p.data.
  for (int g = 0; g < kGridCount; ++g)
    p.data.push_back(std::make_unique<GridData>(gridDefinition(static_cast<Grid>(g))));
  // Sized up front so that makeTab can store each grid at its own Grid index.
  p.grids.assign(kGridCount, nullptr);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);
  p.tabs = new QTabWidget(this);
  p.tabs->setObjectName("PageControl1");
  p.tabs->setUsesScrollButtons(false);
  p.tabs->tabBar()->setExpanding(false);
  p.tabs->setStyleSheet("QTabBar::tab { padding: 3px 5px; }");
  // Only the first tab gets the period pickers, the code edit and the taxpayer block.
  bool first = true;
  for (const Tab& tab : annual::tabs()) {
    p.tabs->addTab(makeTab(tab, first), qs(tab.caption));
    first = false;
  }
  layout->addWidget(p.tabs, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  std::tie(p.save, p.cancel) = makeSaveCancel({75, 25});
  buttons->addWidget(p.save);
  buttons->addWidget(p.cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
  p.status = makeStatusBar();
  layout->addWidget(p.status);

  // A new return is last year's.
  const Period period = previousYear(context_.clock.today());
  // The pickers and the code edit exist only now, once the first tab's makeTab has run.
  p.begin->setDate(toQDate(period.begin));
  p.end->setDate(toQDate(period.end));
  p.taxRegCode->setText(qs(context_.session.TaxRegCode));
  p.taxpayerValues = defaultTaxpayer(context_.session);
  showTaxpayer();
  addPrintAction(*this, "SB016", context_);
}

// The grids read the data this form holds, which goes before the base
// dialog hides and frees them: they are hidden (an open editor ending into
// its cell) while the data is still there.
TEnIncomeperYearForm::~TEnIncomeperYearForm() { hide(); }

// A tab: its title, the unit, and its grids top to bottom in a scrolled column.
QWidget* TEnIncomeperYearForm::makeTab(const Tab& tab, bool first) {
  Parts& p = *parts_;
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  page->setObjectName(qs("page_" + tab.caption));
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, Qt::white);
  page->setPalette(pal);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(8, 6, 8, 8);
  column->setSpacing(4);

  auto* title = new QLabel(qs(tab.title), page);
  QFont font = title->font();
  font.setPixelSize(18);
  font.setBold(true);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  title->setFixedWidth(kBlockWidth);
  column->addWidget(title);
  // On the first tab the unit label sits at the end of the code row, narrowed to 120 pixels. On
  // the other tabs it stands alone above the grids.
  auto* unit = new QLabel("金额单位：元", page);
  unit->setAlignment(Qt::AlignRight);
  unit->setFixedWidth(kBlockWidth);

  if (first) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new QLabel("税款所属时期：", page));
    p.begin = new QDateEdit(page);
    p.begin->setObjectName("DateTimePicker1");
    p.end = new QDateEdit(page);
    p.end->setObjectName("DateTimePicker2");
    for (QDateEdit* e : {p.begin, p.end}) {
      e->setDisplayFormat("yyyy-MM-dd");
      e->setCalendarPopup(true);
    }
    row->addWidget(p.begin);
    row->addWidget(new QLabel("至", page));
    row->addWidget(p.end);
    row->addStretch();
    column->addLayout(row);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel("纳税人管理代码：", page));
    p.taxRegCode = new QLineEdit(page);
    p.taxRegCode->setObjectName("TaxRegCode");
    p.taxRegCode->setReadOnly(true);
    p.taxRegCode->setFixedWidth(180);
    codeRow->addWidget(p.taxRegCode);
    codeRow->addStretch();
    codeRow->addWidget(unit);
    unit->setFixedWidth(120);
    column->addLayout(codeRow);

    // The taxpayer block: never editable, clicks go nowhere.
    p.taxpayer = new CellBlock(4, {120, 150, 120, 88, 230}, page);
    p.taxpayer->setObjectName("TaxpayerGrid");
    p.taxpayer->setInert();
    p.taxpayer->merge(0, 1, 4);
    p.taxpayer->merge(1, 1, 2);
    p.taxpayer->merge(2, 3, 2);
    p.taxpayer->merge(3, 3, 2);
    const char* labels[4][2] = {{"纳  税  人  名  称", nullptr},
                                {"纳  税  人  地  址", "邮   政   编   码"},
                                {"纳税人所属经济类型", "纳税人所属行业"},
                                {"纳税人开户银行", "帐                    号"}};
    // The column of each row's second label, or -1 for the name row, which has only one label. Row
    // 1 puts it at column 3, leaving column 4 for the postal code. Rows 2 and 3 put it at column
    // 2, so their second values go to column 3, as in showTaxpayer.
    const int secondLabel[4] = {-1, 3, 2, 2};
    for (int r = 0; r < 4; ++r) {
      p.taxpayer->block()->setText(r, 0, labels[r][0]);
      p.taxpayer->block()->setLabel(r, 0, false, true);
      if (secondLabel[r] >= 0) {
        p.taxpayer->block()->setText(r, secondLabel[r], labels[r][1]);
        p.taxpayer->block()->setLabel(r, secondLabel[r], false, true);
      }
    }
    column->addWidget(p.taxpayer);
  } else {
    column->addWidget(unit);
  }

  // One recalculation context is shared by all grids of the tab: the session's dictionaries, the
  // form code and the clock.
  const RecalcContext recalc{context_.session.dictionaries, "SB016", &context_.clock};
  for (Grid g : tab.grids) {
    auto* grid = new EditGrid(*p.data[static_cast<size_t>(g)], recalc, page);
    // As wide as its columns (and a growing grid's scroll bar), at most the page.
    const GridDefinition& def = gridDefinition(g);
    // For example, a growing grid with visible columns of 60, 300 and 200 gets 2 + scroll bar +
    // 560 pixels. A sheet with the same columns gets 562. Either result is cut to 712.
    int width = 2 + (def.isSheet() ? 0 : grid->view()->verticalScrollBar()->sizeHint().width());
    for (const ColumnDefinition& c : def.columns) width += c.hidden ? 0 : c.width;
    width = std::min(width, kBlockWidth);
    grid->setFixedWidth(width);
    // The caption rows take the grid's width, so they line up with it.
    for (const std::string& caption : captionRows(g)) {
      auto* label = new QLabel(qs(caption), page);
      label->setObjectName("captionRow");
      label->setFixedWidth(width);
      label->setContentsMargins(40, 2, 0, 2);
      label->setStyleSheet("QLabel { border: 1px solid palette(mid); }");
      column->addWidget(label);
    }
    p.grids[static_cast<size_t>(g)] = grid;
    column->addWidget(grid);
  }
  column->addStretch();
  scroll->setWidget(page);
  return scroll;
}

// Fills the value cells beside the labels set in makeTab. The row and column pairs must match
// those labels and the merges.
void TEnIncomeperYearForm::showTaxpayer() {
  CellBlockModel* b = parts_->taxpayer->block();
  const Taxpayer& t = parts_->taxpayerValues;
  b->setText(0, 1, t.name);
  b->setText(1, 1, t.address);
  b->setText(1, 4, t.postcode);
  b->setText(2, 1, t.economy);
  b->setText(2, 3, t.trade);
  b->setText(3, 1, t.bank);
  b->setText(3, 3, t.account);
}


QTabWidget* TEnIncomeperYearForm::tabs() const { return parts_->tabs; }
EditGrid* TEnIncomeperYearForm::grid(Grid grid) const {
  return parts_->grids.at(static_cast<size_t>(grid));
}
CellBlock* TEnIncomeperYearForm::taxpayerGrid() const { return parts_->taxpayer; }
QDateEdit* TEnIncomeperYearForm::beginPicker() const { return parts_->begin; }
QDateEdit* TEnIncomeperYearForm::endPicker() const { return parts_->end; }
QLineEdit* TEnIncomeperYearForm::taxRegCodeEdit() const { return parts_->taxRegCode; }
QPushButton* TEnIncomeperYearForm::saveButton() const { return parts_->save; }
QPushButton* TEnIncomeperYearForm::cancelButton() const { return parts_->cancel; }
QString TEnIncomeperYearForm::statusText() const { return parts_->status->text(); }

// The grid pointers point into this form's data, in Grid order as AnnualInput expects. They stay
// valid only while the form lives.
AnnualInput TEnIncomeperYearForm::input() const {
  AnnualInput in;
  in.materialId = materialId();
  in.period = Period{fromQDate(parts_->begin->date()), fromQDate(parts_->end->date())};
  in.taxRegCode = parts_->taxRegCode->text().toStdString();
  in.taxpayer = parts_->taxpayerValues;
  for (const auto& g : parts_->data) in.grids.push_back(g.get());
  return in;
}

void TEnIncomeperYearForm::initContent(const MaterialContent& content) {
  Parts& p = *parts_;
  // The form's current period and code go in, so whatever restoreAnnual leaves unset keeps the
  // form's value.
  Period period{fromQDate(p.begin->date()), fromQDate(p.end->date())};
  std::string code = p.taxRegCode->text().toStdString();
  std::vector<GridData*> grids;
  for (auto& g : p.data) grids.push_back(g.get());
  restoreAnnual(content, period, code, p.taxpayerValues, grids);
  p.begin->setDate(toQDate(period.begin));
  p.end->setDate(toQDate(period.end));
  p.taxRegCode->setText(qs(code));
  showTaxpayer();
  // Every grid is reloaded, because the data under it was replaced in place.
  for (EditGrid* g : p.grids) g->reload();
}

void TEnIncomeperYearForm::startNewFor(const Period& period) {
  // The return gets a new material id and an empty file name. The period given is then set before
  // carrying into it.
  setMaterialId(newMaterialId());
  setFileName("");
  parts_->begin->setDate(toQDate(period.begin));
  parts_->end->setDate(toQDate(period.end));
  startNew();
}

// Looks for a stored return of the year before the pickers' period, among the earlier materials
// dated before its start. If none is found, the form stays as it is.
void TEnIncomeperYearForm::startNew() {
  Parts& p = *parts_;
  Operator& op = context_.op;
  guarded(op, [&] {
    const Period next{fromQDate(p.begin->date()), fromQDate(p.end->date())};
    const auto from = lastYearsAnnual(
        earlierMaterials(context_.session.UserID, kClassReturns, "SB016", next.begin), next);
    if (!from) return;
    // Carried into grids of their own first: a file that cannot be read
    // leaves the form as it was created.
    std::vector<std::unique_ptr<GridData>> fresh;
    std::vector<GridData*> grids;
    for (int g = 0; g < kGridCount; ++g) {
      fresh.push_back(std::make_unique<GridData>(gridDefinition(static_cast<Grid>(g))));
      grids.push_back(fresh.back().get());
    }
    try {
      // When carryAnnual fills zero cells, nothing is swapped in, and the status note is not set.
      if (carryAnnual(readEarlierMaterial(*from), next, context_.session.dictionaries, grids) == 0)
        return;
    } catch (const std::exception& e) {
      // A read or carry failure only warns. The form's own data is untouched, since the carry went
      // into the fresh grids.
      op.messageBox(startFailedMessage(*from, e.what()), kCaptionError, kIconWarning);
      return;
    }
    // Moved in only after the carry succeeds, so the grids see either all of last year's figures
    // or none.
    for (size_t i = 0; i < fresh.size(); ++i) *p.data[i] = std::move(*fresh[i]);
    for (EditGrid* g : p.grids) g->reload();
    p.status->setText(qs(priorYearNote(*from)));
  });
}

// Only the save button and the date pickers change, along with the grids. The code edit is already
// read-only and the taxpayer block is inert.
void TEnIncomeperYearForm::setViewMode() {
  parts_->save->hide();
  parts_->begin->setEnabled(false);
  parts_->end->setEnabled(false);
  for (EditGrid* g : parts_->grids) g->setReadOnly(true);
}

// The check, then the write. A refused check or a failed write leaves the
// form open with every entry, so the operator can mend it and save again.
void TEnIncomeperYearForm::save() {
  Operator& op = context_.op;
  guarded(op, [&] {
    // An edit still open counts as finished.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    // Gathered after the focus is cleared, so the closed editor's value is already in the data.
    const AnnualInput in = input();
    if (auto message = checkAnnual(in)) {
      op.messageBox(*message, kCaptionError, kIconWarning);
      return;
    }
    std::string file;
    try {
      file = saveAnnual(in, context_.session, context_.clock.today());
    } catch (const std::exception&) {
      // Any exception from the write gets the same generic message, and the form stays open.
      op.messageBox("未知原因保存失败！", kCaptionError, kIconWarning);
      return;
    }
    // The file name and the unchanged mark are set before close(), so closing does not count the
    // return as changed.
    setFileName(file);
    markUnchanged();
    op.messageBox("保存成功！", kCaptionSuccess, kIconWarning);
    close();
  });
}

}  // namespace quill
