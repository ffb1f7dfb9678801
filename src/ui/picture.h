#pragma once
#include <QLabel>

namespace quill {

// A picture loaded from a file, clickable when it serves as a button (hand cursor).
class Picture : public QLabel {
  Q_OBJECT
 public:
  explicit Picture(QWidget* parent = nullptr, bool button = false);
  // Loads the picture; false when the file cannot be read as a picture.
  bool load(const QString& path);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace quill
