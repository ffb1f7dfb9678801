/*
 * Builds the password-change dialog from six masked fields. Three are for the client's local
 * password and three for the communication password, with a sunken line between the two groups.
 * Button1Click passes all six texts, the Exchange and the command sender to confirmPasswordChange.
 * The outcome it returns decides whether the local fields are cleared and whether the dialog
 * closes. The sender is wrapped by withBusyCursor once, at construction, and that wrapped sender
 * is the one every confirmation uses.
 */
#include "app/change_pwd_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/password_change.h"
#include "ui/busy_cursor.h"

namespace quill {

TChangePwdForm::TChangePwdForm(Exchange& exchange, QWidget* parent, CommandSender send)
    : QDialog(parent), ex_(exchange), send_(withBusyCursor(std::move(send))) {
  setObjectName("ChangePwdForm");
  setWindowTitle(QStringLiteral("修改密码"));
  setFixedSize(394, 375);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(12);
  int row = 0;
  // The lambda captures row by reference and increments it on each call, so the order of calls
  // fixes the grid rows. The local fields take rows 0 to 2, the separator takes row 3, and the
  // communication fields take rows 4 to 6.
  auto field = [&](const char* name, const QString& label) {
    auto* l = new QLabel(label, this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    ++row;
    return e;
  };
  Edit1_ = field("Edit1", QStringLiteral("客户端原始密码："));
  Edit2_ = field("Edit2", QStringLiteral("客户端新密码："));
  Edit3_ = field("Edit3", QStringLiteral("客户端新密码确认："));
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  // The post-increment here moves row past the separator, so the next field does not overwrite it.
  grid->addWidget(line, row++, 0, 1, 2);
  netPwdOrigin_ = field("netPwdOrigin", QStringLiteral("通信原始密码："));
  netPwdNew_ = field("netPwdNew", QStringLiteral("通信新密码："));
  netPwdConfirm_ = field("netPwdConfirm", QStringLiteral("通信新密码确认："));

  auto* ok = new QPushButton(QStringLiteral("确认"), this);
  ok->setObjectName("Button1");
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  cancel->setObjectName("Button2");
  for (QPushButton* b : {ok, cancel}) {
    b->setAutoDefault(false);
    b->setMinimumWidth(88);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addSpacing(16);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 24, 28, 20);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &TChangePwdForm::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter only chains through the local fields, and Enter in the third one confirms. The
  // communication fields have no returnPressed connection.
  connect(Edit1_, &QLineEdit::returnPressed, this, [this] { Edit2_->setFocus(); });
  connect(Edit2_, &QLineEdit::returnPressed, this, [this] { Edit3_->setFocus(); });
  connect(Edit3_, &QLineEdit::returnPressed, this, &TChangePwdForm::Button1Click);
}

void TChangePwdForm::Button1Click() {
  auto text = [](QLineEdit* e) { return e->text().toStdString(); };
  // The six texts are passed in field order: local original, new and confirmation, then
  // communication original, new and confirmation.
  PasswordChangeOutcome out = confirmPasswordChange(
      ex_,
      {text(Edit1_), text(Edit2_), text(Edit3_), text(netPwdOrigin_), text(netPwdNew_),
       text(netPwdConfirm_)},
      send_);
  // Only the local fields are cleared, and focus returns to the first one. The communication
  // fields keep their text, and the dialog stays open unless out.close is set.
  if (out.clearLocalFields) {
    for (QLineEdit* e : {Edit1_, Edit2_, Edit3_}) e->clear();
    Edit1_->setFocus();
  }
  if (out.close) accept();
}

}  // namespace quill
