#pragma once
// A working form: a borderless form sized for the main window's panel, docked
// there by the main window, freeing itself when closed.
#include <QWidget>
#include <functional>

#include "app/session.h"
#include "base/dates.h"
#include "base/operator.h"

class QDialog;

namespace quill {

// Shows a modal dialog and returns when it has closed (exec); window tests
// hand in their own to drive the dialog instead.
using ModalRunner = std::function<void(QDialog*)>;
void runModal(QDialog* dialog);

// What a working form may use: the session (identity and dictionary lists,
// read-only), the operator seam and the clock.
struct FormContext {
  const Session& session;
  Operator& op;
  const Clock& clock;
};

class WorkingForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 510;

  WorkingForm(const FormContext& context, const QString& caption, QWidget* parent = nullptr);

 protected:
  const FormContext& context() const { return context_; }
  const Session& session() const { return context_.session; }
  const Dictionaries& dictionaries() const { return context_.session.dictionaries; }

 private:
  FormContext context_;
};

}  // namespace quill
