#pragma once
// A periodic return form: the header base (title, period, taxpayer header,
// declaration block) around the grids and sheets that its ReturnDefinition
// declares, with save, cancel, view mode and the status bar. Modal; frees
// itself when closed.
//
// A form with oddities subclasses it and overrides the hooks below; the most
// derived constructor calls build() once, so the hooks are its own.
#include <memory>
#include <optional>

#include "returns/return_definition.h"
#include "ui/stored_dialog.h"
#include "ui/working_form.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quill {

class CellBlock;
class EditGrid;

class ReturnForm : public StoredDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kMaxHeight = 600;
  static constexpr int kLeft = 40;
  static constexpr int kBlockWidth = 712;

  ReturnForm(const FormContext& context, const ReturnDefinition& def, QWidget* parent = nullptr);
  ~ReturnForm() override;

  const ReturnDefinition& definition() const { return def_; }
  // Fills the form from a stored material's content (InitMainTable and the grids).
  void initContent(const MaterialContent& content) override;
  void startNewFor(const Period& period) override;
  // A new return: offers to start from the newest return of its kind of an
  // earlier period; on OK its grids take that return's carried rows.
  void startNew() override;
  // No save button, period pickers disabled, nothing editable.
  void setViewMode() override;
  // Validates and saves (the save button).
  void save() override;

  EditGrid* detailGrid(int index) const;
  CellBlock* headerGrid() const;
  CellBlock* declarationGrid() const;
  QPushButton* saveButton() const;
  QPushButton* cancelButton() const;
  // The status bar's text.
  QString statusText() const;

 protected:
  // Builds the window; called once by the most derived constructor.
  void build();
  // Hooks. Where the frame (title, header, body, declaration) goes: by
  // default the window; a form with tabs gives its first tab's layout.
  virtual QVBoxLayout* framePage(QVBoxLayout* window) { return window; }
  // The header block under the title: the header base's period row and
  // taxpayer header, or the definition's header of its own.
  virtual void addHeaderBlock(QVBoxLayout* layout);
  // The body between the header grid and the declaration block: by
  // default each grid under its sub-title (a tab frame puts them in tabs).
  virtual void addBody(QVBoxLayout* layout);
  // The declaration block (a form with a variant one builds its own).
  virtual void addDeclarationBlock(QVBoxLayout* layout);
  // A check of the form's own after the definition's, before anything is
  // written; the message stops the save.
  virtual std::optional<std::string> extraCheck() { return std::nullopt; }

  // Makes a grid widget for grid `index` of the definition, wired to the
  // status bar and the operator's hints.
  EditGrid* makeGrid(int index, QWidget* parent);
  const FormContext& context() const { return context_; }
  // The width of the blocks and grids.
  int blockWidth() const;

 private:
  void addBaseHeader(QVBoxLayout* layout);
  void addOwnHeader(QVBoxLayout* layout);
  void addOwnDeclaration(QVBoxLayout* layout);
  BlockCells ownCells(const CellBlock* block) const;
  void showOwnBlock(CellBlock* block, const BlockCells& cells);
  void showHeader();
  void showPeriod(const Period& period);
  Period period() const;
  HeaderCells declaration() const;

  FormContext context_;
  const ReturnDefinition& def_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quill
