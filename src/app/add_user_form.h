#pragma once
#include <QDialog>

#include "base/operator.h"

class QLineEdit;

namespace quill {

// The new-account dialog, opened from the login window for an unknown user id.
class TAddUserForm : public QDialog {
  Q_OBJECT
 public:
  TAddUserForm(Operator& op, const QString& userId, QWidget* parent = nullptr);

  // True once the account was created.
  bool created() const { return created_; }
  std::string taxRegCode() const;

 public slots:
  void Button1Click();  // 确认

 private:
  Operator& op_;
  bool created_ = false;
  QLineEdit* Edit1_;
  QLineEdit* Edit2_;
  QLineEdit* Edit3_;
  QLineEdit* Edit4_;
  QLineEdit* Edit5_;
};

}  // namespace quill
