#pragma once
// Windows that grow. Installed once on the application, the sizer makes every
// dialog and framed window resizable and maximisable when it first shows:
// the size its layout gave it becomes its minimum, a size the operator gave
// it before comes back, and widgets placed by hand (buttons in a corner) keep
// their distance to the nearest right and bottom edges. A frameless window
// (the login and main windows draw their own frame) is left as it is.
//
// The sizes are kept by window class in the program folder's windows.xml
// (store/window_sizes.h); without a file named, nothing is kept.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QWidget;

namespace quill {

class WindowSizer : public QObject {
  Q_OBJECT
 public:
  // `file` empty: sizes are neither read nor kept.
  explicit WindowSizer(QString file, QObject* parent = nullptr);

  // Installs a sizer on the application (one only); returns it.
  static WindowSizer* install(const QString& file);

  // The name a window's size is kept under: its class name without namespace.
  static QString windowName(const QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void prepare(QWidget* window);
  void firstShow(QWidget* window);
  void keep(QWidget* window);
  void follow(QWidget* window, const QSize& old);

  QString file_;
};

}  // namespace quill
