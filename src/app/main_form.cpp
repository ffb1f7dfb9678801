#include "app/main_form.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScreen>

#include "ui/picture.h"

namespace quill {

namespace {
QLineEdit* hiddenField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->hide();
  return e;
}
}  // namespace

TmainForm::TmainForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("mainForm");
  setWindowTitle(QStringLiteral("Quillmere"));
  setFixedSize(800, 600);
  setStyleSheet(QStringLiteral("TmainForm { background: #f3f6fa; }"));

  auto* banner = new Picture(this);
  banner->setObjectName("Image1");
  banner->setGeometry(0, 0, 800, 77);
  banner->load("images/banner.jpg");

  auto* minimise = new Picture(banner, true);
  minimise->setObjectName("Image2");
  minimise->setGeometry(3, 3, 18, 18);
  minimise->load("images/minimize.jpg");
  connect(minimise, &Picture::clicked, this, [this] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->showMinimized();
  });

  auto* close = new Picture(banner, true);
  close->setObjectName("Image3");
  close->setGeometry(779, 3, 18, 18);
  close->load("images/close.jpg");
  connect(close, &Picture::clicked, this, &TmainForm::terminateRequested);

  auto* panel2 = new QFrame(this);
  panel2->setObjectName("Panel2");
  panel2->setGeometry(0, 77, 152, 523);
  panel2->setStyleSheet(QStringLiteral("#Panel2 { background: #e4ebf3; border-right: 1px solid #c5d1de; }"));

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
  showPanel_->setGeometry(156, 83, 640, 510);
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
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  activateWindow();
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
