#pragma once
#include <QLabel>

namespace quill {

// A picture loaded from a file, clickable when it serves as a button (hand cursor).
class Picture : public QLabel {
  Q_OBJECT
 public:
  explicit Picture(QWidget* parent = nullptr, bool button = false);
  // Loads the picture; false when the file cannot be read as a picture. A
  // relative path is taken from the picture folder (see setFolder).
  bool load(const QString& path);
  // The folder relative picture paths ("images/...") are resolved against; set
  // once at start (the installed client keeps its pictures apart from the
  // program folder). Empty, the default, means the working directory.
  static void setFolder(const QString& folder);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace quill
