#pragma once
// The window of a stored material: a dialog with a system menu and a close
// button that frees itself when closed, holding the hidden edits ID and NAME
// that name the material it shows. Forms with a frame of their own derive from
// it and add only their content.
#include <QDialog>
#include <string>

#include "ui/stored_form.h"

class QLineEdit;

namespace quill {

class StoredDialog : public QDialog, public StoredForm {
  Q_OBJECT
 public:
  void setMaterialId(const std::string& id) override;
  void setFileName(const std::string& fileName) override;
  std::string materialId() const override;
  std::string fileName() const override;
  QDialog* dialog() override { return this; }

 protected:
  explicit StoredDialog(QWidget* parent);

 private:
  QLineEdit* id_;
  QLineEdit* name_;
};

}  // namespace quill
