/*
 * Shows one month's filing obligations in a table and opens the material behind a row.
 * FilingCalendarModel holds the Obligation rows and turns each into six columns, plus colours,
 * bold text, tooltips and an int urgency role. TFilingCalendarForm owns the model and the month
 * state (month_, followToday_). refresh() recomputes the rows from the session's dictionaries and
 * index for month_, or shows the no-dictionaries panel instead. openRow() runs the stored or new
 * form through runner_ and then refreshes, so a row's state follows what the form saved.
 */
#include "queries/filing_calendar_form.h"

#include <QBrush>
#include <QDateEdit>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/error.h"
#include "store/materials.h"
#include "ui/qt_dates.h"
#include "ui/stored_form.h"

namespace quill {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A width of 0 makes the column stretch; any other value fixes it at that many pixels.
struct ColumnInfo {
  const char* heading;
  int width;  // 0: takes what is left
};
// Entries follow the order of FilingCalendarModel::Column, so a column enum value indexes its
// heading and width directly.
constexpr ColumnInfo kColumnInfo[FilingCalendarModel::kColumns] = {
    {"申报资料", 0},    {"所属期", 88}, {"申报期限", 82},
    {"缴款期限", 82},   {"状态", 96},   {"剩余天数", 70},
};

// A missing deadline shows as a dash rather than an empty cell, e.g. for statements and for tax
// types whose levy terms do not reach the month.
QString dateText(const std::optional<Date>& d) { return d ? qs(isoText(*d)) : QStringLiteral("—"); }

// Overdue rows get both a background and a text colour; due-soon rows get only a background; rows
// without a form or already filed get the quiet text colour.
const QColor kOverdueGround(0xfd, 0xe2, 0xe2);
const QColor kOverdueText(0xa8, 0x14, 0x14);
const QColor kDueSoonGround(0xff, 0xf1, 0xc7);
const QColor kQuietText(0x7a, 0x86, 0x94);

}  // namespace

FilingCalendarModel::FilingCalendarModel(QObject* parent) : QAbstractTableModel(parent) {}

// The whole list is replaced at once, so a model reset is used rather than row inserts; views lose
// their selection, which openRow restores afterwards.
void FilingCalendarModel::setRows(std::vector<Obligation> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// A flat table: only the invalid root index has rows or columns.
int FilingCalendarModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FilingCalendarModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant FilingCalendarModel::headerData(int section, Qt::Orientation orientation,
                                         int role) const {
  // Only horizontal headings exist; the vertical header is hidden by the form.
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kColumnInfo[section].heading);
  return {};
}

QVariant FilingCalendarModel::data(const QModelIndex& index, int role) const {
  // Guards against an index left over from before a reset that shrank the rows.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Obligation& o = rows_[static_cast<size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case kKind: return qs(o.name);
        case kPeriod: return qs(periodText(o));
        case kFiling: return dateText(o.filingDeadline);
        case kPayment: return dateText(o.paymentDeadline);
        case kState: return qs(o.state);
        case kDaysLeft: return qs(daysLeftText(o));
        default: return {};
      }
    // Only the kind name is left-aligned; dates, states and day counts are centred.
    case Qt::TextAlignmentRole:
      return column == kKind ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::BackgroundRole:
      if (o.urgency == Urgency::Overdue) return QBrush(kOverdueGround);
      if (o.urgency == Urgency::DueSoon) return QBrush(kDueSoonGround);
      return {};
    // Overdue takes precedence, so an overdue row keeps its warning colour even if it also has no
    // form or is filed.
    case Qt::ForegroundRole:
      if (o.urgency == Urgency::Overdue) return QBrush(kOverdueText);
      if (!o.hasForm() || o.filed()) return QBrush(kQuietText);
      return {};
    // Bold marks only the state and days-left cells of urgent rows, not the whole row.
    case Qt::FontRole:
      if (o.urgency != Urgency::None && (column == kState || column == kDaysLeft)) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    // Reasons are appended to the name, so a row can carry more than one suffix.
    case Qt::ToolTipRole: {
      QString tip = qs(o.name);
      if (o.urgency == Urgency::Overdue) tip += QStringLiteral("：已过申报期限，尚未上传");
      if (o.urgency == Urgency::DueSoon)
        tip += QStringLiteral("：%1天内到期").arg(kDueSoonDays);
      if (!o.hasForm()) tip += QStringLiteral("：本客户端没有该税种的申报表");
      return tip;
    }
    case UrgencyRole:
      return static_cast<int>(o.urgency);
    default:
      return {};
  }
}

TFilingCalendarForm::TFilingCalendarForm(const FormContext& context, QWidget* parent)
    : QWidget(parent), context_(context), model_(new FilingCalendarModel(this)) {
  setObjectName("FilingCalendarForm");
  setAutoFillBackground(true);
  // The form starts on the first day of today's month and, with followToday_ initially true, keeps
  // following today.
  month_ = firstDayOfMonth(context.clock.today());

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 8);
  outer->setSpacing(6);

  auto* top = new QHBoxLayout;
  top->addWidget(WorkingForm::titleLabel(this, QStringLiteral("申报日历")));
  top->addStretch();
  content_ = new QWidget(this);
  auto* monthRow = new QHBoxLayout;
  monthRow->setContentsMargins(0, 0, 0, 0);
  auto* monthLabel = new QLabel(QStringLiteral("月份："), this);
  picker_ = new QDateEdit(this);
  picker_->setObjectName("MonthPicker");
  picker_->setDisplayFormat(QStringLiteral("yyyy年MM月"));
  picker_->setCalendarPopup(true);
  monthLabel->setBuddy(picker_);
  auto* previous = new QPushButton(QStringLiteral("上月"), this);
  previous->setObjectName("previousMonthButton");
  auto* next = new QPushButton(QStringLiteral("下月"), this);
  next->setObjectName("nextMonthButton");
  auto* current = new QPushButton(QStringLiteral("本月"), this);
  current->setObjectName("thisMonthButton");
  // With auto-default off, none of these buttons becomes the default that Enter would press.
  for (QPushButton* b : {previous, next, current}) {
    b->setAutoDefault(false);
    b->setFixedWidth(48);
  }
  // This order is also the layout order; refresh enables or disables all of these together.
  monthControls_ = {monthLabel, picker_, previous, current, next};
  for (QWidget* w : monthControls_) top->addWidget(w);
  outer->addLayout(top);

  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  summary_ = new QLabel(content_);
  summary_->setObjectName("summaryLabel");
  summary_->setWordWrap(true);
  column->addWidget(summary_);

  table_ = new QTableView(content_);
  table_->setObjectName("calendarGrid");
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(true);
  // Tab leaves the table instead of moving between cells.
  table_->setTabKeyNavigation(false);
  table_->verticalHeader()->hide();
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QHeaderView* header = table_->horizontalHeader();
  header->setHighlightSections(false);
  for (int c = 0; c < FilingCalendarModel::kColumns; ++c) {
    if (kColumnInfo[c].width) {
      header->setSectionResizeMode(c, QHeaderView::Fixed);
      header->resizeSection(c, kColumnInfo[c].width);
    } else {
      header->setSectionResizeMode(c, QHeaderView::Stretch);
    }
  }
  // The filter catches Return and Enter before the table handles them, so they open the current
  // row.
  table_->installEventFilter(this);
  connect(table_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { openRow(index.row()); });
  column->addWidget(table_, 1);

  auto* hint = new QLabel(QStringLiteral("双击或按回车键打开该期的资料，尚未录入的新建一份。"
                                         "红色为已逾期，黄色为%1天内到期。")
                              .arg(kDueSoonDays),
                          content_);
  hint->setObjectName("hintLabel");
  hint->setWordWrap(true);
  column->addWidget(hint);
  outer->addWidget(content_, 1);

  // A first start: nothing can be listed before the dictionaries are there.
  noDictionaries_ = new QWidget(this);
  noDictionaries_->setObjectName("noDictionariesPanel");
  auto* note = new QVBoxLayout(noDictionaries_);
  note->addStretch();
  auto* text = new QLabel(QStringLiteral("尚未取得代码字典，无法列出应申报的资料。\n"
                                         "请先在“系统维护”中进行“数据同步”，同步字典表信息。"),
                          noDictionaries_);
  text->setObjectName("noDictionariesLabel");
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  note->addWidget(text);
  auto* sync = new QPushButton(QStringLiteral("数据同步"), noDictionaries_);
  sync->setObjectName("syncButton");
  note->addWidget(sync, 0, Qt::AlignHCenter);
  note->addStretch(2);
  // Hidden until refresh() decides whether the dictionaries are complete.
  noDictionaries_->hide();
  outer->addWidget(noDictionaries_, 1);

  connect(sync, &QPushButton::clicked, this, &TFilingCalendarForm::syncRequested);
  // A user pick stops following today; programmatic date changes are blocked in showPicker and
  // never reach here.
  connect(picker_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    followToday_ = false;
    month_ = firstDayOfMonth(fromQDate(date));
    refresh();
  });
  // January wraps to December of the year before, e.g. 2026-01 becomes 2025-12-01.
  connect(previous, &QPushButton::clicked, this, [this] {
    showMonth(month_.month == 1 ? Date{month_.year - 1, 12, 1} : Date{month_.year, month_.month - 1, 1});
  });
  connect(next, &QPushButton::clicked, this, [this] {
    showMonth(month_.month == 12 ? Date{month_.year + 1, 1, 1} : Date{month_.year, month_.month + 1, 1});
  });
  // Returns to following today; refresh() sets month_ from the clock.
  connect(current, &QPushButton::clicked, this, [this] {
    followToday_ = true;
    refresh();
  });
  // Only the picker is set here; the table stays empty until the first refresh().
  showPicker();
}

void TFilingCalendarForm::showPicker() {
  // Blocking the signal keeps this setDate from clearing followToday_ and starting another
  // refresh.
  const QSignalBlocker quiet(picker_);
  picker_->setDate(toQDate(month_));
  picker_->setCurrentSection(QDateTimeEdit::MonthSection);
}

void TFilingCalendarForm::showMonth(const Date& day) {
  followToday_ = false;
  month_ = firstDayOfMonth(day);
  refresh();
}

void TFilingCalendarForm::refresh() {
  const Session& session = context_.session;
  const Date today = context_.clock.today();
  // While following today, a refresh after the clock passes into a new month shows that month.
  if (followToday_) month_ = firstDayOfMonth(today);
  showPicker();
  // Without complete dictionaries the month controls are disabled and the table is cleared, since
  // no obligations can be computed.
  const bool ready = session.dictionaries.complete();
  noDictionaries_->setVisible(!ready);
  content_->setVisible(ready);
  std::vector<Obligation> rows;
  if (ready) {
    try {
      rows = monthObligations(session.dictionaries, session.UserID, month_, today);
      // Clears the error colour left by an earlier failed read.
      summary_->setStyleSheet(QString());
      summary_->setText(qs(summaryText(month_, summarize(rows))));
    } catch (const std::exception& e) {
      // The obligations cannot be told without the index; say why in place.
      rows.clear();
      summary_->setStyleSheet(QStringLiteral("color: #a81414;"));
      summary_->setText(QStringLiteral("无法列出应申报的资料：") + QString::fromUtf8(e.what()));
    }
  }
  for (QWidget* w : monthControls_) w->setEnabled(ready);
  // Runs even when not ready or after a failure, so rows from an earlier month never stay visible.
  model_->setRows(std::move(rows));
  // Word wrap lets long kind names take several lines, and rows grow to fit them.
  table_->resizeRowsToContents();
}

// Enter is consumed even without a current row, so the table never acts on it itself.
bool TFilingCalendarForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (table_->currentIndex().isValid()) openRow(table_->currentIndex().row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFilingCalendarForm::openRow(int row) {
  if (row < 0 || row >= static_cast<int>(model_->rows().size())) return;
  const Obligation o = model_->rows()[static_cast<size_t>(row)];  // a refresh replaces the rows
  Operator& op = context_.op;
  // A tax type with no return kind cannot be opened; the user is told to file with the tax
  // authority instead.
  if (!o.hasForm()) {
    op.messageBox("“" + o.name + "”在本客户端没有对应的申报表，请向主管税务机关申报。",
                  kCaptionSystem, kIconWarning);
    return;
  }
  guarded(op, [&] {
    if (o.material)
      openStored(o);
    else
      openNew(o);
  });
  // After refresh the rows may have re-sorted, so the same row number is reselected only if it
  // still exists; it may now hold a different obligation.
  refresh();
  if (row < model_->rowCount()) table_->selectRow(row);
}

// Entered and not yet uploaded, it opens for editing as its input list
// reopens it; once uploaded, only to be read, as the lists and searches
// show what the server holds.
void TFilingCalendarForm::openStored(const Obligation& o) {
  const RSimpleInfo& e = *o.material;
  // The index entry's data class is preferred; the obligation's is used when the entry has none.
  const std::string& dataClass = e.DataClassCode.empty() ? o.dataClass : e.DataClassCode;
  auto content = readMaterial(e.FileName, context_.session.UserID, dataClass, o.typeCode);
  // A missing file throws an Error naming it.
  if (!content) throw Error("无法读取资料文件 " + e.FileName);
  StoredForm* stored = createStoredFormOrSay(o.typeCode, context_, this);
  // A null form means nothing can be opened.
  if (!stored) return;
  // QPointer turns null if the dialog is destroyed while running, so close() is called only on a
  // dialog that still exists.
  QPointer<QDialog> form = stored->dialog();
  const bool editing = o.entered();
  // Only an entered material gets its id; an uploaded one is opened by file name alone and in view
  // mode.
  if (editing) stored->setMaterialId(e.MaterialId);
  stored->setFileName(e.FileName);
  stored->initContent(*content);
  if (!editing) {
    stored->setViewMode();
    // In view mode the cancel button is relabelled "返回", since there is nothing to cancel.
    for (QPushButton* b : form->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("取消")) b->setText(QStringLiteral("返回"));
  }
  runner_(form);
  if (form) form->close();
}

// A new material of the row's kind for the row's period.
void TFilingCalendarForm::openNew(const Obligation& o) {
  StoredForm* stored = createStoredFormOrSay(o.typeCode, context_, this);
  if (!stored) return;
  QPointer<QDialog> form = stored->dialog();
  try {
    // Dereferences the period; by Obligation's rule only rows without a kind lack one, and openRow
    // returns before reaching here for those.
    stored->startNewFor(*o.period);
  } catch (const std::exception& refusal) {
    // On refusal the dialog is deleted unshown and the reason is reported; runner_ is never
    // called.
    delete form.data();
    context_.op.messageBox(refusal.what(), kCaptionError, kIconWarning);
    return;
  }
  runner_(form);
  if (form) form->close();
}

}  // namespace quill
