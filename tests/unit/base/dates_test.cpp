/*
 * Tests date parsing, text forms, month bounds and signed day counts.
 */
#include "base/dates.h"

#include <gtest/gtest.h>

namespace quill {

// Only zero-padded YYYY-MM-DD with a real day passes. 1900 is not a leap year but 2000 is, and a
// trailing blank fails.
TEST(Dates, ParsesOnlyRealIsoDates) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"2007-01-31", true}, {"2008-02-29", true},  {"2000-02-29", true},  {"1900-02-29", false},
      {"2007-02-29", false}, {"2007-04-31", false}, {"2007-13-01", false}, {"2007-1-01", false},
      {"20070101", false},   {"2007-01-01 ", false}, {"", false},          {"2007-0a-01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parseIsoDate(c.text).has_value(), c.valid) << c.text;
}

TEST(Dates, FormatsAndBoundsMonths) {
  Date d{2008, 2, 14};
  EXPECT_EQ(isoText(d), "2008-02-14");
  EXPECT_EQ(compactText(d), "20080214");
  EXPECT_EQ(isoText(firstDayOfMonth(d)), "2008-02-01");
  EXPECT_EQ(isoText(lastDayOfMonth(d)), "2008-02-29");
  EXPECT_EQ(isoText(lastDayOfMonth({2007, 12, 3})), "2007-12-31");
  EXPECT_EQ(parseIsoDate("2007-12-03"), (Date{2007, 12, 3}));
}

}  // namespace quill

namespace quill {

// daysBetween gives to minus from, negative when to is earlier. From 1970-01-01 to 2026-12-11 is
// 56 years of 365 days plus 14 leap days, 20454, plus 344 days into 2026, giving 20798.
TEST(Dates, CountsDaysAcrossMonthsYearsAndLeapDays) {
  struct Case {
    Date from, to;
    int days;
  } cases[] = {
      {{2026, 12, 11}, {2026, 12, 11}, 0},  {{2026, 12, 11}, {2026, 12, 15}, 4},
      {{2026, 12, 15}, {2026, 12, 11}, -4}, {{2026, 12, 31}, {2027, 1, 1}, 1},
      {{2024, 2, 28}, {2024, 3, 1}, 2},     {{2100, 2, 28}, {2100, 3, 1}, 1},
      {{2000, 2, 28}, {2000, 3, 1}, 2},     {{1970, 1, 1}, {2026, 12, 11}, 20798},
  };
  for (const Case& c : cases)
    EXPECT_EQ(daysBetween(c.from, c.to), c.days) << isoText(c.from) << " .. " << isoText(c.to);
}

}  // namespace quill
