#include "ui/app_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace quill {

void prepareHighDpi() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

QStringList preferredFontFamilies() {
  // The package depends on the first two; the others are what a desktop
  // with Chinese support usually has.
  return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("Source Han Sans SC"),  QStringLiteral("Noto Sans SC"),
          QStringLiteral("Microsoft YaHei"),     QStringLiteral("SimSun")};
}

QFont applicationFont() {
  QFont font = QGuiApplication::font();
  const QStringList installed = QFontDatabase::families();
  for (const QString& family : preferredFontFamilies()) {
    if (installed.contains(family, Qt::CaseInsensitive)) {
      font.setFamilies({family});
      break;
    }
  }
  // Set in points (forms derive their titles from the point size), chosen so
  // that the screen's logical resolution makes it kFontPixels: 9 points at 96 dpi.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 96.0;
  font.setPointSizeF(kFontPixels * 72.0 / dpi);
  return font;
}

void applyApplicationFont() { QApplication::setFont(applicationFont()); }

}  // namespace quill
