#pragma once
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "base/call_progress.h"

namespace quill {

// Captions of the operator's message boxes.
inline constexpr const char* kCaptionError = "错误提示";    // refusals, failed checks, failures
inline constexpr const char* kCaptionSuccess = "成功提示";  // a save or an upload succeeded
inline constexpr const char* kCaptionConfirm = "正确提示";  // confirmations such as a new account
inline constexpr const char* kCaptionSystem = "系统提示";   // questions and hints

// The application's title; also the caption of plain message boxes.
inline constexpr const char* kApplicationTitle = "Quillmere";

// Message box flags: the buttons in the low bits, the icon above them.
enum MessageFlags : int {
  kButtonsOk = 0,
  kButtonsOkCancel = 1,
  kIconError = 16,
  kIconQuestion = 32,
  kIconWarning = 48,
  kIconInformation = 64,
};

enum class Answer { Ok, Cancel };
// The answer to "save before closing?": save, close without saving, or stay.
enum class SaveAnswer { Save, Discard, Cancel };

// Everything the logic says to the operator goes through this seam. The
// windows implement it with dialogs; tests use a recording fake and check the
// exact texts and captions.
class Operator {
 public:
  virtual ~Operator() = default;

  // An application message box. An empty caption means a plain message box
  // under the application title.
  virtual Answer messageBox(const std::string& text, const std::string& caption, int flags) = 0;

  // The application's error report for a failure that no handler turned into
  // its own message.
  virtual void errorReport(const std::string& text) = 0;

  // Asked before a window whose entries changed closes unsaved, with the
  // buttons "保存", "不保存" and "取消". By default the window stays open, so
  // nothing is dropped without an answer.
  virtual SaveAnswer askSave(const std::string& text, const std::string& caption) {
    (void)text;
    (void)caption;
    return SaveAnswer::Cancel;
  }

  // The communication password prompt: the typed password, or nothing when
  // the operator cancels.
  virtual std::optional<std::string> promptServerPassword() { return std::nullopt; }

  // The folder chooser, starting at `start`: the chosen folder, or nothing
  // when the operator cancels.
  virtual std::optional<std::string> chooseFolder(const std::string& start,
                                                  const std::string& caption) {
    (void)start;
    (void)caption;
    return std::nullopt;
  }

  // The file chooser for opening (`save` false) or saving a file, with a
  // filter such as "Text files (*.txt)": the chosen path, or nothing when the
  // operator cancels. Saving asks before a file is replaced.
  virtual std::optional<std::string> chooseFile(bool save, const std::string& filter,
                                                const std::string& caption) {
    (void)save;
    (void)filter;
    (void)caption;
    return std::nullopt;
  }

  // Waits for a server call: `transfer` (which never throws) moves the bytes
  // and fills `progress`; the operator may watch and cancel it. Returns when
  // the transfer has ended. By default it simply runs the transfer here; the
  // windows run it on a worker thread and keep the window alive meanwhile.
  virtual void waitForCall(const std::string& purpose, CallProgress& progress,
                           const std::function<void()>& transfer) {
    (void)purpose;
    (void)progress;
    transfer();
  }

  // Conveniences for the two common shapes.
  void warn(const std::string& text, const std::string& caption) {
    messageBox(text, caption, kIconWarning);
  }
  bool ask(const std::string& text, const std::string& caption) {
    return messageBox(text, caption, kButtonsOkCancel) == Answer::Ok;
  }
};

// Runs an event handler's body; a failure ends the handler and reaches the
// operator's error report instead of the process. Returns false after a failure.
template <class F>
bool guarded(Operator& op, F&& body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    op.errorReport(e.what());
  } catch (...) {
    op.errorReport("未知错误");
  }
  return false;
}

}  // namespace quill
