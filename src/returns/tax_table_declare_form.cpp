#include "returns/tax_table_declare_form.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/busy_cursor.h"
#include "ui/grid.h"

namespace quill {

namespace {

constexpr int kContentWidth = 629;
constexpr int kShownRows = 13;  // rows shown before the grid scrolls
constexpr int kCheckColumn = 0;

QDate toQDate(const Date& d) { return QDate(d.year, d.month, d.day); }

// A busy cursor for as long as a server call lasts.
}  // namespace

TtaxTableDeclareForm::TtaxTableDeclareForm(const FormContext& context, Session& session,
                                           QWidget* parent, CommandSender send, Connectivity net)
    : WorkingForm(context, "纳税申报表在线上传", parent),
      session_(session),
      send_(withBusyCursor(std::move(send))),
      net_(std::move(net)) {
  setObjectName("taxTableDeclareForm");
  setMinimumSize(kWidth, kHeight);
  auto* content = new QWidget(this);
  content->setFixedWidth(kContentWidth);
  content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);  // never spread out
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 8, 0, 0);
  auto* centred = new QHBoxLayout;
  centred->addStretch();
  centred->addWidget(content);
  centred->addStretch();
  outer->addLayout(centred);
  outer->addStretch();

  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* title = new QLabel("在线申报", content);
  title->setObjectName("titleLabel");
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() + 4);
  font.setBold(true);
  title->setFont(font);
  title->setStyleSheet("color: #1f3550;");
  layout->addWidget(title);

  auto* dates = new QHBoxLayout;
  dates->addWidget(new QLabel("申报日期：", content));
  from_ = new QDateEdit(content);
  from_->setObjectName("DateTimePicker1");
  to_ = new QDateEdit(content);
  to_->setObjectName("DateTimePicker2");
  for (QDateEdit* e : {from_, to_}) {
    e->setDisplayFormat("yyyy-MM-dd");
    e->setEnabled(false);
  }
  dates->addWidget(from_);
  dates->addWidget(new QLabel("至", content));
  dates->addWidget(to_);
  auto* query = new QPushButton("查询", content);
  query->setObjectName("selectButton");
  query->hide();
  connect(query, &QPushButton::clicked, this, &TtaxTableDeclareForm::rebuild);
  dates->addStretch();
  layout->addLayout(dates);

  grid_ = new Grid(content);
  grid_->setObjectName("declareGrid");
  std::vector<GridColumn> columns;
  const int widths[] = {40, 286, 140, 159, 0, 0, 0};
  for (int c = 0; c < 7; ++c) {
    GridColumn col;
    col.width = widths[c];
    col.alignment = c == kCheckColumn ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                      : Qt::Alignment(Qt::AlignCenter);
    columns.push_back(col);
  }
  grid_->gridModel()->setColumns(std::move(columns));
  grid_->gridModel()->setFixedRows(1, 1);
  grid_->gridModel()->setCheckColumn(kCheckColumn);
  for (int c = 4; c < 7; ++c) grid_->setColumnHidden(c, true);
  grid_->setFixedWidth(kContentWidth);
  layout->addWidget(grid_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* test = new QPushButton("测试连接", content);
  test->setObjectName("testButton");
  auto* send_button = new QPushButton("上传", content);
  send_button->setObjectName("uploadButton");
  auto* back = new QPushButton("返回", content);
  back->setObjectName("returnButton");
  for (QPushButton* b : {test, send_button, back}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(test, &QPushButton::clicked, this, &TtaxTableDeclareForm::testConnection);
  connect(send_button, &QPushButton::clicked, this, &TtaxTableDeclareForm::upload);
  connect(back, &QPushButton::clicked, this, &QWidget::close);

  guarded(context.op, [&] { rebuild(); });
}

void TtaxTableDeclareForm::rebuild() {
  const Date today = context().clock.today();
  from_->setDate(toQDate(firstDayOfMonth(today)));
  to_->setDate(toQDate(lastDayOfMonth(today)));
  rows_ = declareListRows(today, session().UserID);
  QList<QStringList> table{{"", "资料名称", "实纳税额", "所属期", "资料ID", "文件名", "资料类型编码"}};
  for (const ListRow& r : rows_) {
    QStringList cells;
    for (const std::string& c : r) cells << QString::fromStdString(c);
    table << cells;
  }
  table << QStringList();  // the footer row stays empty
  grid_->gridModel()->setRows(table);  // every check box unticked
  // Every row shows, up to thirteen; beyond that the grid scrolls.
  const int rows = std::min(static_cast<int>(table.size()), kShownRows);
  grid_->setFixedHeight(rows * grid_->defaultRowHeight() + 2 * grid_->frameWidth() + 1);
  // Lay out from the grid outwards now, so nothing keeps the old height.
  for (QWidget* w = grid_->parentWidget(); w && w != parentWidget(); w = w->parentWidget())
    if (w->layout()) w->layout()->activate();
}

void TtaxTableDeclareForm::testConnection() {
  guarded(context().op, [&] {
    BusyCursor busy;
    TestServerConnection(context().op, net_);
  });
}

void TtaxTableDeclareForm::upload() {
  guarded(context().op, [&] {
    std::vector<bool> ticked;
    for (size_t i = 0; i < rows_.size(); ++i)
      ticked.push_back(grid_->gridModel()->isChecked(static_cast<int>(i) + 1));
    InfoList entries = uploadEntries(rows_, ticked);
    if (entries.empty()) {
      context().op.messageBox("请选择至少一张申报表！", kCaptionError, kIconWarning);
    } else {
      QApplication::processEvents();  // repaint before the window waits for the server
      Exchange ex{session_, context().op, context().clock};
      UploadMaterials(ex, entries, "declare", send_);
    }
  });
  guarded(context().op, [&] { rebuild(); });
}

}  // namespace quill
