/*
 * Builds the synchronisation window and runs its two steps. 查询 clears the grid, checks the dates
 * and fills rows_ from SelectSyncCandidates. 同步 sends the ticked rows to FetchMaterials and
 * StoreSynchronised. Grid row i + 1 shows rows_[i], row 0 being the heading, so ticks are read and
 * set through that offset. The 全选 box and the ticks follow each other through tickAll and
 * showTickedAll, with tickingAll_ holding back per-row updates while every row changes.
 */
#include "server/sync_data_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/busy_cursor.h"
#include "ui/grid.h"
#include "ui/qt_dates.h"

namespace quill {

namespace {

// This number sets the grid's fixed height and does not limit the number of rows.
constexpr int kVisibleRows = 12;

// The data class choices and the codes they send.
const std::pair<const char*, const char*> kClasses[] = {
    {"全部", ""},          {"申报表", "01"}, {"财务报表", "02"}, {"个人所得税明细", "03"},
    {"社保费", "04"},      {"字典表信息", kDictionaryClass}};

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TSyncDataForm::TSyncDataForm(const FormContext& context, Session& session, QWidget* parent,
                             CommandSender send)
    : WorkingForm(context, "数据同步", parent),
      session_(session),
      send_(withBusyCursor(std::move(send))) {
  setObjectName("SyncDataForm");
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn("同步更新数据", 12);
  QWidget* content = layout->parentWidget();

  QFrame* query = panel(content, "queryPanel");
  auto* row = new QHBoxLayout(query);
  row->addWidget(new QLabel("上传日期：", query));
  begin_ = new QDateEdit(query);
  begin_->setObjectName("uploadTimeBegin");
  end_ = new QDateEdit(query);
  end_->setObjectName("uploadTimeEnd");
  for (QDateEdit* e : {begin_, end_}) {
    e->setDisplayFormat("yyyy-MM-dd");
    e->setCalendarPopup(true);
    e->setDate(toQDate(context.clock.today()));
  }
  row->addWidget(begin_);
  row->addWidget(new QLabel("至", query));
  row->addWidget(end_);
  row->addSpacing(12);
  row->addWidget(new QLabel("报表类型", query));
  dataClass_ = new QComboBox(query);
  dataClass_->setObjectName("dataClass");
  for (const auto& [text, code] : kClasses) dataClass_->addItem(QString::fromUtf8(text), code);
  row->addWidget(dataClass_);
  row->addStretch();
  auto* select = new QPushButton("查询", query);
  select->setObjectName("selectButton");
  row->addWidget(select);
  layout->addWidget(query);

  QFrame* result = panel(content, "resultPanel");
  auto* column = new QVBoxLayout(result);
  grid_ = new Grid(result);
  grid_->setObjectName("resultGrid");
  grid_->setListColumns({32, 235, 117, 95, 90, 0, 0}, -1, 0);
  // Twelve rows of the row height, plus both frame edges and one: rows of 20 with a frame of 1
  // give 243.
  grid_->setFixedHeight(kVisibleRows * grid_->defaultRowHeight() + 2 * grid_->frameWidth() + 1);
  column->addWidget(grid_);
  auto* buttons = new QHBoxLayout;
  selectAll_ = new QCheckBox("全选", result);
  selectAll_->setObjectName("selectAllBox");
  buttons->addWidget(selectAll_);
  buttons->addStretch();
  auto* sync = new QPushButton("同步", result);
  sync->setObjectName("Button1");
  auto* back = new QPushButton("返回", result);
  back->setObjectName("Button2");
  buttons->addWidget(sync);
  buttons->addWidget(back);
  column->addLayout(buttons);
  layout->addWidget(result);

  connect(select, &QPushButton::clicked, this, &TSyncDataForm::selectButtonClick);
  connect(sync, &QPushButton::clicked, this, &TSyncDataForm::Button1Click);
  connect(back, &QPushButton::clicked, this, &QWidget::close);
  connect(selectAll_, &QCheckBox::clicked, this, &TSyncDataForm::tickAll);
  // Any tick change, by hand or by tickAll, recomputes the 全选 box.
  connect(grid_->gridModel(), &GridModel::dataChanged, this, &TSyncDataForm::showTickedAll);
  // The form starts empty, with one placeholder row that cannot be ticked and 全选 disabled.
  showRows();
}

// The heading, one row per candidate (or one empty row that cannot be
// ticked), the footer.
void TSyncDataForm::showRows() {
  QList<QStringList> table{{"", "资料名称", "申报时间", "应纳金额", "同步状态", "资料ID", "数据类别"}};
  for (const MaterialVO& v : rows_)
    table << QStringList{"",
                         qs(v.materialTypeName),
                         qs(v.declareDate),
                         qs(v.taxFinal),
                         qs(syncStateLabel(v.status)),
                         qs(v.materialId),
                         qs(v.dataClassCode)};
  // The placeholder keeps a body row when there are no candidates. The footer row is appended in
  // every case.
  if (rows_.empty()) table << QStringList();
  table << QStringList();
  GridModel* model = grid_->gridModel();
  model->setRows(table);
  if (rows_.empty()) model->setCheckable(model->firstBodyRow(), false);
  selectAll_->setEnabled(!rows_.empty());
  showTickedAll();
}

void TSyncDataForm::tickAll(bool ticked) {
  GridModel* model = grid_->gridModel();
  // Without the flag, each setChecked would raise dataChanged, and showTickedAll would clear the
  // box after the first row. The box is instead set once at the end.
  tickingAll_ = true;
  for (size_t i = 0; i < rows_.size(); ++i) model->setChecked(static_cast<int>(i) + 1, ticked);
  tickingAll_ = false;
  showTickedAll();
}

// "全选" is ticked while every row is.
void TSyncDataForm::showTickedAll() {
  if (tickingAll_) return;
  bool all = !rows_.empty();
  for (size_t i = 0; i < rows_.size() && all; ++i)
    all = grid_->gridModel()->isChecked(static_cast<int>(i) + 1);
  selectAll_->setChecked(all);
}

// Every message of this form is a plain message box under the application title.
void TSyncDataForm::message(const std::string& text) {
  context().op.messageBox(text, "", kButtonsOk);
}

void TSyncDataForm::selectButtonClick() {
  // Clearing first means a refused or empty query leaves an empty grid rather than the previous
  // result.
  rows_.clear();
  showRows();
  guarded(context().op, [&] {
    const std::string code = dataClass_->currentData().toString().toStdString();
    // Equal dates are accepted. Only an end before the start is refused, and the server is not
    // asked.
    if (end_->date() < begin_->date()) {
      message("上传起时间大于止时间,请更改");
      return;
    }
    Exchange ex{session_, context().op, context().clock};
    std::optional<std::vector<MaterialVO>> found =
        SelectSyncCandidates(ex, isoText(fromQDate(begin_->date())),
                             isoText(fromQDate(end_->date())), code, send_);
    // A nullopt also lands here, so after a refused password or a server refusal this message
    // still follows.
    if (!found || found->empty()) {
      message("没有需要同步的数据");
      return;
    }
    rows_ = std::move(*found);
    showRows();
  });
}

void TSyncDataForm::Button1Click() {
  Operator& op = context().op;
  guarded(op, [&] {
    std::vector<MaterialVO> requested;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (!grid_->gridModel()->isChecked(static_cast<int>(i) + 1)) continue;
      MaterialVO v;
      v.materialId = rows_[i].materialId;
      v.dataClassCode = rows_[i].dataClassCode;
      // Only the id, class and status are sent. The status is the code its shown label maps back
      // to.
      v.status = syncStateCode(syncStateLabel(rows_[i].status));
      requested.push_back(std::move(v));
    }
    if (requested.empty()) {
      message("没有选择需要同步的数据");
      return;
    }
    Exchange ex{session_, op, context().clock};
    std::optional<std::vector<MaterialVO>> fetched = FetchMaterials(ex, requested, send_);
    // The grid and the class choice reset whatever the fetch gave, so each synchronisation needs a
    // new query.
    rows_.clear();
    showRows();
    dataClass_->setCurrentIndex(0);
    if (!fetched) {
      message("同步失败");
      return;
    }
    // A store error reaches the error report; what was stored before it stays.
    const SyncResult result = StoreSynchronised(std::move(*fetched), session_.UserID);
    // This is emitted whenever anything was stored, partial success included, before the message
    // is shown.
    if (result.stored) emit synchronised();
    message(result.message);
  });
}

}  // namespace quill
