#include "ui/stored_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
std::pair<QPushButton*, QPushButton*> StoredDialog::makeSaveCancel(const QSize& size) {
  auto* save = new QPushButton("保存", this);
  auto* cancel = new QPushButton("取消", this);
  save->setObjectName("Button1");
  cancel->setObjectName("CancelButton");
  for (QPushButton* button : {save, cancel}) {
    button->setFixedSize(size);
    button->setAutoDefault(false);
  }
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  return {save, cancel};
}

QLabel* StoredDialog::makeStatusBar() {
  auto* status = new QLabel(this);
  status->setObjectName("StatusBar1");
  status->setAutoFillBackground(true);
  status->setFixedHeight(20);
  QPalette palette = status->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
  status->setPalette(palette);
  return status;
}

std::string StoredDialog::materialId() const { return id_->text().toStdString(); }
std::string StoredDialog::fileName() const { return name_->text().toStdString(); }

}  // namespace quill
