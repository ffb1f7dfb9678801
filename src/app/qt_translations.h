#pragma once
// Qt's own texts in Chinese: the file, print and preview dialogs and the
// standard buttons read as the rest of the client does.
#include <QStringList>

class QCoreApplication;

namespace quill {

// Installs Qt's Simplified Chinese translations (qtbase_zh_CN.qm) from the
// first of `folders` that holds them; when `folders` is empty, from Qt's own
// translations folder (on Debian the package qt6-translations-l10n). Returns
// whether they were found: without them Qt's dialogs stay in English and the
// client runs on.
bool installQtTranslations(QCoreApplication& app, const QStringList& folders = {});

}  // namespace quill
