/*
 * Declares the Qt implementation of the Operator interface. The class is final and holds no state,
 * so each call builds its dialog afresh over the active window.
 */
#pragma once
#include "base/operator.h"

class QWidget;

namespace quill {

// The operator seam on Qt message boxes, parented to the active window.
class QtOperator final : public Operator {
 public:
  // flags combines an icon code under 0xF0 with a button code under 0x0F; the answer is Ok only
  // when OK was pressed.
  Answer messageBox(const std::string& text, const std::string& caption, int flags) override;
  void errorReport(const std::string& text) override;
  SaveAnswer askSave(const std::string& text, const std::string& caption) override;
  std::optional<std::string> promptServerPassword() override;
  std::optional<std::string> chooseFolder(const std::string& start,
                                          const std::string& caption) override;
  std::optional<std::string> chooseFile(bool save, const std::string& filter,
                                        const std::string& caption) override;
  void waitForCall(const std::string& purpose, CallProgress& progress,
                   const std::function<void()>& transfer) override;
};

}  // namespace quill
