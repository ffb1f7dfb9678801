#include "ui/window_sizer.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include "store/window_sizes.h"

namespace quill {

namespace {

constexpr const char* kSized = "quillSized";          // set at the first show
constexpr const char* kBaseSize = "quillBaseSize";    // the window's own size then

// Whether `widget` stands in `layout` or one of its nested layouts.
bool inLayout(const QLayout* layout, const QWidget* widget) {
  if (!layout) return false;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == widget) return true;
    if (item->layout() && inLayout(item->layout(), widget)) return true;
  }
  return false;
}

// The client's own dialogs and framed windows; Qt's dialogs (message boxes,
// file and print dialogs) size themselves.
bool managed(const QWidget* w) {
  if (!w->isWindow() || w->windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
  const Qt::WindowType type = w->windowType();
  if (type != Qt::Dialog && type != Qt::Window) return false;
  return QByteArray(w->metaObject()->className()).startsWith("quill::");
}

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

WindowSizer::WindowSizer(QString file, QObject* parent) : QObject(parent), file_(std::move(file)) {}

WindowSizer* WindowSizer::install(const QString& file) {
  auto* sizer = new WindowSizer(file, qApp);
  qApp->installEventFilter(sizer);
  return sizer;
}

QString WindowSizer::windowName(const QWidget* window) {
  const QString name = QString::fromLatin1(window->metaObject()->className());
  return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

bool WindowSizer::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::Polish && type != QEvent::Show && type != QEvent::Hide &&
       type != QEvent::Resize) ||
      !watched->isWidgetType())
    return false;
  auto* w = static_cast<QWidget*>(watched);
  if (!managed(w)) return false;
  switch (type) {
    case QEvent::Polish:
      prepare(w);
      break;
    case QEvent::Show:
      if (!w->property(kSized).toBool()) firstShow(w);
      break;
    case QEvent::Hide:
      if (w->property(kSized).toBool()) keep(w);
      break;
    case QEvent::Resize:
      if (w->property(kSized).toBool()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->oldSize().isValid()) follow(w, resize->oldSize());
      }
      break;
    default:
      break;
  }
  return false;
}

// Before the window exists: the maximise button.
void WindowSizer::prepare(QWidget* w) {
  if (w->testAttribute(Qt::WA_WState_Created) || w->isVisible() ||
      w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint))
    return;
  w->setWindowFlags(w->windowFlags() | Qt::WindowMaximizeButtonHint);
}

// The size the window was given is its least; a fixed size becomes the
// minimum (setFixedSize set both), a layout keeps its own minimum.
void WindowSizer::firstShow(QWidget* w) {
  w->setProperty(kSized, true);
  if (QLayout* layout = w->layout(); layout && layout->sizeConstraint() == QLayout::SetFixedSize)
    layout->setSizeConstraint(QLayout::SetMinimumSize);
  if (!w->layout() && w->minimumSize().isNull()) w->setMinimumSize(w->size());
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  w->setProperty(kBaseSize, w->size());
  if (file_.isEmpty()) return;
  const auto sizes = readWindowSizes(local(file_));
  const auto found = sizes.find(windowName(w).toStdString());
  if (found == sizes.end()) return;
  QSize size(found->second.width, found->second.height);
  if (const QScreen* screen = w->screen()) size = size.boundedTo(screen->availableSize());
  w->resize(size.expandedTo(w->minimumSize()));
  if (found->second.maximised) w->setWindowState(w->windowState() | Qt::WindowMaximized);
}

// Widgets placed by hand keep their distance to the right edge when they
// stand right of the middle, to the bottom edge when below it.
void WindowSizer::follow(QWidget* w, const QSize& old) {
  const int dx = w->width() - old.width(), dy = w->height() - old.height();
  if (dx == 0 && dy == 0) return;
  for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow() || inLayout(w->layout(), child)) continue;
    const QPoint centre = child->geometry().center();
    const int x = centre.x() > old.width() / 2 ? dx : 0;
    const int y = centre.y() > old.height() / 2 ? dy : 0;
    if (x || y) child->move(child->pos() + QPoint(x, y));
  }
}

void WindowSizer::keep(QWidget* w) {
  if (file_.isEmpty()) return;
  const bool maximised = w->isMaximized();
  const QSize size = maximised ? w->normalGeometry().size() : w->size();
  const std::string name = windowName(w).toStdString();
  const std::string path = local(file_);
  // Nothing is written for a window that kept its own size and has none stored.
  if (!maximised && size == w->property(kBaseSize).toSize() && !readWindowSizes(path).count(name))
    return;
  try {
    storeWindowSize(path, name, {size.width(), size.height(), maximised});
  } catch (const std::exception&) {
    // A folder that cannot be written only costs the remembered size.
  }
}

}  // namespace quill
