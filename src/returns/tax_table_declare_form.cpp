/*
 * Shows a window listing this month's entries of one declaration-list kind, each with a check box,
 * and uploads the ticked ones. The constructor lays out the month pickers, the grid and three
 * buttons, then fills the list once. rebuild turns kind_'s rows into a model with a heading row,
 * the data rows and an empty footer row. upload reads the check boxes at positions offset by that
 * heading row and sends the entries through UploadMaterials. It then always rebuilds, which clears
 * the ticks. rows_ must stay in step with the model, which only rebuild sets.
 */
#include "returns/tax_table_declare_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/busy_cursor.h"
#include "ui/grid.h"

namespace quill {

namespace {

constexpr int kShownRows = 13;  // rows shown before the grid scrolls
constexpr int kCheckColumn = 0;

}  // namespace

// Delegates with returnDeclareList() as the kind. kind_ keeps a reference to that kind, so any
// kind passed must outlive the window.
TtaxTableDeclareForm::TtaxTableDeclareForm(const FormContext& context, Session& session,
                                           QWidget* parent, CommandSender send, Connectivity net)
    : TtaxTableDeclareForm(context, returnDeclareList(), session, parent, std::move(send),
                           std::move(net)) {}

TtaxTableDeclareForm::TtaxTableDeclareForm(const FormContext& context, const DeclareListKind& kind,
                                           Session& session, QWidget* parent, CommandSender send,
                                           Connectivity net)
    : WorkingForm(context, QString::fromUtf8(kind.caption), parent),
      kind_(kind),
      session_(session),
      send_(withBusyCursor(std::move(send))),
      net_(std::move(net)) {
  setObjectName(kind.objectName);
  setMinimumSize(kWidth, kHeight);
  QVBoxLayout* layout = contentColumn(QString::fromUtf8(kind.title), 10);
  QWidget* content = layout->parentWidget();

  auto* dates = new QHBoxLayout;
  month_ = MonthPickers::add(dates, content);
  auto* query = new QPushButton("查询", content);
  query->setObjectName("selectButton");
  query->hide();
  connect(query, &QPushButton::clicked, this, &TtaxTableDeclareForm::rebuild);
  dates->addStretch();
  layout->addLayout(dates);

  grid_ = new Grid(content);
  grid_->setObjectName("declareGrid");
  // The last three columns get zero width. Column 0 holds the check boxes.
  grid_->setListColumns({40, 286, 140, 159, 0, 0, 0}, -1, kCheckColumn);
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

  // The list is filled once during construction, under the same guard the button actions use.
  guarded(context.op, [&] { rebuild(); });
}

void TtaxTableDeclareForm::rebuild() {
  const Date today = context().clock.today();
  month_.show(today);
  // Rows come from kind_ for today's date and the session's user. rows_ keeps them for upload.
  rows_ = kind_.rows(today, session().UserID);
  QStringList heading;
  for (const char* h : kind_.headings) heading << QString::fromUtf8(h);
  // Model row 0 is the heading, so data row i sits at model row i + 1. For example, three
  // materials make a five-row table.
  QList<QStringList> table{heading};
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
  relayoutFrom(grid_);
}

void TtaxTableDeclareForm::testConnection() {
  guarded(context().op, [&] {
    // The cursor shows busy only for the duration of the connection test.
    BusyCursor busy;
    TestServerConnection(context().op, net_);
  });
}

void TtaxTableDeclareForm::upload() {
  guarded(context().op, [&] {
    std::vector<bool> ticked;
    for (size_t i = 0; i < rows_.size(); ++i)
      ticked.push_back(grid_->gridModel()->isChecked(static_cast<int>(i) + 1));
    InfoList entries = uploadEntries(rows_, ticked, kind_.dataClass);
    // When nothing is ticked, uploadEntries gives an empty list and nothing is sent.
    if (entries.empty()) {
      context().op.messageBox("请选择至少一张申报表！", kCaptionError, kIconWarning);
    } else {
      QApplication::processEvents();  // repaint before the window waits for the server
      Exchange ex{session_, context().op, context().clock};
      UploadMaterials(ex, entries, "declare", send_);
    }
  });
  // This runs as a separate guarded call after the upload step, including when nothing was ticked.
  // Because setRows rebuilds the model, the ticks are cleared after every upload attempt.
  guarded(context().op, [&] { rebuild(); });
}

}  // namespace quill
