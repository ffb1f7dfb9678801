#pragma once
// "申报日期：" (or another label) with the two disabled date pickers of the return lists, showing
// the first and the last day of the current month.
#include "base/dates.h"

class QDateEdit;
class QHBoxLayout;
class QWidget;

namespace quill {

struct MonthPickers {
  QDateEdit* from = nullptr;  // DateTimePicker1
  QDateEdit* to = nullptr;    // DateTimePicker2

  // Adds the label and both pickers to a row.
  static MonthPickers add(QHBoxLayout* row, QWidget* parent, const char* label = "申报日期：");
  void show(const Date& today) const;
};

}  // namespace quill
