/*
 * Base of the working forms: a frameless widget, deleted by Qt once closed, sized kWidth by
 * kHeight and holding its FormContext. Static helpers build the bold title and framed panels.
 * contentColumn installs the form's top-level layout, a fixed-width column centred and pushed to
 * the top, and returns the column's layout to fill. relayoutFrom makes layouts recompute at once.
 */
#include "ui/working_form.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quill {

// Blocks in the dialog's own event loop; the exec result is dropped.
void runModal(QDialog* dialog) { dialog->exec(); }

WorkingForm::WorkingForm(const FormContext& context, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), context_(context) {
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(kWidth, kHeight);
}

}  // namespace quill

namespace quill {

QLabel* WorkingForm::titleLabel(QWidget* parent, const QString& text) {
  auto* title = new QLabel(text, parent);
  title->setObjectName("titleLabel");
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() + 4);
  font.setBold(true);
  title->setFont(font);
  title->setStyleSheet(QStringLiteral("color: #1f3550;"));
  return title;
}

QFrame* WorkingForm::panel(QWidget* parent, const char* name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setFrameShape(QFrame::StyledPanel);
  return frame;
}

QVBoxLayout* WorkingForm::contentColumn(const QString& title, int spacing) {
  auto* content = new QWidget(this);
  content->setFixedWidth(kContentWidth);
  content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);  // never spread out
  // Installed on this form, so call it once per form; the side stretches centre the column and the
  // bottom stretch holds it at the top.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 8, 0, 0);
  auto* centred = new QHBoxLayout;
  centred->addStretch();
  centred->addWidget(content);
  centred->addStretch();
  outer->addLayout(centred);
  outer->addStretch();

  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  layout->addWidget(titleLabel(content, title));
  return layout;
}

void WorkingForm::relayoutFrom(QWidget* changed) {
  // Starts at the parent, climbs to this form and stops there; a null widget does nothing.
  for (QWidget* w = changed ? changed->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (w->layout()) w->layout()->activate();
    if (w == this) break;
  }
}

}  // namespace quill
