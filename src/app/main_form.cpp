#include "app/main_form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSizeGrip>

#include "base/error.h"
#include "app/change_pwd_form.h"
#include "insurance/insurance_forms.h"
#include "persontax/detail_input_form.h"
#include "queries/filing_calendar_form.h"
#include "queries/search_forms.h"
#include "queries/taxpayer_info_forms.h"
#include "returns/tax_table_declare_form.h"
#include "returns/tax_table_input_form.h"
#include "server/sync_data_form.h"
#include "statements/finance_info_forms.h"
#include "store/data_transfer_forms.h"
#include "store/dictionaries.h"
#include "store/window_sizes.h"
#include "ui/picture.h"
#include "ui/working_form.h"

namespace quill {

namespace {
QLineEdit* hiddenField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->hide();
  return e;
}

// Section buttons from top to bottom, with their places in the left panel.
constexpr struct {
  int section;
  int top;
} kSectionSlots[] = {{1, 2}, {4, 51}, {3, 101}, {2, 151}, {5, 201}, {6, 251}};
// One-pixel lines in the gaps between them and below the last; menu1 and menu4 touch.
constexpr int kBevels[] = {100, 150, 200, 250, 300};

// Function buttons in the dock panel: three to a row.
constexpr int kTileWidth = 160, kTileHeight = 120, kTilesPerRow = 3;
constexpr int kTileLeft = 40, kTileGapX = 40, kTileTop = 38, kTileGapY = 37;

constexpr void (TmainForm::*kMenuClicks[])() = {
    &TmainForm::menu1Click, &TmainForm::menu2Click, &TmainForm::menu3Click,
    &TmainForm::menu4Click, &TmainForm::menu5Click, &TmainForm::menu6Click};
constexpr void (TmainForm::*kButtonClicks[])() = {
    &TmainForm::button1Click, &TmainForm::button2Click, &TmainForm::button3Click,
    &TmainForm::button4Click, &TmainForm::button5Click, &TmainForm::button6Click,
    &TmainForm::button7Click};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Loads a picture; false when the file cannot be read as one.
bool loadInto(Picture* picture, const std::string& path) { return picture->load(qs(path)); }

// Loads a picture or throws naming the file.
void loadOrThrow(Picture* picture, const std::string& path) {
  if (!loadInto(picture, path)) throw Error("无法读取图片文件 " + path);
}
}  // namespace

TmainForm::TmainForm(Operator& op, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), op_(op), clock_(clock) {
  setObjectName("mainForm");
  setWindowTitle(QStringLiteral("Quillmere"));
  // 800 x 600 at least; larger (or maximised) the dock panel grows with it.
  setMinimumSize(800, 600);
  resize(800, 600);
  // The ground by palette, so that docked forms, which fill their background,
  // inherit it.
  QPalette ground = palette();
  ground.setColor(QPalette::Window, QColor(0xf3, 0xf6, 0xfa));
  setPalette(ground);
  setAutoFillBackground(true);

  auto* banner = new Picture(this);
  banner->setObjectName("Image1");
  banner->setGeometry(0, 0, 800, 77);
  banner->load("images/banner.jpg");

  auto* minimise = new Picture(banner, true);
  minimise->setObjectName("Image2");
  minimise->setGeometry(3, 3, 18, 18);
  minimise->load("images/minimize.jpg");
  connect(minimise, &Picture::clicked, this, &TmainForm::Image2Click);

  auto* close = new Picture(banner, true);
  close->setObjectName("Image3");
  close->setGeometry(779, 3, 18, 18);
  close->load("images/close.jpg");
  connect(close, &Picture::clicked, this, &TmainForm::Image3Click);

  auto* panel2 = new QFrame(this);
  panel2->setObjectName("Panel2");
  panel2->setGeometry(0, 77, 152, 523);
  panel2->setStyleSheet(QStringLiteral("#Panel2 { background: #e4ebf3; border-right: 1px solid #c5d1de; }"));

  for (const auto& slot : kSectionSlots) {
    auto* menu = new Picture(panel2, true);
    menu->setObjectName(nav::section(slot.section).button);
    menu->setGeometry(1, slot.top, 149, 49);
    connect(menu, &Picture::clicked, this, kMenuClicks[slot.section - 1]);
    menus_[slot.section] = menu;
  }
  for (int y : kBevels) {
    auto* bevel = new QFrame(panel2);
    bevel->setGeometry(1, y, 149, 1);
    bevel->setStyleSheet(QStringLiteral("background: #b7c4d3;"));
  }

  auto* calendarButton = new QPushButton(QStringLiteral("申报日历"), panel2);
  calendarButton->setObjectName("calendarButton");
  calendarButton->setGeometry(8, 312, 136, 30);
  calendarButton->setCursor(Qt::PointingHandCursor);
  connect(calendarButton, &QPushButton::clicked, this, &TmainForm::showCalendar);

  LUserId_ = new QLabel(panel2);
  LUserId_->setObjectName("LUserId");
  LUserId_->setGeometry(8, 440, 140, 22);
  LSoftVersion_ = new QLabel(panel2);
  LSoftVersion_->setObjectName("LSoftVersion");
  LSoftVersion_->setGeometry(8, 466, 140, 22);

  UserID_ = hiddenField(panel2, "UserID");
  TaxRegCode_ = hiddenField(panel2, "TaxRegCode");
  Version_ = hiddenField(panel2, "Version");
  LatestVersionInfo_ = hiddenField(panel2, "LatestVersionInfo");

  showPanel_ = new QWidget(this);
  showPanel_->setObjectName("showPanel");
  showPanel_->setGeometry(156, 83, WorkingForm::kWidth, WorkingForm::kHeight);
  // The window has no frame of its own to drag: a grip in its corner resizes it.
  auto* grip = new QSizeGrip(this);
  grip->setObjectName("sizeGrip");
  grip->setGeometry(800 - 16, 600 - 16, 16, 16);
  for (int i = 1; i <= nav::kButtonCount; ++i) {
    auto* button = new Picture(showPanel_, true);
    button->setObjectName(qs(nav::buttonName(i)));
    const int row = (i - 1) / kTilesPerRow, column = (i - 1) % kTilesPerRow;
    button->setGeometry(kTileLeft + column * (kTileWidth + kTileGapX),
                        kTileTop + row * (kTileHeight + kTileGapY), kTileWidth, kTileHeight);
    connect(button, &Picture::clicked, this, kButtonClicks[i - 1]);
    buttons_[i] = button;
  }

  // The calendar lies over section 1's buttons until a section is chosen;
  // it is read when the dictionaries are (FormShow).
  calendar_ = new TFilingCalendarForm(FormContext{session_, op_, clock_}, showPanel_);
  calendar_->setGeometry(0, 0, WorkingForm::kWidth, WorkingForm::kHeight);
  calendar_->setModalRunner([this](QDialog* dialog) { runner_(dialog); });
  connect(calendar_, &TFilingCalendarForm::syncRequested, this, [this] {
    guarded(op_, [&] { dock(createWorkingForm(nav::Form::TSyncDataForm)); });
  });

  FormCreate();
}

// Section 1 comes up active. The pictures are loaded quietly here, as the
// banner's are: the window is made before anyone could be told.
void TmainForm::FormCreate() {
  ActiveSection_ = 1;
  for (int s = 1; s <= nav::kSectionCount; ++s) loadInto(menus_[s], nav::sectionPicture(s, false));
  loadInto(menus_[1], nav::sectionPicture(1, true));
  layOutButtons(false);
}

namespace {
// Shows a caption whole in its label's width: a long user id gets a smaller
// font rather than being cut off; the full text stays in the tooltip.
void setFittedText(QLabel* label, const QString& text) {
  QFont font = label->parentWidget()->font();
  label->setText(text);
  label->setToolTip(text);
  while (QFontMetrics(font).horizontalAdvance(text) > label->width() && font.pointSizeF() > 6)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  label->setFont(font);
}
}  // namespace

void TmainForm::setSession(const Session& session) {
  session_ = session;
  UserID_->setText(QString::fromStdString(session.UserID));
  TaxRegCode_->setText(QString::fromStdString(session.TaxRegCode));
  Version_->setText(QString::fromStdString(session.Version));
  LatestVersionInfo_->setText(QString::fromStdString(session.LatestVersionInfo));
  setFittedText(LUserId_, QStringLiteral("用户名：") + QString::fromStdString(session.UserID));
  setFittedText(LSoftVersion_, QStringLiteral("软件版本：") + QString::fromStdString(session.Version));
}

void TmainForm::openModal() {
  setWindowModality(Qt::ApplicationModal);
  // The size the operator left it at, within the screen.
  const auto sizes = readWindowSizes(kWindowSizesFile);
  const auto kept = sizes.find("TmainForm");
  if (QScreen* screen = QApplication::primaryScreen()) {
    if (kept != sizes.end())
      resize(QSize(kept->second.width, kept->second.height)
                 .boundedTo(screen->availableSize())
                 .expandedTo(minimumSize()));
    move(screen->availableGeometry().center() - rect().center());
  }
  if (kept != sizes.end() && kept->second.maximised) setWindowState(windowState() | Qt::WindowMaximized);
  show();
  raise();
  activateWindow();
  FormShow();
}

void TmainForm::FormShow() {
  // The window paints before the dictionaries are read.
  QCoreApplication::processEvents();
  guarded(op_, [&] {
    std::vector<std::string> errors;
    session_.dictionaries = loadDictionaries(session_.UserID, errors);
    for (const std::string& e : errors) op_.errorReport(e);
    apply(nav::dictionaryRestriction(session_.dictionaries.complete()));
  });
  calendar_->refresh();
}

void TmainForm::reloadDictionaries() { FormShow(); }

void TmainForm::showCalendar() {
  calendar_->show();
  calendar_->raise();
  calendar_->refresh();
}

void TmainForm::unlockAfterSync() {
  apply(nav::unlockAfterSync());
  FormShow();
}

void TmainForm::apply(const std::vector<nav::Enablement>& changes) {
  for (const nav::Enablement& c : changes)
    if (auto* w = findChild<QWidget*>(qs(c.widget))) w->setEnabled(c.enabled);
}

void TmainForm::SwitchSection(int newSection, int previousSection) {
  loadOrThrow(menus_[nav::section(previousSection).number], nav::sectionPicture(previousSection, false));
  loadOrThrow(menus_[nav::section(newSection).number], nav::sectionPicture(newSection, true));
}

// A section change leaves docked forms where they are: the buttons change
// beneath them.
void TmainForm::sectionPress(int section) {
  calendar_->hide();
  guarded(op_, [&] {
    SwitchSection(section, ActiveSection_);
    ActiveSection_ = section;
    layOutButtons(true);
    // Without all dictionaries section 1 keeps only its password and
    // synchronisation buttons, however often it is pressed.
    if (!session_.dictionaries.complete()) apply(nav::dictionaryRestriction(false));
  });
}

void TmainForm::layOutButtons(bool strict) {
  const int count = nav::section(ActiveSection_).buttons;
  for (int i = 1; i <= count; ++i) {
    buttons_[i]->setEnabled(true);
    const std::string picture = nav::buttonPicture(ActiveSection_, i);
    if (strict)
      loadOrThrow(buttons_[i], picture);
    else
      loadInto(buttons_[i], picture);
    buttons_[i]->show();
  }
  for (int i = count + 1; i <= nav::kButtonCount; ++i) {
    buttons_[i]->hide();
    buttons_[i]->setEnabled(false);
  }
}

void TmainForm::buttonPress(int button) {
  guarded(op_, [&] {
    const auto to = nav::destination(ActiveSection_, button);
    if (!to) return;
    switch (to->opening) {
      case nav::Opening::Modal:
        runDialog(to->form);
        break;
      case nav::Opening::Docked:
        if (WorkingForm* form = createWorkingForm(to->form)) dock(form);
        break;
    }
  });
}

namespace {
// A history search, opening what it finds through the window's modal runner.
template <class Search>
WorkingForm* makeSearch(const FormContext& context, QWidget* panel, const ModalRunner& runner) {
  auto* form = new Search(context, panel);
  form->setModalRunner(runner);
  return form;
}
}  // namespace

// Every function button's working form.
WorkingForm* TmainForm::createWorkingForm(nav::Form form) {
  const FormContext context{session_, op_, clock_};
  switch (form) {
    case nav::Form::TTaxTableInputForm: {
      auto* form = new TTaxTableInputForm(context, showPanel_);
      form->setModalRunner(runner_);
      return form;
    }
    case nav::Form::TDataOutputForm:
      return new TDataOutputForm(context, showPanel_);
    case nav::Form::TDataInputForm:
      return new TDataInputForm(context, showPanel_);
    case nav::Form::TSyncDataForm: {
      auto* form = new TSyncDataForm(context, session_, showPanel_);
      connect(form, &TSyncDataForm::synchronised, this, &TmainForm::unlockAfterSync);
      return form;
    }
    case nav::Form::TPersonalTaxDetailInputForm: {
      auto* form = new TPersonalTaxDetailInputForm(context, session_, showPanel_);
      form->setModalRunner(runner_);
      return form;
    }
    case nav::Form::TtaxTableDeclareForm:
      return new TtaxTableDeclareForm(context, session_, showPanel_);
    case nav::Form::TFinanceInfoInputForm: {
      auto* form = new TFinanceInfoInputForm(context, showPanel_);
      form->setModalRunner(runner_);
      return form;
    }
    case nav::Form::TFinanceInfoUploadForm:
      return new TFinanceInfoUploadForm(context, session_, showPanel_);
    case nav::Form::TInsuranceInputForm: {
      auto* form = new TInsuranceInputForm(context, showPanel_);
      form->setModalRunner(runner_);
      return form;
    }
    case nav::Form::TInsuranceDeclareForm:
      return new TInsuranceDeclareForm(context, session_, showPanel_);
    case nav::Form::TSearchDeclareInfoForm:
      return makeSearch<TSearchDeclareInfoForm>(context, showPanel_, runner_);
    case nav::Form::TSearchShbInfoForm:
      return makeSearch<TSearchShbInfoForm>(context, showPanel_, runner_);
    case nav::Form::TSearchCwForm:
      return makeSearch<TSearchCwForm>(context, showPanel_, runner_);
    case nav::Form::TSearchPersonalTaxForm:
      return makeSearch<TSearchPersonalTaxForm>(context, showPanel_, runner_);
    case nav::Form::TTaxpayerInfoForm:
      return new TTaxpayerInfoForm(context, showPanel_);
    case nav::Form::TSearchAuthInfoForm:
      return new TSearchAuthInfoForm(context, showPanel_);
    case nav::Form::TBankInfoForm:
      return new TBankInfoForm(context, showPanel_);
    case nav::Form::TChangePwdForm:  // a modal dialog, see runDialog
      return nullptr;
  }
  return nullptr;
}

void TmainForm::runDialog(nav::Form form) {
  switch (form) {
    case nav::Form::TChangePwdForm: {
      Exchange exchange{session_, op_, clock_};
      TChangePwdForm dialog(exchange, this);
      runner_(&dialog);
      break;
    }
    default:
      break;
  }
}

// Each press docks a new instance on top; a closed form frees itself and
// reveals what lies beneath.
void TmainForm::dock(WorkingForm* form) {
  // What a working form saved, uploaded, synchronised or imported shows in
  // the calendar when the form has closed.
  connect(form, &QObject::destroyed, calendar_, &TFilingCalendarForm::refresh);
  form->setAutoFillBackground(true);
  form->setGeometry(showPanel_->rect());
  form->show();
  form->raise();
}

void TmainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width(), h = height();
  if (auto* banner = findChild<QWidget*>("Image1", Qt::FindDirectChildrenOnly))
    banner->setGeometry(0, 0, w, 77);
  if (auto* close = findChild<QWidget*>("Image3")) close->move(w - 21, 3);
  if (auto* panel = findChild<QWidget*>("Panel2", Qt::FindDirectChildrenOnly))
    panel->setGeometry(0, 77, 152, h - 77);
  if (auto* grip = findChild<QWidget*>("sizeGrip", Qt::FindDirectChildrenOnly)) {
    grip->move(w - grip->width(), h - grip->height());
    grip->raise();
  }
  showPanel_->setGeometry(156, 83, w - 160, h - 90);
  // The calendar and every docked form fill the panel.
  for (QWidget* docked : showPanel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (qobject_cast<WorkingForm*>(docked) || docked == calendar_) docked->setGeometry(showPanel_->rect());
}

void TmainForm::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < 77)
    isMaximized() ? showNormal() : showMaximized();
}

void TmainForm::Image2Click() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) w->showMinimized();
}

void TmainForm::Image3Click() {
  // Its size is kept for the next start when the operator changed it.
  const bool maximised = isMaximized();
  const QSize size = maximised ? normalGeometry().size() : this->size();
  try {
    if (maximised || size != minimumSize() || readWindowSizes(kWindowSizesFile).count("TmainForm"))
      storeWindowSize(kWindowSizesFile, "TmainForm", {size.width(), size.height(), maximised});
  } catch (const std::exception&) {
    // A folder that cannot be written only costs the remembered size.
  }
  emit terminateRequested();
}

// The main window is left only through its close picture, which ends the program.
void TmainForm::closeEvent(QCloseEvent* event) { event->ignore(); }

// The window has no frame: it is moved by dragging its banner.
void TmainForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < 77)
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  else
    dragOffset_ = QPoint();
}

void TmainForm::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && !dragOffset_.isNull())
    move(event->globalPosition().toPoint() - dragOffset_);
}

}  // namespace quill
