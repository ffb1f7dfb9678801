#include "ui/picture.h"

#include <QMouseEvent>
#include <QPixmap>

namespace quill {

Picture::Picture(QWidget* parent, bool button) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  if (button) setCursor(Qt::PointingHandCursor);
}

bool Picture::load(const QString& path) {
  QPixmap pixmap(path);
  setPixmap(pixmap);
  return !pixmap.isNull();
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      isEnabled())
    emit clicked();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace quill
