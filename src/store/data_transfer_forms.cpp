/*
 * Builds the data export and data import forms. In export, the query fills rows_ for the chosen
 * type and date range, and the grid shows them. Checked grid rows are mapped back to rows_ by
 * position to collect the file names that exportMaterials copies. In import, the query remembers
 * the folder it read and lists its importable files. Deleting or clearing edits rows_. Importing
 * then joins the checked rows with the remembered folder. Each form keeps its grid and rows_ in
 * step: grid row i+1 is rows_[i], because grid row 0 holds the headings.
 */
#include "store/data_transfer_forms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "store/declaration_lists.h"
#include "ui/grid.h"
#include "ui/qt_dates.h"
#include "ui/link_delegate.h"

namespace quill {

namespace {

// Sets the grid's fixed height in rows, whatever the number of entries.
constexpr int kGridRows = 11;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Index 0 is a placeholder, so selectedCode treats it as no type. codes is keyed by display name,
// and a repeated name keeps the code of the last one seen. names, the reverse map, is filled only
// when it is given.
QComboBox* typeList(QWidget* parent, const std::string& userId,
                    std::map<std::string, std::string>& codes,
                    std::map<std::string, std::string>* names = nullptr) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName("reportType");
  combo->addItem("请选择");
  for (const auto& [name, code] : reportTypes(userId)) {
    combo->addItem(qs(name));
    codes[name] = code;
    if (names) (*names)[code] = name;
  }
  combo->setMinimumWidth(200);
  return combo;
}

Grid* checkGrid(QWidget* parent, const char* name, const std::vector<int>& widths) {
  auto* grid = new Grid(parent);
  grid->setObjectName(name);
  grid->setListColumns(widths, -1, 0);
  // The height fits kGridRows rows plus both frame edges and one pixel: with a row height of 20
  // and a frame of 1, that is 11*20 + 2 + 1 = 223.
  grid->setFixedSize(WorkingForm::kContentWidth,
                     kGridRows * grid->defaultRowHeight() + 2 * grid->frameWidth() + 1);
  return grid;
}

QPushButton* button(QWidget* parent, const char* text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

std::string selectedCode(const QComboBox* type, const std::map<std::string, std::string>& codes) {
  // Gives an empty code for the placeholder, for no selection (-1) and for a shown name missing
  // from codes.
  if (type->currentIndex() <= 0) return {};
  const auto it = codes.find(type->currentText().toStdString());
  return it == codes.end() ? std::string() : it->second;
}

}  // namespace

// ---- Export ---------------------------------------------------------------------

TDataOutputForm::TDataOutputForm(const FormContext& context, QWidget* parent)
    : WorkingForm(context, "数据导出", parent) {
  setObjectName("DataOutputForm");
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn("数据导出", 10);
  QWidget* content = layout->parentWidget();

  auto* queryRow = new QHBoxLayout;
  queryRow->addWidget(new QLabel("报表类型：", content));
  type_ = typeList(content, session().UserID, codes_);
  queryRow->addWidget(type_);
  queryRow->addStretch();
  layout->addLayout(queryRow);
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(new QLabel("录入日期：", content));
  from_ = new QDateEdit(content);
  from_->setObjectName("DateTimePicker1");
  to_ = new QDateEdit(content);
  to_->setObjectName("DateTimePicker2");
  for (QDateEdit* e : {from_, to_}) {
    e->setDisplayFormat("yyyy-MM-dd");
    e->setCalendarPopup(true);
    // Both pickers start at the context clock's today, so the first query covers that one day.
    e->setDate(toQDate(context.clock.today()));
    dateRow->addWidget(e);
    if (e == from_) dateRow->addWidget(new QLabel("至", content));
  }
  dateRow->addStretch();
  QPushButton* select = button(content, "查询", "selectButton");
  dateRow->addWidget(select);
  layout->addLayout(dateRow);

  grid_ = checkGrid(content, "exportGrid", {32, 250, 150, 150, 0});
  layout->addWidget(grid_);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel("导出路径：", content));
  folder_ = new QLineEdit(content);
  folder_->setObjectName("folderEdit");
  folderRow->addWidget(folder_);
  QPushButton* browseButton = button(content, "浏览", "browseButton");
  folderRow->addWidget(browseButton);
  layout->addLayout(folderRow);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(new QLabel("导出类型：", content));
  exportType_ = new QComboBox(content);
  exportType_->setObjectName("exportType");
  exportType_->addItem(kExportTypeXml);
  typeRow->addWidget(exportType_);
  typeRow->addStretch();
  QPushButton* exportButton = button(content, "导出", "exportButton");
  QPushButton* back = button(content, "返回", "returnButton");
  typeRow->addWidget(exportButton);
  typeRow->addWidget(back);
  layout->addLayout(typeRow);

  connect(select, &QPushButton::clicked, this, &TDataOutputForm::query);
  connect(browseButton, &QPushButton::clicked, this, &TDataOutputForm::browse);
  connect(exportButton, &QPushButton::clicked, this, &TDataOutputForm::exportChecked);
  connect(back, &QPushButton::clicked, this, &QWidget::close);
  // Shows the heading and the trailing empty row before any query.
  showRows();
}

void TDataOutputForm::showRows() {
  // The heading is grid row 0, so entry i lands on row i+1, which exportChecked relies on; an
  // empty row always follows the entries.
  QList<QStringList> table{{"", "资料类型", "录入时间", "金额合计", "Id"}};
  for (const RSimpleInfo& e : rows_)
    table << QStringList{"", qs(e.MaterialTypeName), qs(e.DeclareDate), qs(e.TaxFinal),
                         qs(e.FileName)};
  table << QStringList();
  grid_->gridModel()->setRows(table);
}

void TDataOutputForm::query() {
  Operator& op = context().op;
  // Clearing first means a refused, failed or empty query leaves no earlier rows that could still
  // be checked and exported.
  rows_.clear();
  showRows();
  guarded(op, [&] {
    const Date from = fromQDate(from_->date()), to = fromQDate(to_->date());
    // The date range is checked before any lookup; a refusal leaves the grid empty.
    if (auto refusal = exportQueryRefusal(from, to)) {
      op.messageBox(*refusal, kCaptionError, kIconWarning);
      return;
    }
    rows_ = exportQuery(session().UserID, selectedCode(type_, codes_), from, to);
    if (rows_.empty()) {
      op.messageBox("此日期内没有相应资料", "", kButtonsOk);
      return;
    }
    showRows();
  });
}

void TDataOutputForm::browse() {
  if (auto chosen = context().op.chooseFolder(folder_->text().toStdString(), "caption"))
    folder_->setText(qs(*chosen));
}

void TDataOutputForm::exportChecked() {
  Operator& op = context().op;
  const std::string folder = folder_->text().toStdString();
  std::vector<std::string> files;
  // Rows are checked at i+1 to skip the heading; rows after rows_ (the trailing empty one) are
  // never read.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (grid_->gridModel()->isChecked(static_cast<int>(i) + 1)) files.push_back(rows_[i].FileName);
  // Refusals for the folder, export type or file list come before anything is copied.
  if (auto refusal = exportRefusal(folder, exportType_->currentText().toStdString(), files)) {
    op.messageBox(*refusal, "", kButtonsOk);
    return;
  }
  try {
    // On an exception, its message is shown and the rows stay, so the export can be retried after
    // a fix.
    exportMaterials(session().UserID, files, folder);
  } catch (const std::exception& e) {
    op.messageBox(e.what(), "", kButtonsOk);
    return;
  }
  op.messageBox("文件导出成功！", kCaptionSuccess, kIconWarning);
  // After a successful export, the list is emptied and needs a new query before exporting again.
  rows_.clear();
  showRows();
}

// ---- Import ---------------------------------------------------------------------

TDataInputForm::TDataInputForm(const FormContext& context, QWidget* parent)
    : WorkingForm(context, "数据导入", parent) {
  setObjectName("DataInputForm");
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn("数据导入", 10);
  QWidget* content = layout->parentWidget();

  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(new QLabel("报表类型：", content));
  // The import form also fills names_ so showRows can turn each file's type code back into its
  // name.
  type_ = typeList(content, session().UserID, codes_, &names_);
  typeRow->addWidget(type_);
  typeRow->addStretch();
  layout->addLayout(typeRow);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel("选择导入路径：", content));
  folder_ = new QLineEdit(content);
  folder_->setObjectName("folderEdit");
  folderRow->addWidget(folder_);
  QPushButton* browseButton = button(content, "浏览", "browseButton");
  QPushButton* select = button(content, "查询", "selectButton");
  folderRow->addWidget(browseButton);
  folderRow->addWidget(select);
  layout->addLayout(folderRow);

  grid_ = checkGrid(content, "importGrid", {32, 200, 150, 100, 80, 50});
  auto* links = new LinkDelegate(grid_);
  grid_->setItemDelegate(links);
  // The delegate reports the clicked row counted from the heading; column 5 is the "删除" link cell
  // built by showRows, and clicks on other columns are ignored.
  connect(links, &LinkDelegate::linkClicked, this,
          [this](const QString&, int row, int column) {
            if (column == 5) deleteRow(row);
          });
  layout->addWidget(grid_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* clear = button(content, "清空", "clearButton");
  QPushButton* importButton = button(content, "导入", "importButton");
  QPushButton* back = button(content, "返回", "returnButton");
  for (QPushButton* b : {clear, importButton, back}) buttons->addWidget(b);
  layout->addLayout(buttons);

  connect(select, &QPushButton::clicked, this, &TDataInputForm::query);
  connect(browseButton, &QPushButton::clicked, this, &TDataInputForm::browse);
  connect(clear, &QPushButton::clicked, this, &TDataInputForm::clearRows);
  connect(importButton, &QPushButton::clicked, this, &TDataInputForm::importChecked);
  connect(back, &QPushButton::clicked, this, &QWidget::close);
  showRows();
}

// One row per file, or one empty row; the footer below.
void TDataInputForm::showRows() {
  QList<QStringList> table{{"", "文件名称", "资料类型", "录入日期", "金额", ""}};
  for (const ImportRow& r : rows_) {
    // A type code not listed for this user shows an empty type name instead of failing.
    const auto name = names_.find(r.material.materialTypeCode);
    table << QStringList{"",
                         qs(r.fileName),
                         name == names_.end() ? QString() : qs(name->second),
                         qs(r.material.declareDate),
                         qs(r.material.taxFinal),
                         qs(linkCell(r.fileName, "删除"))};
  }
  if (rows_.empty()) table << QStringList();
  table << QStringList();
  grid_->gridModel()->setRows(table);
}

void TDataInputForm::browse() {
  if (auto chosen = context().op.chooseFolder(folder_->text().toStdString(), ""))
    folder_->setText(qs(*chosen));
}

void TDataInputForm::query() {
  rows_.clear();
  showRows();
  guarded(context().op, [&] {
    // The folder is captured at query time; importChecked uses it, so editing the field afterwards
    // does not change what is imported.
    queriedFolder_ = folder_->text().toStdString();
    rows_ = importQuery(queriedFolder_, selectedCode(type_, codes_));
    if (rows_.empty()) {
      context().op.messageBox("没有可导入的文件", "", kButtonsOk);
      return;
    }
    showRows();
  });
}

void TDataInputForm::deleteRow(int row) {
  const int index = row - 1;
  // Rows outside rows_ (the heading, the placeholder or the footer) are ignored.
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  // The refusal is asked with the row count before removal, so it can refuse deleting the last
  // remaining row.
  if (auto refusal = importRowDeleteRefusal(rows_.size())) {
    context().op.messageBox(*refusal, kCaptionError, kIconWarning);
    return;
  }
  rows_.erase(rows_.begin() + index);
  showRows();
}

void TDataInputForm::clearRows() {
  // The rows stay, emptied: nothing of them can be imported any more.
  const size_t count = std::max<size_t>(rows_.size(), 1);
  rows_.clear();
  QList<QStringList> table{{"", "文件名称", "资料类型", "录入日期", "金额", ""}};
  for (size_t i = 0; i < count; ++i) table << QStringList();
  table << QStringList();
  grid_->gridModel()->setRows(table);
}

void TDataInputForm::importChecked() {
  Operator& op = context().op;
  std::vector<bool> chosen;
  // chosen lines up with rows_ by index, again offset by the heading row.
  for (size_t i = 0; i < rows_.size(); ++i)
    chosen.push_back(grid_->gridModel()->isChecked(static_cast<int>(i) + 1));
  // Paths are built from the folder of the last query, not from the current folder field.
  const std::vector<std::string> paths = importPaths(queriedFolder_, rows_, chosen);
  if (auto refusal = importRefusal(paths)) {
    op.messageBox(*refusal, "", kButtonsOk);
    return;
  }
  // A file error reaches the error report; what was stored before it stays.
  if (guarded(op, [&] { importMaterials(session().UserID, paths); }))
    op.messageBox("数据导入成功！", kCaptionSuccess, kIconWarning);
}

}  // namespace quill
