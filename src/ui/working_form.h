#pragma once
// A working form: a borderless form sized for the main window's panel, docked
// there by the main window, freeing itself when closed.
#include <QWidget>

#include "app/session.h"
#include "base/dates.h"
#include "base/operator.h"

namespace quill {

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
