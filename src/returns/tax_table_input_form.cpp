/*
 * Builds a list window for one InputListKind: a month row with a hidden query button and a
 * new-return button, above two link-enabled grids of declared and entered materials. rebuild
 * fetches both row sets for today and the session user from kind_.rows, keeps them in
 * declaredRows_ and enteredRows_, and refills the grids from them. The link handlers turn a
 * clicked grid row back into an index into those vectors by subtracting the heading row. Reopening
 * an entered return and closing the chooser both call rebuild, while a deletion renumbers and
 * refills the entered grid locally. Every modal dialog goes through runner_, which setModalRunner
 * can replace.
 */
#include "returns/tax_table_input_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/receipt_tips.h"
#include "ui/stored_form.h"
#include "ui/grid.h"
#include "ui/link_delegate.h"

namespace quill {

namespace {

using namespace input_list;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Builds a grid with the kind's seven headings as row 0 and one empty footer row, with no data
// rows yet. Its width is fixed at the content width for zero height plus the width of a vertical
// scroll bar.
Grid* listGrid(QWidget* parent, const char* name, const std::array<const char*, 7>& headings,
               const std::array<int, 7>& widths) {
  auto* grid = new Grid(parent);
  grid->setObjectName(name);
  grid->setListColumns(std::vector<int>(widths.begin(), widths.end()), kNumber);
  QStringList heading;
  for (const char* h : headings) heading << QString::fromUtf8(h);
  // fill keeps this same shape: a heading first, then the data rows, then an empty footer.
  grid->gridModel()->setRows(QList<QStringList>{heading, QStringList()});
  grid->setFixedWidth(grid->sizeForHeight(0).width() + grid->verticalScrollBar()->sizeHint().width());
  return grid;
}

}  // namespace

// Uses the return list kind when no kind is given.
TTaxTableInputForm::TTaxTableInputForm(const FormContext& context, QWidget* parent)
    : TTaxTableInputForm(context, returnInputList(), parent) {}

// kind_ is a reference member, so the InputListKind passed in must outlive the form.
TTaxTableInputForm::TTaxTableInputForm(const FormContext& context, const InputListKind& kind,
                                       QWidget* parent)
    : WorkingForm(context, QString::fromUtf8(kind.caption), parent), kind_(kind) {
  setObjectName(kind.objectName);
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn(QString::fromUtf8(kind.caption), 0);
  QWidget* content = layout->parentWidget();
  // Item 0 of the column built by contentColumn is taken to be its title label.
  layout->itemAt(0)->widget()->setFixedHeight(32);  // the title

  QFrame* panel1 = panel(content, "Panel1");
  auto* row1 = new QHBoxLayout(panel1);
  month_ = MonthPickers::add(row1, panel1);
  // The query button is hidden, but it stays wired to rebuild.
  auto* query = new QPushButton("查询", panel1);
  query->setObjectName("selectButton");
  query->hide();
  connect(query, &QPushButton::clicked, this, &TTaxTableInputForm::rebuild);
  row1->addStretch();
  auto* add = new QPushButton(QString::fromUtf8(kind.newButton), panel1);
  add->setObjectName("newButton");
  connect(add, &QPushButton::clicked, this, &TTaxTableInputForm::newReturn);
  row1->addWidget(add);
  layout->addWidget(panel1);
  layout->addSpacing(16);

  QFrame* panel2 = panel(content, "Panel2");
  auto* col2 = new QVBoxLayout(panel2);
  col2->setSpacing(6);
  col2->addWidget(new QLabel("已申报：", panel2));
  declared_ = listGrid(panel2, "declaredGrid", kind.declaredHeadings, kind.declaredWidths);
  col2->addWidget(declared_);
  col2->addSpacing(8);
  col2->addWidget(new QLabel("已录入：", panel2));
  entered_ = listGrid(panel2, "enteredGrid", kind.enteredHeadings, kind.enteredWidths);
  col2->addWidget(entered_);
  auto* row2 = new QHBoxLayout;
  row2->addStretch();
  auto* back = new QPushButton("返回", panel2);
  back->setObjectName("returnButton");
  connect(back, &QPushButton::clicked, this, &QWidget::close);
  row2->addWidget(back);
  col2->addLayout(row2);
  layout->addWidget(panel2);

  // Each delegate is parented to its grid and reports the clicked anchor's href along with the row
  // and column, where row 0 is the heading.
  auto* declaredLinks = new LinkDelegate(declared_);
  declared_->setItemDelegate(declaredLinks);
  connect(declaredLinks, &LinkDelegate::linkClicked, this,
          &TTaxTableInputForm::declaredLinkClicked);
  auto* enteredLinks = new LinkDelegate(entered_);
  entered_->setItemDelegate(enteredLinks);
  connect(enteredLinks, &LinkDelegate::linkClicked, this, &TTaxTableInputForm::enteredLinkClicked);

  // The first load runs under guarded with the context's operator, like the later rebuilds that
  // the handlers trigger.
  guarded(context.op, [&] { rebuild(); });
}

// Replaces the grid's rows with the heading, one row per ListRow and an empty footer, then fixes
// the height to fit. For example, 3 rows give a table of 5 rows (heading, 3 rows, footer), and
// listGridHeight receives 5 and the default row height. relayoutFrom runs afterwards because the
// grid's height has changed.
void TTaxTableInputForm::fill(Grid* grid, const std::vector<ListRow>& rows) {
  GridModel* model = grid->gridModel();
  QList<QStringList> table;
  QStringList heading;
  // The heading is read back from the model's row 0, so the headings set by listGrid survive every
  // refill.
  for (int c = 0; c < 7; ++c) heading << model->text(0, c);
  table << heading;
  for (const ListRow& r : rows) {
    QStringList cells;
    for (const std::string& cell : r) cells << qs(cell);
    table << cells;
  }
  table << QStringList();  // the footer row stays empty
  model->setRows(table);
  grid->setFixedHeight(listGridHeight(static_cast<int>(table.size()), grid->defaultRowHeight()));
  relayoutFrom(grid);
}

// Shows the month picker for today, then fetches and refills both lists before marking receipts on
// the declared grid.
void TTaxTableInputForm::rebuild() {
  const Date today = context().clock.today();
  month_.show(today);
  InputListRows rows = kind_.rows(today, session().UserID);
  enteredRows_ = std::move(rows.entered);
  declaredRows_ = std::move(rows.declared);
  fill(entered_, enteredRows_);
  fill(declared_, declaredRows_);
  // Maps a declared grid row to its material id so receipts can be shown. With 2 declared rows,
  // grid rows 1 and 2 give the ids at indexes 0 and 1, while row 0 (the heading) and row 3 (the
  // footer) give an empty string.
  showReceipts(*declared_->gridModel(), session().UserID, [this](int row) {
    return row >= 1 && row <= static_cast<int>(declaredRows_.size())
               ? declaredRows_[static_cast<size_t>(row - 1)][kMaterialId]
               : std::string();
  });
}

// The chooser deletes itself on close and receives runner_, so the forms it opens run the same
// way. The two guarded calls are separate, so the list is rebuilt even when running the chooser
// fails.
void TTaxTableInputForm::newReturn() {
  guarded(context().op, [&] {
    TtaxTableTypeForm* chooser = makeChooser();
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setModalRunner(runner_);
    runner_(chooser);
  });
  guarded(context().op, [&] { rebuild(); });
}

// Virtual, so a subclass can offer a chooser of other kinds.
TtaxTableTypeForm* TTaxTableInputForm::makeChooser() {
  return new TtaxTableTypeForm(context(), this);
}

void TTaxTableInputForm::enteredLinkClicked(const QString& href, int row, int column) {
  const int index = row - 1;  // below the heading row
  if (index < 0 || index >= static_cast<int>(enteredRows_.size())) return;
  // In the entered grid, the name column reopens the return for editing and the action column
  // deletes it, with the href passed as the type code. Clicks in any other column do nothing.
  if (column == kName)
    guarded(context().op, [&] {
      openStored(enteredRows_[static_cast<size_t>(index)], href.toStdString(), false);
    });
  else if (column == kActionOrDate)
    remove(index, href.toStdString());
}

void TTaxTableInputForm::declaredLinkClicked(const QString& href, int row, int column) {
  const int index = row - 1;
  // The declared grid answers only in the name column, and only in view mode.
  if (index < 0 || index >= static_cast<int>(declaredRows_.size()) || column != kName) return;
  guarded(context().op, [&] {
    openStored(declaredRows_[static_cast<size_t>(index)], href.toStdString(), true);
  });
}

// Opens a stored return in its form, editable (reopen) or in view mode; a
// failure while reading reaches the error report and no form opens.
void TTaxTableInputForm::openStored(const ListRow& row, const std::string& fileName,
                                    bool viewing) {
  // An empty result ends the call with no form opened.
  const auto listed = openListedReturn(row, fileName, session().UserID, viewing, kind_.dataClass);
  if (!listed) return;
  StoredForm* stored = createStoredFormOrSay(listed->typeCode, context(), this);
  if (!stored) return;
  // QPointer becomes null if the dialog is deleted while runner_ runs, so the later close is
  // skipped in that case.
  QPointer<QDialog> form = stored->dialog();
  // The material id is given only when editing, so a viewed return is not tied to it.
  if (!viewing) stored->setMaterialId(listed->materialId);
  stored->setFileName(listed->fileName);
  stored->initContent(listed->content);
  if (viewing) stored->setViewMode();
  runner_(form);
  if (form) form->close();
  // Only an edit can change the lists; viewing leaves them as they were.
  if (!viewing) rebuild();
}

// Asks for confirmation, then deletes the return from the store. If the delete throws, an error
// box is shown and enteredRows_ stays untouched. On success the row is erased and the numbers
// after it shift down: deleting index 1 of 4 rows renumbers the former rows 3 and 4 as "2" and
// "3". Only the entered grid is refilled.
void TTaxTableInputForm::remove(int index, const std::string& typeCode) {
  Operator& op = context().op;
  if (!op.ask("确定删除此申报表？", kCaptionSystem)) return;
  try {
    deleteListedReturn(enteredRows_[static_cast<size_t>(index)], typeCode, session().UserID,
                       kind_.dataClass);
  } catch (const std::exception&) {
    op.messageBox("未知原因出错！", kCaptionError, kIconWarning);
    return;
  }
  enteredRows_.erase(enteredRows_.begin() + index);
  for (size_t i = static_cast<size_t>(index); i < enteredRows_.size(); ++i)
    enteredRows_[i][kNumber] = std::to_string(i + 1);
  fill(entered_, enteredRows_);
  op.messageBox("删除成功！", kCaptionSuccess, kIconWarning);
}

}  // namespace quill
