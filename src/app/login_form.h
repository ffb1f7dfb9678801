#pragma once
#include <QWidget>

#include "app/login.h"

class QLineEdit;

namespace quill {

class Picture;
class TmainForm;

// The login window: a borderless 610 x 415 window with the brand picture on the
// left and the user id and password on the right.
class TmainLoginForm : public QWidget {
  Q_OBJECT
 public:
  TmainLoginForm(Operator& op, TmainForm& mainForm, QWidget* parent = nullptr);

  int loginAttempts() const { return controller_.attempts(); }

 public slots:
  // The log-in button.
  void Image4Click();

 signals:
  // The application is to end (leave button, or the fourth log-in press).
  void terminateRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void openMainWindow(const std::string& userId, const std::string& taxRegCode);
  void offerNewAccount(const std::string& userId);

  Operator& op_;
  TmainForm& mainForm_;
  LoginController controller_;
  QLineEdit* Edit1_;
  QLineEdit* Edit2_;
  QPoint dragOffset_;
};

}  // namespace quill
