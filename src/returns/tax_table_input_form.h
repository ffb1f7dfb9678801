#pragma once
// The return input list: this month's entered returns (reopen, delete) and
// declared returns (view), and new returns through the kind chooser.
#include <vector>

#include "returns/declaration_lists.h"
#include "returns/month_pickers.h"
#include "returns/tax_table_type_form.h"
#include "ui/working_form.h"

namespace quill {

class Grid;

class TTaxTableInputForm : public WorkingForm {
  Q_OBJECT
 public:
  explicit TTaxTableInputForm(const FormContext& context, QWidget* parent = nullptr);
  void setModalRunner(ModalRunner runner) { runner_ = std::move(runner); }

  Grid* enteredGrid() const { return entered_; }
  Grid* declaredGrid() const { return declared_; }

  // Rebuilds both grids from the index.
  void rebuild();
  // "新增申报表".
  void newReturn();
  // The link handlers: a click on an anchor of a grid, row counted from the heading.
  void enteredLinkClicked(const QString& href, int row, int column);
  void declaredLinkClicked(const QString& href, int row, int column);

 private:
  void fill(Grid* grid, const std::vector<ListRow>& rows);
  void openStored(const ListRow& row, const std::string& fileName, bool viewing);
  void remove(int index, const std::string& typeCode);

  MonthPickers month_;
  Grid* declared_;
  Grid* entered_;
  std::vector<ListRow> enteredRows_;
  std::vector<ListRow> declaredRows_;
  ModalRunner runner_ = runModal;
};

}  // namespace quill
