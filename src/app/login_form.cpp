/*
 * Builds the borderless login window: two background pictures, the user-id and password fields,
 * and log-in and leave picture buttons, all placed at fixed pixel positions. Image4Click reads
 * both fields and lets the one LoginController decide. Because the controller lives as long as the
 * window, its attempt count adds up across presses. Each outcome is then routed to one of four
 * actions: the terminate signal, the new-account dialog, refocusing a field, or openMainWindow.
 * openMainWindow puts the session from openSession on the main form before opening it modally. The
 * mouse handlers let the window be dragged, since it has no title bar.
 */
#include "app/login_form.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

#include "app/add_user_form.h"
#include "app/main_form.h"
#include "ui/picture.h"

namespace quill {

namespace {
// With the window 610 wide, the right part spans 610 - 392 = 218 pixels.
constexpr int kRight = 392;  // the right part starts where the brand picture ends

QLabel* caption(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 20);
  l->setStyleSheet(QStringLiteral("color: #1f3550; background: transparent;"));
  return l;
}
}  // namespace

TmainLoginForm::TmainLoginForm(Operator& op, TmainForm& mainForm, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      op_(op),
      mainForm_(mainForm),
      controller_(op) {
  setObjectName("mainLoginForm");
  setWindowTitle(QStringLiteral("Quillmere"));
  setFixedSize(610, 415);

  auto* left = new Picture(this);
  left->setObjectName("Image1");
  left->setGeometry(0, 0, kRight, 415);
  left->load("images/login_left.jpg");

  auto* right = new Picture(this);
  right->setObjectName("Image2");
  right->setGeometry(kRight, 0, 610 - kRight, 415);
  right->load("images/login_right.jpg");

  // The fields keep a 24-pixel margin on each side of the right part: x = 392 + 24 = 416 and w =
  // 218 - 48 = 170. The leave button is therefore placed at 416 + 170 - 80 = 506.
  const int x = kRight + 24, w = 610 - kRight - 48;
  auto* hint = new QLabel(QStringLiteral("请您输入用户名/密码登入系统"), this);
  hint->setObjectName("Label1");
  hint->setGeometry(x - 8, 126, w + 16, 22);
  hint->setAlignment(Qt::AlignCenter);
  hint->setStyleSheet(QStringLiteral("color: #4a5d73; background: transparent;"));

  caption(this, QStringLiteral("用户名"), x, 160, w)->setObjectName("Label2");
  Edit1_ = new QLineEdit(this);
  Edit1_->setObjectName("Edit1");
  Edit1_->setGeometry(x, 182, w, 26);

  caption(this, QStringLiteral("密码"), x, 218, w)->setObjectName("Label3");
  Edit2_ = new QLineEdit(this);
  Edit2_->setObjectName("Edit2");
  Edit2_->setEchoMode(QLineEdit::Password);
  Edit2_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // masked with "*"
  Edit2_->setGeometry(x, 240, w, 26);

  auto* enter = new Picture(this, true);
  enter->setObjectName("Image4");
  enter->setGeometry(x, 290, 80, 32);
  enter->load("images/login_enter.jpg");
  auto* leave = new Picture(this, true);
  leave->setObjectName("Image5");
  leave->setGeometry(x + w - 80, 290, 80, 32);
  leave->load("images/login_exit.jpg");

  connect(enter, &Picture::clicked, this, &TmainLoginForm::Image4Click);
  connect(leave, &Picture::clicked, this, &TmainLoginForm::terminateRequested);
  // Enter in the user id moves to the password only while the password field can take focus.
  connect(Edit1_, &QLineEdit::returnPressed, this, [this] {
    if (Edit2_->isEnabled() && Edit2_->isVisible()) Edit2_->setFocus();
  });
  connect(Edit2_, &QLineEdit::returnPressed, this, &TmainLoginForm::Image4Click);

  // The window is centred in the primary screen's available area. With no primary screen, it stays
  // where the window system puts it.
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TmainLoginForm::Image4Click() {
  // Both texts are read before the press is handled, so the same userId reaches the new-account
  // dialog and the main window.
  const std::string userId = Edit1_->text().toStdString();
  const std::string password = Edit2_->text().toStdString();
  guarded(op_, [&] {
    LoginController::Result r = controller_.pressLogin(userId, password);
    // Both refusals about the user id select its text for retyping. A wrong password selects the
    // password instead.
    switch (r.outcome) {
      case LoginController::Outcome::Terminate:
        emit terminateRequested();
        break;
      case LoginController::Outcome::CreateAccount:
        offerNewAccount(userId);
        break;
      case LoginController::Outcome::CreateDeclined:
      case LoginController::Outcome::UserIdRefused:
        Edit1_->setFocus();
        Edit1_->selectAll();
        break;
      case LoginController::Outcome::WrongPassword:
        Edit2_->setFocus();
        Edit2_->selectAll();
        break;
      case LoginController::Outcome::LoggedIn:
        openMainWindow(userId, r.taxRegCode);
        break;
    }
  });
}

void TmainLoginForm::offerNewAccount(const std::string& userId) {
  // exec() blocks until the dialog closes. created() is true only when the account was made, and
  // in that case taxRegCode() is the user id itself.
  TAddUserForm dialog(op_, QString::fromStdString(userId), this);
  dialog.exec();
  if (dialog.created()) openMainWindow(userId, dialog.taxRegCode());
}

void TmainLoginForm::openMainWindow(const std::string& userId, const std::string& taxRegCode) {
  // setSession must come before openModal, so the main window already holds the user id, the
  // taxpayer code and the version when it opens.
  guarded(op_, [&] {
    mainForm_.setSession(openSession(userId, taxRegCode));
    mainForm_.openModal();
  });
}

// The window has no frame: it is moved by dragging it anywhere outside its fields.
void TmainLoginForm::mousePressEvent(QMouseEvent* event) {
  // Keeps the pointer's offset from the window's top-left corner. A press with any other button
  // stores a null offset, so the move handler ignores it.
  dragOffset_ = event->button() == Qt::LeftButton
                    ? event->globalPosition().toPoint() - frameGeometry().topLeft()
                    : QPoint();
}

// Moving to the global pointer position minus the stored offset keeps the grabbed point under the
// pointer.
void TmainLoginForm::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && !dragOffset_.isNull())
    move(event->globalPosition().toPoint() - dragOffset_);
}

}  // namespace quill
