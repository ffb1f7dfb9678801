#pragma once
// A fake operator that records every message and answers questions from a script.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/operator.h"

namespace quill::testing {

struct Shown {
  std::string text;
  std::string caption;
  int flags = 0;
  bool isErrorReport = false;
};

class RecordingOperator final : public Operator {
 public:
  std::vector<Shown> shown;
  std::deque<Answer> answers;  // answers to questions, in order; Ok when empty

  Answer messageBox(const std::string& text, const std::string& caption, int flags) override {
    shown.push_back({text, caption, flags, false});
    if ((flags & 0x0F) != kButtonsOkCancel) return Answer::Ok;
    if (answers.empty()) return Answer::Ok;
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  void errorReport(const std::string& text) override { shown.push_back({text, "", 0, true}); }

  std::deque<SaveAnswer> saveAnswers;  // answers to "save before closing?"; Discard when empty
  int saveQuestions = 0;
  SaveAnswer askSave(const std::string& text, const std::string& caption) override {
    ++saveQuestions;
    shown.push_back({text, caption, kIconQuestion, false});
    if (saveAnswers.empty()) return SaveAnswer::Discard;
    SaveAnswer a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }

  std::deque<std::optional<std::string>> passwords;  // typed into the prompt; nullopt cancels
  int prompts = 0;
  std::optional<std::string> promptServerPassword() override {
    ++prompts;
    if (passwords.empty()) return std::nullopt;
    auto p = passwords.front();
    passwords.pop_front();
    return p;
  }

  std::optional<std::string> folder;  // what the folder chooser returns
  std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
    return folder;
  }

  std::optional<std::string> file;  // what the file chooser returns
  std::vector<bool> fileChoices;    // save (true) or open, per file chooser shown
  std::optional<std::string> chooseFile(bool save, const std::string&, const std::string&) override {
    fileChoices.push_back(save);
    return file;
  }

  std::vector<std::string> calls;  // the purposes of the server calls waited for
  // How a call is waited for; empty: the transfer simply runs.
  std::function<void(const std::string&, CallProgress&, const std::function<void()>&)> waiter;
  void waitForCall(const std::string& purpose, CallProgress& progress,
                   const std::function<void()>& transfer) override {
    calls.push_back(purpose);
    if (waiter)
      waiter(purpose, progress, transfer);
    else
      transfer();
  }

  const Shown& last() const { return shown.back(); }
};

}  // namespace quill::testing
