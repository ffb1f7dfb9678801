/*
 * Installs Qt's Chinese translator from the first candidate folder where it loads.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quill {

bool installQtTranslations(QCoreApplication& app, const QStringList& folders) {
  QStringList where = folders;
  if (where.isEmpty())
    where = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
             QStringLiteral("/usr/share/qt6/translations")};
  for (const QString& folder : where) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder) &&
        QCoreApplication::installTranslator(translator))
      return true;
    // Each failed translator is deleted at once instead of lingering as a child of app.
    delete translator;
  }
  return false;
}

}  // namespace quill
