/*
 * Carries out the operator's prompts with Qt dialogs parented to whichever window is active:
 * message boxes with Chinese button captions, the password dialog, Qt's non-native folder and file
 * choosers, and the save/discard/cancel question. Each call runs its dialog modally and maps the
 * outcome to the operator's own answer types; dismissals and empty selections become Cancel or
 * nullopt. Waiting for a call is handed straight to waitForCallInWindow.
 */
#include "ui/qt_operator.h"

#include "ui/password_dlg.h"
#include "ui/call_waiter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quill {

namespace {

QMessageBox::Icon iconFor(int flags) {
  // The bits under 0xF0 pick the icon and those under 0x0F the buttons, so flags combining
  // kIconWarning with kButtonsOkCancel give a warning box with OK and Cancel; unknown icon bits
  // give no icon.
  switch (flags & 0xF0) {
    case kIconError:
      return QMessageBox::Critical;
    case kIconQuestion:
      return QMessageBox::Question;
    case kIconWarning:
      return QMessageBox::Warning;
    case kIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

Answer QtOperator::messageBox(const std::string& text, const std::string& caption, int flags) {
  // An empty caption falls back to the application title.
  QString title = caption.empty() ? QString::fromUtf8(kApplicationTitle) : QString::fromStdString(caption);
  // Only the exact OK/Cancel button code adds Cancel; every other button code shows OK alone.
  bool okCancel = (flags & 0x0F) == kButtonsOkCancel;
  QMessageBox box(iconFor(flags), title, QString::fromStdString(text),
                  okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                  QApplication::activeWindow());
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  if (okCancel) box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
  // Any result other than OK maps to Answer::Cancel.
  return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

std::optional<std::string> QtOperator::promptServerPassword() {
  TPasswordDlg dialog(QApplication::activeWindow());
  // A cancelled prompt returns nullopt without reading the field.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.takePassword();
}

std::optional<std::string> QtOperator::chooseFolder(const std::string& start,
                                                    const std::string& caption) {
  // Qt's own dialog, in Chinese whatever the desktop's language.
  const QString folder = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), QString::fromStdString(caption), QString::fromStdString(start),
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // An empty result means the operator dismissed the chooser.
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

std::optional<std::string> QtOperator::chooseFile(bool save, const std::string& filter,
                                                  const std::string& caption) {
  QWidget* parent = QApplication::activeWindow();
  const QString f = QString::fromStdString(filter), c = QString::fromStdString(caption);
  // Qt's own dialog, which reads Chinese with Qt's translations; a desktop's
  // native one would follow the desktop's language.
  const auto options = QFileDialog::DontUseNativeDialog;
  const QString path = save ? QFileDialog::getSaveFileName(parent, c, QString(), f, nullptr, options)
                            : QFileDialog::getOpenFileName(parent, c, QString(), f, nullptr, options);
  // As with folders, an empty path means no file was chosen.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

void QtOperator::waitForCall(const std::string& purpose, CallProgress& progress,
                             const std::function<void()>& transfer) {
  waitForCallInWindow(purpose, progress, transfer);
}

SaveAnswer QtOperator::askSave(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                  QString::fromStdString(text),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                  QApplication::activeWindow());
  box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
  box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
  box.setDefaultButton(QMessageBox::Save);
  // Esc and the window's close button both act as Cancel.
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  // The answer is decided by the clicked button rather than by exec's return value; anything else,
  // including no click, falls through to Cancel.
  if (box.clickedButton() == box.button(QMessageBox::Save)) return SaveAnswer::Save;
  if (box.clickedButton() == box.button(QMessageBox::Discard)) return SaveAnswer::Discard;
  return SaveAnswer::Cancel;
}

void QtOperator::errorReport(const std::string& text) {
  // No caption is taken: errors always carry the application title and a critical icon.
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle),
                  QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
}

}  // namespace quill
