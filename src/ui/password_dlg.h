#pragma once
#include <QDialog>

class QLineEdit;

namespace quill {

// The communication password prompt: "请输入密码", one masked field.
class TPasswordDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TPasswordDlg(QWidget* parent = nullptr);
  // The typed password; the field is cleared once it has been taken.
  std::string takePassword();

 private:
  QLineEdit* PassWordText_;
};

}  // namespace quill
