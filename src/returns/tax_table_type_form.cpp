/*
 * Shows a fixed-size modal dialog with a combo box of kinds, where each item carries its kind
 * number as item data. confirm reads that number and creates the stored form for
 * materialTypeCode(kind). It gives the form a fresh material id, starts it as new and runs it
 * through runner_, then accepts the dialog. If no form can be created, the chooser stays open.
 * Cancel rejects the dialog.
 */
#include "returns/tax_table_type_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "store/declaration_lists.h"
#include "store/material_types.h"
#include "ui/stored_form.h"
#include "store/guid.h"

namespace quill {

// The default chooser offers chooserKinds() under its standard heading.
TtaxTableTypeForm::TtaxTableTypeForm(const FormContext& context, QWidget* parent)
    : TtaxTableTypeForm(context, "请选择申报表", chooserKinds(), parent) {}

// context_ holds its own copy of the FormContext, and list_ is created in the initialiser with
// this dialog as its parent.
TtaxTableTypeForm::TtaxTableTypeForm(const FormContext& context, const QString& heading,
                                     const std::vector<ChooserKind>& kinds, QWidget* parent)
    : QDialog(parent), context_(context), list_(new QComboBox(this)) {
  setObjectName("taxTableTypeForm");
  setWindowTitle(heading);
  setFixedSize(347, 240);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 20);
  auto* title = new QLabel(heading, this);
  title->setObjectName("headingLabel");
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() + 3);
  font.setBold(true);
  title->setFont(font);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  layout->addStretch();

  list_->setObjectName("ComboBox1");
  list_->setEditable(false);
  for (const ChooserKind& k : kinds) list_->addItem(QString::fromUtf8(k.text), k.kind);
  // The first kind is preselected, so confirming straight away picks it.
  list_->setCurrentIndex(0);
  layout->addWidget(list_);
  layout->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("OkButton");
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("CancelButton");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TtaxTableTypeForm::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Centres the dialog on the available area of its screen, using the 347×240 rect fixed above.
  if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
}

void TtaxTableTypeForm::confirm() {
  guarded(context_.op, [&] {
    const int kind = list_->currentData().toInt();
    StoredForm* stored = createStoredFormOrSay(materialTypeCode(kind), context_, this);
    // No form could be created: the chooser returns without accepting and stays open.
    if (!stored) return;
    QPointer<QDialog> form = stored->dialog();
    stored->setMaterialId(newMaterialId());
    stored->startNew();
    runner_(form);
    // Closes the stored form if it still exists, then accepts the chooser. The input form set
    // WA_DeleteOnClose on the chooser, so closing deletes it there.
    if (form) form->close();
    accept();
  });
}

}  // namespace quill
