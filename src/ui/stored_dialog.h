#pragma once
// The window of a stored material: a dialog with a system menu and a close
// button that frees itself when closed, holding the hidden edits ID and NAME
// that name the material it shows. Forms with a frame of their own derive from
// it and add only their content.
#include <QDialog>
#include <string>
#include <utility>

#include "ui/stored_form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSize;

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

  // "保存" (Button1) and "取消" (CancelButton) of `size`, wired to save() and
  // close(); the form places them.
  std::pair<QPushButton*, QPushButton*> makeSaveCancel(const QSize& size);
  // The status bar: one panel 20 high, the button face with link-coloured text.
  QLabel* makeStatusBar();

 private:
  QLineEdit* id_;
  QLineEdit* name_;
};

}  // namespace quill
