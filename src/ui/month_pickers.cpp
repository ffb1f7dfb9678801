/*
 * Builds a labelled pair of disabled date pickers on a layout row and fills them with a month's
 * first and last day; add comes before show, since show writes through the two pointers add
 * returns.
 */
#include "ui/month_pickers.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/qt_dates.h"

namespace quill {

MonthPickers MonthPickers::add(QHBoxLayout* row, QWidget* parent, const char* label) {
  MonthPickers p{new QDateEdit(parent), new QDateEdit(parent)};
  p.from->setObjectName("DateTimePicker1");
  p.to->setObjectName("DateTimePicker2");
  row->addWidget(new QLabel(QString::fromUtf8(label), parent));
  for (QDateEdit* e : {p.from, p.to}) {
    e->setDisplayFormat("yyyy-MM-dd");
    e->setEnabled(false);
    row->addWidget(e);
    if (e == p.from) row->addWidget(new QLabel("至", parent));
  }
  return p;
}

void MonthPickers::show(const Date& today) const {
  from->setDate(toQDate(firstDayOfMonth(today)));
  to->setDate(toQDate(lastDayOfMonth(today)));
}

}  // namespace quill
