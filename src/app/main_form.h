#pragma once
#include <QWidget>

#include "app/session.h"

class QLabel;
class QLineEdit;

namespace quill {

class Picture;

// The main window after login: banner with minimise and close pictures, the
// left panel with the operator's identity, and the panel where working forms dock.
class TmainForm : public QWidget {
  Q_OBJECT
 public:
  explicit TmainForm(QWidget* parent = nullptr);

  // Fills the identity fields and labels from a session.
  void setSession(const Session& session);
  const Session& session() const { return session_; }
  // Shows the window application-modal over the login window.
  void openModal();

 signals:
  void terminateRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  Session session_;
  QLabel* LUserId_;
  QLabel* LSoftVersion_;
  QLineEdit* UserID_;
  QLineEdit* TaxRegCode_;
  QLineEdit* Version_;
  QLineEdit* LatestVersionInfo_;
  QWidget* showPanel_;
  QPoint dragOffset_;
};

}  // namespace quill
