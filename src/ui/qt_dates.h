#pragma once
// Dates between the logic and Qt's date widgets.
#include <QDate>

#include "base/dates.h"

namespace quill {

inline QDate toQDate(const Date& d) { return QDate(d.year, d.month, d.day); }
inline Date fromQDate(const QDate& d) { return Date{d.year(), d.month(), d.day()}; }

}  // namespace quill
