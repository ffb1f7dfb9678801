#pragma once
// The return kind chooser: the twelve kinds offered for new entry. On "确定"
// it creates the chosen kind's form with a new material id, shows it
// modally, and closes when the form has closed.
#include <QDialog>
#include <functional>

#include <vector>

#include "store/declaration_lists.h"
#include "ui/working_form.h"

class QComboBox;

namespace quill {

class TtaxTableTypeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TtaxTableTypeForm(const FormContext& context, QWidget* parent = nullptr);
  // A chooser of other kinds under its own heading (the insurance types).
  TtaxTableTypeForm(const FormContext& context, const QString& heading,
                    const std::vector<ChooserKind>& kinds, QWidget* parent = nullptr);
  void setModalRunner(ModalRunner runner) { runner_ = std::move(runner); }
  QComboBox* kindList() const { return list_; }
  // "确定": create and show the chosen kind's form.
  void confirm();

 private:
  FormContext context_;
  QComboBox* list_;
  ModalRunner runner_ = runModal;
};

}  // namespace quill
