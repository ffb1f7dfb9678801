#include "ui/stored_dialog.h"

#include <QLineEdit>

namespace quill {

StoredDialog::StoredDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      id_(new QLineEdit(this)),
      name_(new QLineEdit(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  id_->setObjectName("ID");
  id_->setEnabled(false);
  id_->setReadOnly(true);
  id_->hide();
  name_->setObjectName("NAME");
  name_->hide();
}

void StoredDialog::setMaterialId(const std::string& id) { id_->setText(QString::fromStdString(id)); }
void StoredDialog::setFileName(const std::string& fileName) {
  name_->setText(QString::fromStdString(fileName));
}
std::string StoredDialog::materialId() const { return id_->text().toStdString(); }
std::string StoredDialog::fileName() const { return name_->text().toStdString(); }

}  // namespace quill
