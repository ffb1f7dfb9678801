/*
 * One dialog serves any of the three statements and is built entirely from a StatementDefinition:
 * header fields, a period, an editable grid over GridData held in Parts, signatories, a fill-in
 * date and save, clear and cancel buttons. A form is filled either by initContent from stored
 * content, or by startNew or startNewFor, which compute the fields and then call startFrom with a
 * period. startFrom may seed the sheet from an earlier material or replace it with a year-to-date
 * sheet owned by the form. The status lives in a hidden line edit: it starts at "0", is advanced
 * by statusAfterSave on save and goes back to "0" on clear.
 */
#include "statements/statement_form.h"

#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include "print/print_form.h"
#include "statements/statements.h"
#include "store/guid.h"
#include "store/earlier_materials.h"
#include "ui/edit_grid.h"
#include "ui/qt_dates.h"

namespace quill {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* hiddenField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->hide();
  return e;
}
}  // namespace

struct StatementForm::Parts {
  // The grid data is first shaped by the definition's grid; startFrom may replace it with one
  // shaped by ownSheet.
  explicit Parts(const GridDefinition& def) : data(def) {}
  // A new income statement's sheet, following its year-to-date figures;
  // declared before the data that points to it.
  std::unique_ptr<GridDefinition> ownSheet;
  GridData data;
  EditGrid* grid = nullptr;
  QScrollArea* scroll = nullptr;
  std::vector<QLineEdit*> header;
  std::vector<QLineEdit*> signatories;
  QLineEdit* period = nullptr;
  // This is the default from today set in the constructor; showFields replaces it, and fields()
  // hands it to the save.
  Period storedPeriod;  // the period the statement is saved with
  QDateEdit* fillIn = nullptr;
  QLineEdit* status = nullptr;
  QPushButton* save = nullptr;
  QPushButton* clear = nullptr;
  QPushButton* cancel = nullptr;
  QLabel* statusBar = nullptr;
};

StatementForm::StatementForm(const FormContext& context, const StatementDefinition& def,
                             QWidget* parent)
    : StoredDialog(context.op, parent),
      context_(context),
      def_(def),
      parts_(std::make_unique<Parts>(def.grid)) {
  Parts& p = *parts_;
  // The period of today is in place before any fields are shown, so fields() returns a period even
  // on a form never filled.
  p.storedPeriod = def.period(context.clock.today());
  setObjectName(qs(def.typeCode) + "Form");
  setWindowTitle(qs(def.caption));
  setFixedSize(kWidth, kHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->setSpacing(6);
  auto* title = new QLabel(qs(def.title), this);
  title->setObjectName("TitleLabel");
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 3);
  title->setFont(bold);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);

  // Header fields and the period, read-only; the unit on the right.
  auto* header = new QGridLayout;
  int column = 0;
  for (size_t i = 0; i < def.headerFields.size(); ++i) {
    header->addWidget(new QLabel(qs(def.headerFields[i].label), this), 0, column++);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("HeaderEdit%1").arg(i + 1));
    edit->setReadOnly(true);
    header->addWidget(edit, 0, column++);
    p.header.push_back(edit);
  }
  auto* periodRow = new QHBoxLayout;
  periodRow->addWidget(new QLabel(qs(def.periodLabel), this));
  p.period = new QLineEdit(this);
  p.period->setObjectName("PeriodEdit");
  p.period->setReadOnly(true);
  p.period->setFixedWidth(110);
  periodRow->addWidget(p.period);
  periodRow->addStretch();
  auto* unit = new QLabel(qs(def.unitText), this);
  unit->setObjectName("UnitLabel");
  periodRow->addWidget(unit);
  layout->addLayout(header);
  layout->addLayout(periodRow);

  const RecalcContext recalc{context.session.dictionaries, def.typeCode, &context.clock};
  // The grid is built on p.data by reference. Replacing p.data later needs a reload() before the
  // grid shows it.
  p.grid = new EditGrid(p.data, recalc);
  p.grid->setObjectName("statementGrid");
  int columnsWidth = 0;
  for (const ColumnDefinition& c : def.grid.columns) columnsWidth += c.width;
  // The sum of the column widths plus 4 px shows every column whole; the horizontal scroll bar is
  // switched off below.
  p.grid->setFixedWidth(columnsWidth + 4);  // every column whole, no horizontal scrolling
  p.scroll = new QScrollArea(this);
  p.scroll->setObjectName("statementScroll");
  p.scroll->setWidget(p.grid);
  p.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  p.scroll->setAlignment(Qt::AlignHCenter);
  layout->addWidget(p.scroll, 1);

  // Signatories (free text) and the fill-in date (shown only).
  auto* sign = new QHBoxLayout;
  for (size_t i = 0; i < def.signatories.size(); ++i) {
    sign->addWidget(new QLabel(qs(def.signatories[i].label), this));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("SignEdit%1").arg(i + 1));
    sign->addWidget(edit);
    p.signatories.push_back(edit);
  }
  sign->addWidget(new QLabel("填报日期：", this));
  p.fillIn = new QDateEdit(this);
  p.fillIn->setObjectName("DateTimePicker1");
  p.fillIn->setDisplayFormat("yyyy-MM-dd");
  // The fill-in date is shown only; its value comes from showFields.
  p.fillIn->setEnabled(false);
  sign->addWidget(p.fillIn);
  layout->addLayout(sign);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  p.save = new QPushButton("确定", this);
  p.save->setObjectName("saveButton");
  p.clear = new QPushButton("清空", this);
  p.clear->setObjectName("clearButton");
  p.cancel = new QPushButton("取消", this);
  p.cancel->setObjectName("cancelButton");
  for (QPushButton* b : {p.save, p.clear, p.cancel}) {
    // With autoDefault off, Enter in a field does not press save or clear.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  p.statusBar = makeStatusBar();
  layout->addWidget(p.statusBar);
  p.status = hiddenField(this, "STATUS");
  // "0" is the state of a statement that was never saved; startNew, startNewFor and clear set it
  // again.
  p.status->setText("0");

  // Save and clear run inside guarded; cancel rejects the dialog directly without it.
  connect(p.save, &QPushButton::clicked, this, [this] { guarded(context_.op, [&] { save(); }); });
  connect(p.clear, &QPushButton::clicked, this, [this] { guarded(context_.op, [&] { clear(); }); });
  connect(p.cancel, &QPushButton::clicked, this, &QDialog::reject);
  addPrintAction(*this, def.typeCode, context);
}

// The grids read the data this form holds, which goes before the base
// dialog hides and frees them: they are hidden (an open editor ending into
// its cell) while the data is still there.
StatementForm::~StatementForm() { hide(); }

void StatementForm::setStatus(const std::string& status) { parts_->status->setText(qs(status)); }
std::string StatementForm::status() const { return parts_->status->text().toStdString(); }
EditGrid* StatementForm::grid() const { return parts_->grid; }
QScrollArea* StatementForm::scrollArea() const { return parts_->scroll; }
QString StatementForm::statusText() const { return parts_->statusBar->text(); }

void StatementForm::showFields(const StatementFields& f) {
  Parts& p = *parts_;
  // Copies up to the shorter of the widgets and the values, so extra widgets keep their text.
  for (size_t i = 0; i < p.header.size() && i < f.header.size(); ++i) p.header[i]->setText(qs(f.header[i]));
  for (size_t i = 0; i < p.signatories.size() && i < f.signatories.size(); ++i)
    p.signatories[i]->setText(qs(f.signatories[i]));
  p.period->setText(qs(f.periodText));
  p.storedPeriod = f.period;
  // A year of 0 or less leaves the picker's current date unchanged.
  if (f.fillInDate.year > 0) p.fillIn->setDate(toQDate(f.fillInDate));
}

StatementFields StatementForm::fields() const {
  const Parts& p = *parts_;
  StatementFields f;
  for (QLineEdit* e : p.header) f.header.push_back(e->text().toStdString());
  for (QLineEdit* e : p.signatories) f.signatories.push_back(e->text().toStdString());
  f.period = p.storedPeriod;
  f.periodText = p.period->text().toStdString();
  f.fillInDate = fromQDate(p.fillIn->date());
  return f;
}

void StatementForm::startNew() {
  setStatus("0");
  // The material id is not touched here; the caller sets it before calling.
  showFields(newStatementFields(def_, context_.session, context_.clock.today()));
  startFrom(def_.period(context_.clock.today()));
}

void StatementForm::startFrom(const Period& period) {
  Parts& p = *parts_;
  guarded(context_.op, [&] {
    const StatementStart start = statementStart(def_, context_.session.UserID, period);
    std::optional<MaterialContent> source;
    // Without an earlier material, only the year-to-date branch can change the sheet.
    if (start.source) {
      try {
        source = readEarlierMaterial(*start.source);
        // A source that does not restore is refused here, before the sheet changes.
        if (!start.yearToDate) {
          // The figures are filled into a separate GridData and moved into p.data only if the
          // whole fill succeeds, so a failing source leaves the sheet as it was.
          GridData filled(def_.grid);
          fillYearBegin(def_, start, *source, filled);
          p.data = std::move(filled);
        }
      } catch (const std::exception& e) {
        // The message carries the source and the exception text, and the return skips the reload
        // and the note.
        context_.op.messageBox(statementStartFailed(def_, *start.source, e.what()), kCaptionError,
                               kIconWarning);
        return;
      }
    }
    if (start.yearToDate) {
      // The year-to-date object receives the earlier material, or null when there is none.
      auto ytd = std::make_shared<YearToDate>(def_, source ? &*source : nullptr);
      // The sheet definition is replaced before the new data is built on it, because GridData
      // refers to the definition it was given.
      p.ownSheet = std::make_unique<GridDefinition>(yearToDateSheet(def_, ytd));
      p.data = GridData(*p.ownSheet);
      ytd->start(p.data);
    }
    // Needed after any change to p.data, since the grid reads the data by reference.
    p.grid->reload();
    p.statusBar->setText(qs(start.note));
  });
}

void StatementForm::startNewFor(const Period& period) {
  // A fresh id and an empty file name make the next save a new statement rather than an overwrite
  // of the current one.
  setMaterialId(newMaterialId());
  setFileName("");
  setStatus("0");
  showFields(newStatementFields(def_, context_.session, context_.clock.today(), period));
  startFrom(period);
}

void StatementForm::initContent(const MaterialContent& content) {
  // The current fields are the base that restoreStatement overwrites, so fields it does not
  // restore keep what the form already shows.
  StatementFields f = fields();
  restoreStatement(def_, content, f, parts_->data);
  showFields(f);
  parts_->grid->reload();
}

void StatementForm::setViewMode() {
  Parts& p = *parts_;
  p.save->hide();
  p.clear->hide();
  // Signatories become read-only too, but the header and period fields already are.
  p.grid->setReadOnly(true);
  for (QLineEdit* e : p.signatories) e->setReadOnly(true);
  p.cancel->setText("返回");
}

// A failed write keeps the form open with its entries, so nothing typed is lost.
void StatementForm::save() {
  Parts& p = *parts_;
  // An open cell editor holds focus inside the view; moving the focus to the view ends the editor
  // and writes its value into the data before the check.
  if (QWidget* editor = p.grid->view()->focusWidget(); editor && editor != p.grid->view())
    p.grid->view()->setFocus();  // commits an edit still open
  // A fault text stops the save before anything is written.
  if (const auto fault = checkStatement(def_, p.data)) {
    context_.op.messageBox(*fault, kCaptionError, kIconWarning);
    return;
  }
  std::string name;
  try {
    // saveStatement returns the file name the statement was written under, which is then kept for
    // a later delete.
    name = saveStatement(def_, p.data, fields(), materialId(), status(), context_.session,
                         context_.clock.today());
  } catch (const std::exception&) {
    context_.op.messageBox("未知原因保存失败！", kCaptionError, kIconWarning);
    return;
  }
  setFileName(name);
  // The next status is derived from the current one, so saving again after an upload moves it on
  // from the uploaded state.
  setStatus(statusAfterSave(status()).code);
  markUnchanged();
  context_.op.messageBox("保存成功！", kCaptionSuccess, kIconWarning);
  // Accepting ends the modal run started by the input list, which then rebuilds its rows.
  accept();
}

void StatementForm::clear() {
  Operator& op = context_.op;
  if (!op.ask("确定删除此申报表？", kCaptionSystem)) return;
  try {
    // If the delete fails, the message is shown and the data and status stay as they were.
    deleteStatement(def_, materialId(), fileName(), context_.session.UserID);
  } catch (const std::exception&) {
    op.messageBox("未知原因出错！", kCaptionError, kIconWarning);
    return;
  }
  clearStatement(def_, parts_->data);
  parts_->grid->reload();
  // The year-begin figures it named are gone; a running year-to-date still holds.
  if (!parts_->ownSheet) parts_->statusBar->clear();
  // After a successful delete the form is back to a never-saved state: status "0", no file name.
  setStatus("0");
  setFileName("");
  markUnchanged();
  op.messageBox("删除成功！", kCaptionSuccess, kIconWarning);
}

// The definition is looked up by type code and dereferenced without a check.
TCW001Form::TCW001Form(const FormContext& context, QWidget* parent)
    : StatementForm(context, *statementDefinition("CW001"), parent) {}
TCW002Form::TCW002Form(const FormContext& context, QWidget* parent)
    : StatementForm(context, *statementDefinition("CW002"), parent) {}
TCW003Form::TCW003Form(const FormContext& context, QWidget* parent)
    : StatementForm(context, *statementDefinition("CW003"), parent) {}

}  // namespace quill
