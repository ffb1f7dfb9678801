#pragma once
// The land appreciation tax return window: its frame and sheet in a first
// tab, the project schedule in a second, the instructions in a third.
#include "returns/return_form.h"

class QPlainTextEdit;
class QTabWidget;

namespace quill {

class TSoilAdditionValueMainForm : public ReturnForm {
  Q_OBJECT
 public:
  explicit TSoilAdditionValueMainForm(const FormContext& context, QWidget* parent = nullptr);
  QTabWidget* tabs() const { return tabs_; }
  QPlainTextEdit* instructions() const { return instructions_; }

 protected:
  QVBoxLayout* framePage(QVBoxLayout* window) override;
  void addBody(QVBoxLayout* layout) override;

 private:
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* instructions_ = nullptr;
};

}  // namespace quill
