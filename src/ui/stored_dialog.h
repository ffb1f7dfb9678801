#pragma once
// The window of a stored material: a dialog with a system menu and a close
// button that frees itself when closed, holding the hidden edits ID and NAME
// that name the material it shows. Forms with a frame of their own derive from
// it and add only their content.
//
// Closing it unsaved (its cancel button, the close button, Esc) after the
// operator changed an entry asks "内容已修改，是否保存？" first. The grids feed
// a changed flag as the operator edits them; the form's own fields (edits,
// date pickers, lists, cell blocks) are compared with what they held when the
// window was shown or last saved.
#include <QDialog>
#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "ui/stored_form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSize;

namespace quill {

class Operator;

class StoredDialog : public QDialog, public StoredForm {
  Q_OBJECT
 public:
  void setMaterialId(const std::string& id) override;
  void setFileName(const std::string& fileName) override;
  std::string materialId() const override;
  std::string fileName() const override;
  QDialog* dialog() override { return this; }

  // Whether the operator changed an entry since the window was shown or its
  // material last saved.
  bool entriesChanged() const;
  // Every way of closing without saving ends here: changed entries are not
  // dropped without the operator's answer. "保存" closes only when the save
  // succeeded; "取消" keeps the window open.
  void reject() override;

 protected:
  StoredDialog(Operator& op, QWidget* parent);

  // "保存" (Button1) and "取消" (CancelButton) of `size`, wired to save() and
  // close(); the form places them.
  std::pair<QPushButton*, QPushButton*> makeSaveCancel(const QSize& size);
  // The status bar: one panel 20 high, the button face with link-coloured text.
  QLabel* makeStatusBar();

  // An entry changed by other means than an edit in a grid (an import).
  void markChanged();
  // What the window shows is stored (after a save or a delete): nothing to ask.
  void markUnchanged();

  void showEvent(QShowEvent* event) override;

 private:
  using FieldValues = std::vector<std::pair<QPointer<QWidget>, QString>>;
  FieldValues fieldValues() const;

  Operator& op_;
  QLineEdit* id_;
  QLineEdit* name_;
  bool watching_ = false;
  bool changed_ = false;
  FieldValues shown_;
};

}  // namespace quill
