/*
 * Builds a modal password prompt with one masked field and OK/Cancel buttons. The caller runs exec
 * and, once it is accepted, collects the text through takePassword, which also empties the field
 * so the dialog no longer holds it.
 */
#include "ui/password_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quill {

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("PasswordDlg");
  setWindowTitle(QStringLiteral("请输入密码"));
  auto* label = new QLabel(QStringLiteral("密码:"), this);
  PassWordText_ = new QLineEdit(this);
  PassWordText_->setObjectName("PassWordText");
  PassWordText_->setEchoMode(QLineEdit::Password);
  PassWordText_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  PassWordText_->setMinimumWidth(200);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName("OKBtn");
  // As the default button, OK is pressed by Enter in the field.
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  cancel->setObjectName("CancelBtn");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* field = new QHBoxLayout;
  field->addWidget(label);
  field->addWidget(PassWordText_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(16);
  layout->addLayout(field);
  layout->addLayout(buttons);
  // SetFixedSize pins the dialog to its layout's size hint, so the operator cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::string TPasswordDlg::takePassword() {
  std::string typed = PassWordText_->text().toStdString();
  // Because the field is cleared after copying, a second call returns an empty string.
  PassWordText_->clear();
  return typed;
}

}  // namespace quill
