/*
 * Builds the new-account dialog and hands what the operator typed to confirmNewAccount. The user
 * id fills both the user-name field and the taxpayer-code field, and neither can be edited; the
 * operator types the password, its confirmation and an email. Button1Click stores the result in
 * created_ and then closes the dialog. After exec() returns, the caller reads created() and
 * taxRegCode().
 */
#include "app/add_user_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/login.h"

namespace quill {

TAddUserForm::TAddUserForm(Operator& op, const QString& userId, QWidget* parent)
    : QDialog(parent), op_(op) {
  setObjectName("AddUserForm");
  setWindowTitle(QStringLiteral("添加新用户"));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(10);
  auto field = [&](int row, const char* name, const QString& label) {
    auto* l = new QLabel(label, this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMinimumWidth(220);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  Edit1_ = field(0, "Edit1", QStringLiteral("用户名："));
  Edit2_ = field(1, "Edit2", QStringLiteral("密码："));
  Edit3_ = field(2, "Edit3", QStringLiteral("密码确认："));
  Edit4_ = field(3, "Edit4", QStringLiteral("纳税人管理代码："));
  Edit5_ = field(4, "Edit5", QStringLiteral("电子邮件："));

  // Both fields show the user id given to the constructor and are disabled, so the taxpayer code
  // handed on is always that same id.
  for (QLineEdit* e : {Edit1_, Edit4_}) {
    e->setText(userId);
    e->setReadOnly(true);
    e->setEnabled(false);
  }
  for (QLineEdit* e : {Edit2_, Edit3_}) {
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // masked with "*"
  }

  auto* ok = new QPushButton(QStringLiteral("确认"), this);
  ok->setObjectName("Button1");
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  cancel->setObjectName("Button2");
  // Enter is handled per field below, never by a default button.
  for (QPushButton* b : {ok, cancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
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
  layout->setSpacing(18);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(ok, &QPushButton::clicked, this, &TAddUserForm::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter moves from the password to the confirmation, then to the email, and from there it
  // confirms. The two disabled fields never take focus, so they stay out of the chain.
  connect(Edit2_, &QLineEdit::returnPressed, Edit3_, [this] { Edit3_->setFocus(); });
  connect(Edit3_, &QLineEdit::returnPressed, Edit5_, [this] { Edit5_->setFocus(); });
  connect(Edit5_, &QLineEdit::returnPressed, this, &TAddUserForm::Button1Click);
  Edit2_->setFocus();
}

// Reads the disabled field back, so it returns the userId passed to the constructor.
std::string TAddUserForm::taxRegCode() const { return Edit4_->text().toStdString(); }

void TAddUserForm::Button1Click() {
  // The dialog closes on either result: accepted when the account was created, rejected after a
  // refusal that confirmNewAccount has already shown. A mistyped confirmation therefore ends the
  // dialog instead of letting the operator try again.
  created_ = confirmNewAccount(op_, Edit1_->text().toStdString(), Edit2_->text().toStdString(),
                               Edit3_->text().toStdString(), Edit4_->text().toStdString());
  if (created_)
    accept();
  else
    reject();
}

}  // namespace quill
