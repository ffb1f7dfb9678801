#pragma once
// The filing calendar on the main window: the obligations of a month as a
// table (kind, period, filing deadline, payment deadline, state, days left),
// overdue rows and rows due within five days marked, a month picker, and a
// double-click or Enter that opens the row's stored material in its form
// (read-only once uploaded) or a new one of that kind for that period.
// Without dictionaries it says that synchronisation must come first.
#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

#include "queries/filing_calendar.h"
#include "ui/working_form.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace quill {

class FilingCalendarModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kKind, kPeriod, kFiling, kPayment, kState, kDaysLeft, kColumns };
  // The row's Urgency as an int.
  static constexpr int UrgencyRole = Qt::UserRole + 1;

  explicit FilingCalendarModel(QObject* parent = nullptr);
  void setRows(std::vector<Obligation> rows);
  const std::vector<Obligation>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<Obligation> rows_;
};

class TFilingCalendarForm : public QWidget {
  Q_OBJECT
 public:
  explicit TFilingCalendarForm(const FormContext& context, QWidget* parent = nullptr);
  void setModalRunner(ModalRunner runner) { runner_ = std::move(runner); }

  // The month shown (its first day).
  Date month() const { return month_; }
  // Shows the obligations of the month of `day`.
  void showMonth(const Date& day);
  const std::vector<Obligation>& rows() const { return model_->rows(); }
  QTableView* table() const { return table_; }

 public slots:
  // Reads the dictionaries of the session and the index again.
  void refresh();
  // Opens the material of a row, or a new one for its period; then refreshes.
  void openRow(int row);

 signals:
  // "数据同步" of the view without dictionaries.
  void syncRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openStored(const Obligation& o);
  void openNew(const Obligation& o);
  void showPicker();

  FormContext context_;
  ModalRunner runner_ = runModal;
  Date month_;
  bool followToday_ = true;  // the month moves on with today until one is picked
  FilingCalendarModel* model_;
  QWidget* content_;
  QWidget* noDictionaries_;
  QDateEdit* picker_;
  std::vector<QWidget*> monthControls_;  // the picker, its label and buttons
  QLabel* summary_;
  QTableView* table_;
};

}  // namespace quill
