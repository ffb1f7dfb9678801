#pragma once
#include <QDialog>

#include "server/commands.h"

class QLineEdit;

namespace quill {

// The password change dialog: the local login password and the communication password.
class TChangePwdForm : public QDialog {
  Q_OBJECT
 public:
  TChangePwdForm(Exchange& exchange, QWidget* parent = nullptr,
                 CommandSender send = sendCommand);

 public slots:
  void Button1Click();  // 确认

 private:
  Exchange& ex_;
  CommandSender send_;
  QLineEdit* Edit1_;
  QLineEdit* Edit2_;
  QLineEdit* Edit3_;
  QLineEdit* netPwdOrigin_;
  QLineEdit* netPwdNew_;
  QLineEdit* netPwdConfirm_;
};

}  // namespace quill
