#pragma once
// The history searches of section 6: one working form driven by a search
// table (dates, status and kind choices, result grids with links), opening
// every found material read-only in the form it was entered with.
#include <vector>

#include "queries/history_search.h"
#include "ui/working_form.h"

class QComboBox;
class QDateEdit;
class QPushButton;

namespace quill {

class Grid;

class HistorySearchForm : public WorkingForm {
  Q_OBJECT
 public:
  HistorySearchForm(const FormContext& context, const history::SearchTable& table,
                    QWidget* parent = nullptr);
  void setModalRunner(ModalRunner runner) { runner_ = std::move(runner); }

  const history::SearchTable& table() const { return table_; }
  QDateEdit* fromPicker() const { return from_; }
  QDateEdit* toPicker() const { return to_; }
  QComboBox* kindList() const { return kinds_; }  // nullptr without a kind choice
  QComboBox* statusList() const { return statuses_; }
  Grid* grid(size_t index) const { return grids_.at(index); }
  size_t gridCount() const { return grids_.size(); }

  // "查询".
  void query();
  // A link click in grid `index`, row counted from the heading.
  void linkClicked(size_t index, const QString& href, int row, int column);

 private:
  void fill(size_t index, const std::vector<history::FoundRow>& rows);
  void open(const history::FoundRow& row);

  const history::SearchTable& table_;
  QDateEdit* from_;
  QDateEdit* to_;
  QComboBox* kinds_ = nullptr;
  QComboBox* statuses_;
  std::vector<Grid*> grids_;
  std::vector<std::vector<history::FoundRow>> found_;
  ModalRunner runner_ = runModal;
};

class TSearchDeclareInfoForm : public HistorySearchForm {
  Q_OBJECT
 public:
  explicit TSearchDeclareInfoForm(const FormContext& context, QWidget* parent = nullptr);
};

class TSearchShbInfoForm : public HistorySearchForm {
  Q_OBJECT
 public:
  explicit TSearchShbInfoForm(const FormContext& context, QWidget* parent = nullptr);
};

class TSearchCwForm : public HistorySearchForm {
  Q_OBJECT
 public:
  explicit TSearchCwForm(const FormContext& context, QWidget* parent = nullptr);
};

class TSearchPersonalTaxForm : public HistorySearchForm {
  Q_OBJECT
 public:
  explicit TSearchPersonalTaxForm(const FormContext& context, QWidget* parent = nullptr);
};

}  // namespace quill
