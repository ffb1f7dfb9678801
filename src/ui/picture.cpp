/*
 * Shows a picture file in a centred label, resolving relative paths against one process-wide
 * folder, and emits clicked when a left-button release lands inside the enabled widget.
 */
#include "ui/picture.h"

#include <QDir>
#include <QMouseEvent>
#include <QPixmap>

namespace quill {

namespace {
QString& pictureFolder() {
  static QString folder;
  return folder;
}
}  // namespace

void Picture::setFolder(const QString& folder) { pictureFolder() = folder; }

Picture::Picture(QWidget* parent, bool button) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  if (button) setCursor(Qt::PointingHandCursor);
}

bool Picture::load(const QString& path) {
  const QString& folder = pictureFolder();
  // An empty folder or an absolute path uses the path as given; with folder "/opt/app",
  // "images/a.png" loads "/opt/app/images/a.png".
  QPixmap pixmap(folder.isEmpty() || QDir::isAbsolutePath(path) ? path : QDir(folder).filePath(path));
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
