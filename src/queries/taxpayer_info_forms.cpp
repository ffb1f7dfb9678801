/*
 * Builds the three registration query windows from the row tables of taxpayer_info. frameForm sets
 * up the shared frame: a title, a content column, and a bottom return button that closes the form.
 * It hands back the content layout. labelGrid turns a label and value table into a grid of fixed
 * size. Every grid is filled once in its constructor. Only the authorisation window reacts
 * afterwards, writing the name of a clicked code cell into its status panel.
 */
#include "queries/taxpayer_info_forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "queries/taxpayer_info.h"
#include "ui/grid.h"

namespace quill {

namespace {

constexpr Qt::Alignment kLabelAlignment = Qt::AlignRight | Qt::AlignVCenter;

// Title, content and the "返回" button at the bottom right; returns the layout
// the grids go into.
QVBoxLayout* frameForm(WorkingForm* form, const QString& caption) {
  // The layout is installed on the form itself, so the form becomes the parent of every widget
  // added under it.
  auto* outer = new QVBoxLayout(form);
  outer->setContentsMargins(25, 14, 25, 16);
  outer->setSpacing(0);

  QLabel* title = WorkingForm::titleLabel(form, caption);
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  title->setFixedHeight(36);
  outer->addWidget(title);
  outer->addSpacing(12);

  auto* content = new QVBoxLayout;
  content->setSpacing(14);
  outer->addLayout(content);
  // The stretch after the content keeps the grids at the top and the return button at the bottom,
  // however tall the window is.
  outer->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* back = new QPushButton(QStringLiteral("返回"), form);
  back->setObjectName("returnButton");
  back->setFixedSize(88, 28);
  QObject::connect(back, &QPushButton::clicked, form, &QWidget::close);
  buttons->addWidget(back);
  outer->addLayout(buttons);
  return content;
}

// A grid of label and value pairs: every even column a right-aligned label.
Grid* labelGrid(QWidget* parent, const char* name, const std::vector<int>& widths,
                const TextTable& rows) {
  auto* grid = new Grid(parent);
  grid->setObjectName(name);
  std::vector<GridColumn> columns;
  // Columns 0 and 2 (every even index) become fixed, right-aligned labels. The odd columns keep
  // the GridColumn defaults.
  for (std::size_t c = 0; c < widths.size(); ++c) {
    GridColumn column;
    column.width = widths[c];
    if (c % 2 == 0) {
      column.fixed = true;
      column.alignment = kLabelAlignment;
    }
    columns.push_back(column);
  }
  grid->gridModel()->setColumns(std::move(columns));
  grid->gridModel()->setRows(rows);
  // Sized after the rows are in, so fittedSize measures the filled grid, and the grid neither
  // grows nor scrolls.
  grid->setFixedSize(grid->fittedSize());
  return grid;
}

Grid* identityGrid(WorkingForm* form, const Dictionaries& d, const std::string& taxRegCode) {
  // The same two widths, 146 and 440, as the bank grid, so in the bank window both grids' label
  // columns line up.
  return labelGrid(form, "identityGrid", {146, 440}, identityRows(d, taxRegCode));
}

}  // namespace

TTaxpayerInfoForm::TTaxpayerInfoForm(const FormContext& context, QWidget* parent)
    : WorkingForm(context, QStringLiteral("纳税人登记信息查询"), parent) {
  setObjectName("TaxpayerInfoForm");
  QVBoxLayout* content = frameForm(this, windowTitle());
  content->addWidget(identityGrid(this, dictionaries(), session().TaxRegCode), 0, Qt::AlignLeft);

  // Four columns of label, value, label, value. The opening date is in row index 4, and the span
  // set below runs from its column 1 over three columns to the right edge.
  Grid* registration =
      labelGrid(this, "registrationGrid", {104, 188, 104, 190}, registrationRows(dictionaries()));
  // The opening date takes the rest of its row.
  registration->gridModel()->setSpan({4, 1, 1, 3});
  content->addWidget(registration, 0, Qt::AlignLeft);
}

TSearchAuthInfoForm::TSearchAuthInfoForm(const FormContext& context, QWidget* parent)
    : WorkingForm(context, QStringLiteral("纳税人税种鉴定信息查询"), parent) {
  setObjectName("SearchAuthInfoForm");
  QVBoxLayout* content = frameForm(this, windowTitle());
  content->addWidget(identityGrid(this, dictionaries(), session().TaxRegCode), 0, Qt::AlignLeft);

  authGrid_ = new Grid(this);
  authGrid_->setObjectName("authGrid");
  std::vector<GridColumn> columns;
  // Six columns in AuthColumn order, from kAuthNumber to kAuthDeclareTerm. Only the number column
  // is centred.
  for (int width : {64, 92, 97, 103, 112, 99}) columns.push_back({.width = width});
  columns[kAuthNumber].alignment = Qt::AlignCenter;
  GridModel* model = authGrid_->gridModel();
  model->setColumns(std::move(columns));
  // One fixed heading row and one fixed footer row, matching the heading in rows[0] and the empty
  // row appended below.
  model->setFixedRows(1, 1);
  TextTable rows = authorisationRows(dictionaries(), context.clock.today());
  // Counted before the footer is appended, while rows holds only the heading plus one row per
  // record.
  const std::size_t records = rows.size() - 1;
  rows.emplace_back();  // the footer row
  model->setRows(rows);
  // Up to three records the grid fits its rows exactly; with more records it keeps 130 pixels and
  // scrolls.
  authGrid_->setFixedSize(
      authGrid_->sizeForHeight(authorisationGridHeight(records, authGrid_->defaultRowHeight())));

  auto* statusBar = new QStatusBar(this);
  statusBar->setObjectName("statusBar");
  statusBar->setSizeGripEnabled(false);
  statusBar->setContentsMargins(0, 0, 0, 0);
  statusPanel_ = new QLabel(statusBar);
  statusPanel_->setObjectName("statusPanel");
  statusPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusPanel_->setAutoFillBackground(true);
  statusPanel_->setBackgroundRole(QPalette::Button);
  statusPanel_->setForegroundRole(QPalette::Link);
  statusPanel_->setIndent(1);
  statusPanel_->setMargin(0);
  statusPanel_->setFixedHeight(22);
  statusBar->addWidget(statusPanel_, 1);
  // The width is taken from the grid after setFixedSize above, so the status bar ends where the
  // grid ends.
  statusBar->setFixedWidth(authGrid_->width());

  auto* authBlock = new QVBoxLayout;
  authBlock->setSpacing(2);
  authBlock->addWidget(authGrid_, 0, Qt::AlignLeft);
  authBlock->addWidget(statusBar, 0, Qt::AlignLeft);
  content->addLayout(authBlock);

  // Every clicked cell, the heading included, is passed to showCodeName with its row and column.
  connect(authGrid_, &Grid::cellClicked, this, &TSearchAuthInfoForm::showCodeName);
}

void TSearchAuthInfoForm::showCodeName(int row, int column) {
  // The cell's own text is the code. authorisationStatus decides by column whether it names
  // anything, and an empty result clears the panel.
  const std::string cell = authGrid_->gridModel()->text(row, column).toStdString();
  statusPanel_->setText(QString::fromStdString(authorisationStatus(dictionaries(), column, cell)));
}

TBankInfoForm::TBankInfoForm(const FormContext& context, QWidget* parent)
    : WorkingForm(context, QStringLiteral("银行登记信息查询"), parent) {
  setObjectName("BankInfoForm");
  QVBoxLayout* content = frameForm(this, windowTitle());
  content->addWidget(identityGrid(this, dictionaries(), session().TaxRegCode), 0, Qt::AlignLeft);
  content->addWidget(labelGrid(this, "bankGrid", {146, 440}, bankRows(dictionaries())), 0,
                     Qt::AlignLeft);
}

}  // namespace quill
