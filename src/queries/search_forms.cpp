/*
 * Builds the history search window from a SearchTable: a query panel with the two date pickers,
 * the status box and an optional kind box, then one link-aware grid per table grid and a return
 * button. query clears every grid, runs history::search with the picked indexes and keeps the
 * result in found_. fill renders found_ and linkClicked reads it, so found_ and the grids hold the
 * same rows in the same order. A click in the link column opens that row's material in its entry
 * form, read-only, until the modal runner returns. The four T classes only choose the table.
 */
#include "queries/search_forms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/receipt_tips.h"
#include "store/material_types.h"
#include "ui/grid.h"
#include "ui/link_delegate.h"
#include "ui/qt_dates.h"
#include "ui/stored_form.h"

namespace quill {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Rows shown before a grid scrolls: two grids share the panel, one has it alone.
int shownRows(size_t grids) { return grids > 1 ? 6 : 14; }

// Whatever the form, nothing found by a search can be saved: its view mode
// hides the saving buttons, and its cancel button reads "返回".
void showReadOnly(StoredForm& form) {
  form.setViewMode();
  // Matches on the exact caption, so only buttons labelled 取消 change. The rename runs after
  // setViewMode, on the buttons the form has at that point.
  for (QPushButton* b : form.dialog()->findChildren<QPushButton*>())
    if (b->text() == "取消") b->setText("返回");
}

}  // namespace

HistorySearchForm::HistorySearchForm(const FormContext& context, const history::SearchTable& table,
                                     QWidget* parent)
    : WorkingForm(context, QString::fromUtf8(table.title), parent), table_(table) {
  setObjectName(table.objectName);
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn(QString::fromUtf8(table.title), 8);
  QWidget* content = layout->parentWidget();

  QFrame* queryPanel = panel(content, "Panel1");
  auto* rows = new QVBoxLayout(queryPanel);
  auto* dates = new QHBoxLayout;
  dates->addWidget(new QLabel("录入日期：", queryPanel));
  from_ = new QDateEdit(queryPanel);
  from_->setObjectName("DateTimePicker1");
  to_ = new QDateEdit(queryPanel);
  to_->setObjectName("DateTimePicker2");
  for (QDateEdit* e : {from_, to_}) {
    e->setDisplayFormat("yyyy-MM-dd");
    e->setCalendarPopup(true);
  }
  dates->addWidget(from_);
  dates->addWidget(new QLabel("至", queryPanel));
  dates->addWidget(to_);
  dates->addStretch();
  rows->addLayout(dates);

  auto* choices = new QHBoxLayout;
  choices->addWidget(new QLabel("上传状态：", queryPanel));
  statuses_ = new QComboBox(queryPanel);
  statuses_->setObjectName("ComboBox2");
  // The box items follow table.statuses in order, so the box's current index is directly the
  // statusChoice handed to search.
  for (const auto& s : table.statuses) statuses_->addItem(QString::fromUtf8(s.text));
  choices->addWidget(statuses_);
  // Tables without kinds get no kind box, and kinds_ stays nullptr. query then passes kind 0,
  // which is out of range of an empty kinds list and so leaves the type to fixedType.
  if (!table.kinds.empty()) {
    choices->addWidget(new QLabel("资料类型：", queryPanel));
    kinds_ = new QComboBox(queryPanel);
    kinds_->setObjectName("ComboBox1");
    for (const auto& k : table.kinds) kinds_->addItem(QString::fromUtf8(k.text));
    kinds_->setMinimumContentsLength(16);
    kinds_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choices->addWidget(kinds_, 1);
  }
  choices->addStretch();
  auto* find = new QPushButton("查询", queryPanel);
  find->setObjectName("Button5");
  connect(find, &QPushButton::clicked, this, &HistorySearchForm::query);
  choices->addWidget(find);
  rows->addLayout(choices);
  layout->addWidget(queryPanel);

  QFrame* resultPanel = panel(content, "Panel2");
  auto* results = new QVBoxLayout(resultPanel);
  for (size_t g = 0; g < table.grids.size(); ++g) {
    const history::GridTable& gt = table.grids[g];
    // An empty label (its first character is the terminator) adds no caption, as in the
    // single-grid tables.
    if (*gt.label) results->addWidget(new QLabel(QString::fromUtf8(gt.label), resultPanel));
    auto* grid = new Grid(resultPanel);
    grid->setObjectName(gt.name);
    std::vector<int> widths;
    QStringList heading;
    for (const auto& c : gt.columns) {
      widths.push_back(c.width);
      heading << QString::fromUtf8(c.heading);
    }
    grid->setListColumns(widths, 0);
    // A heading plus an empty footer row, the same shape fill produces for zero rows.
    grid->gridModel()->setRows(QList<QStringList>{heading, QStringList()});
    auto* links = new LinkDelegate(grid);
    grid->setItemDelegate(links);
    // The lambda captures the grid index g, so one slot serves every grid.
    connect(links, &LinkDelegate::linkClicked, this,
            [this, g](const QString& href, int row, int column) { linkClicked(g, href, row, column); });
    results->addWidget(grid);
    grids_.push_back(grid);
  }
  auto* back = new QHBoxLayout;
  back->addStretch();
  auto* close = new QPushButton("返  回", resultPanel);
  close->setObjectName("returnButton");
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  back->addWidget(close);
  results->addLayout(back);
  layout->addWidget(resultPanel);

  // The pickers start at the begin and end of currentMonth for the context clock's today.
  const Period month = currentMonth(context.clock.today());
  from_->setDate(toQDate(month.begin));
  to_->setDate(toQDate(month.end));
  // found_ gets one empty list per grid before the first fill, so linkClicked's bounds check
  // already holds before any query runs.
  found_.resize(grids_.size());
  for (size_t g = 0; g < grids_.size(); ++g) fill(g, {});
}

// Rebuilds the grid from scratch: the heading row, one row per found row, then an empty footer.
// Grid row r therefore shows rows[r - 1].
void HistorySearchForm::fill(size_t index, const std::vector<history::FoundRow>& rows) {
  Grid* grid = grids_[index];
  GridModel* model = grid->gridModel();
  QList<QStringList> table;
  table.reserve(static_cast<qsizetype>(rows.size()) + 2);
  QStringList heading;
  for (const auto& c : table_.grids[index].columns) heading << QString::fromUtf8(c.heading);
  table << heading;
  for (const history::FoundRow& r : rows) {
    QStringList cells;
    cells.reserve(static_cast<qsizetype>(r.cells.size()));
    for (const std::string& cell : r.cells) cells << qs(cell);
    table << cells;
  }
  table << QStringList();  // the footer row stays empty
  model->setRows(std::move(table));
  // The receipt callback maps a grid row back to the found row's materialId. The heading (row 0)
  // and the footer get an empty id.
  showReceipts(*model, session().UserID, [&rows](int row) {
    const int at = row - 1;  // below the heading row
    return at >= 0 && at < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(at)].materialId
                                                         : std::string();
  });
  // With a single grid, 3 found rows give min(5, 14) = 5 rows of height, while 30 rows give 14 and
  // the grid scrolls.
  const int shown = std::min(static_cast<int>(rows.size()) + 2, shownRows(grids_.size()));
  grid->setFixedHeight(shown * grid->defaultRowHeight() + 2 * grid->frameWidth() + 1);
  relayoutFrom(grid);
}

void HistorySearchForm::query() {
  // Clearing first means a rejected or failed query leaves empty grids, with no stale rows left
  // behind the links.
  for (size_t g = 0; g < grids_.size(); ++g) {
    found_[g].clear();
    fill(g, {});
  }
  guarded(context().op, [&] {
    const Date from = fromQDate(from_->date()), to = fromQDate(to_->date());
    // Checked here so that a wrong order shows as a warning box and returns. Otherwise
    // history::search would throw the same text.
    if (isoText(from) > isoText(to)) {
      context().op.messageBox("录入日期起应小于录入日期止！", kCaptionError, kIconWarning);
      return;
    }
    // found_ is replaced as a whole, one list per table grid, before the grids are filled from it.
    found_ = history::search(table_, session().UserID, from, to,
                             kinds_ ? static_cast<size_t>(kinds_->currentIndex()) : 0,
                             static_cast<size_t>(statuses_->currentIndex()));
    for (size_t g = 0; g < grids_.size(); ++g) fill(g, found_[g]);
  });
}

void HistorySearchForm::linkClicked(size_t index, const QString&, int row, int column) {
  // Only the link column of a data row opens anything. Row 0 is the heading, and rows past found_
  // (the footer) fail the bounds check.
  const int at = row - 1;  // below the heading row
  if (column != table_.linkColumn || index >= found_.size() || at < 0 ||
      at >= static_cast<int>(found_[index].size()))
    return;
  guarded(context().op, [&] { open(found_[index][static_cast<size_t>(at)]); });
}

// A material that cannot be read reaches the error report and no form opens;
// a kind without a form says so.
void HistorySearchForm::open(const history::FoundRow& row) {
  auto content = history::readFound(table_, row, session().UserID);
  if (!content) return;
  StoredForm* stored = createStoredFormOrSay(row.typeCode, context(), this);
  if (!stored) return;
  // The QPointer becomes null if the dialog is destroyed while runner_ runs, so the close
  // afterwards only touches a live dialog.
  QPointer<QDialog> form = stored->dialog();
  stored->setFileName(row.fileName);
  // Content first, then status, then the read-only switch, so view mode is applied to a form that
  // already holds the material.
  stored->initContent(*content);
  stored->showStatus(row.statusCode);
  showReadOnly(*stored);
  runner_(form);
  if (form) form->close();
}

TSearchDeclareInfoForm::TSearchDeclareInfoForm(const FormContext& context, QWidget* parent)
    : HistorySearchForm(context, history::returnSearch(), parent) {}
TSearchShbInfoForm::TSearchShbInfoForm(const FormContext& context, QWidget* parent)
    : HistorySearchForm(context, history::insuranceSearch(), parent) {}
TSearchCwForm::TSearchCwForm(const FormContext& context, QWidget* parent)
    : HistorySearchForm(context, history::statementSearch(), parent) {}
TSearchPersonalTaxForm::TSearchPersonalTaxForm(const FormContext& context, QWidget* parent)
    : HistorySearchForm(context, history::personalTaxSearch(), parent) {}

}  // namespace quill
