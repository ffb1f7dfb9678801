#pragma once
// A periodic return form: the header base (title, period, taxpayer header,
// declaration block) around the detail grids that its ReturnDefinition declares,
// with save, cancel, view mode and the status bar. Modal; frees itself when
// closed.
#include <QDialog>
#include <memory>

#include "returns/return_definition.h"
#include "ui/working_form.h"

class QDateEdit;
class QLabel;

namespace quill {

class CellBlock;
class EditGrid;

class ReturnForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kMaxHeight = 600;

  ReturnForm(const FormContext& context, const ReturnDefinition& def, QWidget* parent = nullptr);
  ~ReturnForm() override;

  const ReturnDefinition& definition() const { return def_; }
  // The hidden identity edits ID and NAME.
  void setMaterialId(const std::string& id);
  void setFileName(const std::string& fileName);
  std::string materialId() const;
  std::string fileName() const;
  // Fills the form from a stored material's content (InitMainTable and the grids).
  void initContent(const MaterialContent& content);
  // No save button, period pickers disabled, nothing editable.
  void setViewMode();
  // Validates and saves (the save button).
  void save();

  EditGrid* detailGrid(int index) const;
  CellBlock* headerGrid() const;
  CellBlock* declarationGrid() const;
  // The status bar's text.
  QString statusText() const;

 protected:
  const FormContext& context() const { return context_; }

 private:
  void buildFrame();
  void showHeader();
  void showPeriod(const Period& period);
  Period period() const;
  HeaderCells declaration() const;
  std::vector<struct PickEntry> pickList(int grid, int row, int column) const;

  FormContext context_;
  const ReturnDefinition& def_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The form of a return kind (the kind numbers of the chooser), or nullptr for
// a kind whose form does not exist yet.
ReturnForm* createReturnForm(int kind, const FormContext& context, QWidget* parent = nullptr);
// The same, telling the operator when the kind has no form yet.
ReturnForm* createReturnFormOrSay(int kind, const FormContext& context, QWidget* parent = nullptr);

}  // namespace quill
