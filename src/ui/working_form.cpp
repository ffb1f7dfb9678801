#include "ui/working_form.h"

#include <QDialog>

namespace quill {

void runModal(QDialog* dialog) { dialog->exec(); }

WorkingForm::WorkingForm(const FormContext& context, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), context_(context) {
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(kWidth, kHeight);
}

}  // namespace quill
