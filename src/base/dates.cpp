/*
 * Checks, formats and parses calendar dates, counts the days between two dates through a day
 * number from 1970-01-01, and reads today's local date. Each parser returns a Date only when
 * isValidDate accepts it.
 */
#include "base/dates.h"

#include <cstdio>
#include <ctime>

namespace quill {

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2) {
    // Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return days[month - 1];
}

bool isValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month);
}

std::string isoText(const Date& d) {
  char buf[16];
  // The modulo keeps each field within its width so the text fits the buffer; year 12345, month 1,
  // day 2 comes out as 2345-01-02.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year % 10000, d.month % 100, d.day % 100);
  return buf;
}

std::string compactText(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return buf;
}

std::optional<Date> parseIsoDate(const std::string& t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  // Every position but the two dashes must be an ASCII digit, so signs and blanks are refused.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  auto num = [&](size_t pos, size_t len) {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  Date d{num(0, 4), num(5, 2), num(8, 2)};
  if (!isValidDate(d.year, d.month, d.day)) return std::nullopt;
  return d;
}

std::optional<Date> parseShortDate(const std::string& t) {
  if (t.size() < 8 || t.size() > 10) return std::nullopt;
  const char sep = t[4];
  if (sep != '-' && sep != '/' && sep != '.') return std::nullopt;
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int part = 0;
  for (char ch : t) {
    if (ch == sep) {
      // A third separator means too many parts; checking here also keeps the index within parts.
      if (++part > 2) return std::nullopt;
    } else if (ch >= '0' && ch <= '9') {
      parts[part] = parts[part] * 10 + (ch - '0');
      ++digits[part];
    } else {
      return std::nullopt;
    }
  }
  // Exactly two separators, a four-digit year and one or two digits each for month and day:
  // 2024/3/7 passes, 2024/003/7 does not.
  if (part != 2 || digits[0] != 4 || digits[1] < 1 || digits[1] > 2 || digits[2] < 1 ||
      digits[2] > 2)
    return std::nullopt;
  if (!isValidDate(parts[0], parts[1], parts[2])) return std::nullopt;
  return Date{parts[0], parts[1], parts[2]};
}

Date firstDayOfMonth(const Date& d) { return {d.year, d.month, 1}; }
Date lastDayOfMonth(const Date& d) { return {d.year, d.month, daysInMonth(d.year, d.month)}; }

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// days_from_civil), exact for every year.
long daysFromCivil(const Date& d) {
  // Years start in March so the leap day falls last; for 1970-01-01: y 1969, era 4, yoe 369, mp
  // 10, doy 306, doe 135080, giving 0.
  const long y = d.year - (d.month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long mp = (d.month + 9) % 12;  // March is 0
  const long doy = (153 * mp + 2) / 5 + d.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
}  // namespace

int daysBetween(const Date& from, const Date& to) {
  return static_cast<int>(daysFromCivil(to) - daysFromCivil(from));
}

Date SystemClock::today() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // tm_year counts from 1900 and tm_mon from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace quill
