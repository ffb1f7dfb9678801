#pragma once
// The contract of every form that saves a material (returns, statements,
// detail lists, insurance returns): its identity (the hidden edits ID and
// NAME), initContent from a stored material, save, and view mode. Every such
// form is created through one registry keyed by material type code, so the
// chooser, the lists and the history search open them all the same way.
#include <string>

#include "store/material_types.h"
#include "store/materials.h"
#include "ui/working_form.h"

class QDialog;
class QWidget;

namespace quill {

class StoredForm {
 public:
  virtual ~StoredForm() = default;
  virtual void setMaterialId(const std::string& id) = 0;  // ID
  virtual void setFileName(const std::string& fileName) = 0;  // NAME
  virtual std::string materialId() const = 0;
  virtual std::string fileName() const = 0;
  // Fills the form from a stored material's content.
  virtual void initContent(const MaterialContent& content) = 0;
  // Makes the form a new material of `period`: a new id, no file name, the
  // header of a new one, and this period in place of the one it proposes.
  // Throws quill::Error with the operator's message when no new one may be
  // begun now.
  virtual void startNewFor(const Period& period) = 0;
  // A new material, before it is shown: a form that can start from the
  // newest earlier material of its kind does so here (asking first where it
  // copies rows), and names it in its status bar. Nothing is saved.
  virtual void startNew() {}
  // Validates and saves (the save button).
  virtual void save() = 0;
  // No save button, pickers disabled, nothing editable, cancel reads "返回"
  // where the form's caller says so.
  virtual void setViewMode() = 0;
  // The index status code of the material shown, for a form that shows
  // something by it (the detail list its declaration date); by default nothing.
  virtual void showStatus(const std::string& statusCode) { (void)statusCode; }
  // The modal window itself.
  virtual QDialog* dialog() = 0;
};

// The form of a material type, or nullptr when the type has no form yet.
StoredForm* createStoredForm(const std::string& typeCode, const FormContext& context,
                             QWidget* parent = nullptr);
// The same, telling the operator when the type has no form yet.
StoredForm* createStoredFormOrSay(const std::string& typeCode, const FormContext& context,
                                  QWidget* parent = nullptr);

}  // namespace quill
