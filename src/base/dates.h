#pragma once
#include <memory>
#include <optional>
#include <string>

namespace quill {

// A calendar date without time of day.
struct Date {
  int year = 0;
  int month = 0;
  int day = 0;

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

bool isValidDate(int year, int month, int day);
int daysInMonth(int year, int month);

// "yyyy-mm-dd", the form of every date in stored content.
std::string isoText(const Date& d);
// "yyyymmdd", the form used in file names.
std::string compactText(const Date& d);
// Parses "yyyy-mm-dd" strictly; nullopt for anything else or an impossible date.
std::optional<Date> parseIsoDate(const std::string& text);

// Parses a date as short date formats write it, year first: "yyyy-m-d",
// "yyyy/m/d" or "yyyy.m.d" with one or two digits for month and day (and
// "yyyy-mm-dd"); nullopt for anything else or an impossible date.
std::optional<Date> parseShortDate(const std::string& text);

Date firstDayOfMonth(const Date& d);
Date lastDayOfMonth(const Date& d);
// Days from `from` to `to`: positive when `to` is later, 0 on the same day.
int daysBetween(const Date& from, const Date& to);

// The one source of today's date. Everything that needs "today" asks a Clock,
// so tests can fix the date.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() const = 0;
};

class SystemClock final : public Clock {
 public:
  Date today() const override;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(Date d) : date_(d) {}
  Date today() const override { return date_; }
  void set(Date d) { date_ = d; }

 private:
  Date date_;
};

}  // namespace quill
