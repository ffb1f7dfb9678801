#pragma once
// The enterprise income tax annual return window: eleven tabs (the main
// return and its ten schedules) over the grids that returns/annual.h
// declares, save and cancel below them. Its frame differs from the periodic
// returns' header base, so it is a stored form of its own. Modal; frees
// itself when closed.
#include <memory>

#include "returns/annual.h"
#include "ui/stored_dialog.h"
#include "ui/working_form.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace quill {

class CellBlock;
class EditGrid;

class TEnIncomeperYearForm : public StoredDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  explicit TEnIncomeperYearForm(const FormContext& context, QWidget* parent = nullptr);
  ~TEnIncomeperYearForm() override;

  void initContent(const MaterialContent& content) override;
  void startNewFor(const Period& period) override;
  // A new return: the prior-year columns from last year's stored return,
  // named in the status bar.
  void startNew() override;
  // Checks and saves; a failed check or write leaves the form open with every entry.
  void save() override;
  void setViewMode() override;

  QTabWidget* tabs() const;
  EditGrid* grid(annual::Grid grid) const;
  CellBlock* taxpayerGrid() const;
  QDateEdit* beginPicker() const;
  QDateEdit* endPicker() const;
  QLineEdit* taxRegCodeEdit() const;
  QPushButton* saveButton() const;
  QPushButton* cancelButton() const;
  QString statusText() const;

 private:
  QWidget* makeTab(const annual::Tab& tab, bool first);
  void showTaxpayer();
  AnnualInput input() const;

  FormContext context_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quill
