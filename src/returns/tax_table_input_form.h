#pragma once
// The input list: this month's entered materials of one data class (reopen,
// delete) and declared ones (view), and new ones through the kind chooser.
// The return list and the insurance list differ only by their InputListKind.
#include <vector>

#include "store/declaration_lists.h"
#include "ui/month_pickers.h"
#include "returns/tax_table_type_form.h"
#include "ui/working_form.h"

namespace quill {

class Grid;

class TTaxTableInputForm : public WorkingForm {
  Q_OBJECT
 public:
  explicit TTaxTableInputForm(const FormContext& context, QWidget* parent = nullptr);
  TTaxTableInputForm(const FormContext& context, const InputListKind& kind,
                     QWidget* parent = nullptr);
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

 protected:
  // The chooser "新增申报表" (or the kind's new button) opens.
  virtual TtaxTableTypeForm* makeChooser();

 private:
  void fill(Grid* grid, const std::vector<ListRow>& rows);
  void openStored(const ListRow& row, const std::string& fileName, bool viewing);
  void remove(int index, const std::string& typeCode);

  const InputListKind& kind_;
  MonthPickers month_;
  Grid* declared_;
  Grid* entered_;
  std::vector<ListRow> enteredRows_;
  std::vector<ListRow> declaredRows_;
  ModalRunner runner_ = runModal;
};

}  // namespace quill
