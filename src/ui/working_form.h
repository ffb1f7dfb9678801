#pragma once
// A working form: a borderless form sized for the main window's panel, docked
// there by the main window, freeing itself when closed.
#include <QWidget>
#include <functional>

#include "base/dates.h"
#include "base/operator.h"
#include "base/session.h"

class QDialog;
class QFrame;
class QLabel;
class QVBoxLayout;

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
  static constexpr int kContentWidth = 629;  // the column the list forms keep centred

  WorkingForm(const FormContext& context, const QString& caption, QWidget* parent = nullptr);

  // The bold title label of a working form.
  static QLabel* titleLabel(QWidget* parent, const QString& text);
  // A framed panel of a form's content.
  static QFrame* panel(QWidget* parent, const char* name);

 protected:
  // The form's content: a column kContentWidth wide, kept centred 8 pixels
  // below the top and at its natural height, opening with the title. Returns
  // the column's layout; its parentWidget() is the parent of the content.
  QVBoxLayout* contentColumn(const QString& title, int spacing);
  // Lays out from `changed` up to this form at once, so nothing below a
  // widget that changed its height keeps covering it.
  void relayoutFrom(QWidget* changed);

  const FormContext& context() const { return context_; }
  const Session& session() const { return context_.session; }
  const Dictionaries& dictionaries() const { return context_.session.dictionaries; }

 private:
  FormContext context_;
};

}  // namespace quill
