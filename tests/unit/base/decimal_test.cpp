#include "base/decimal.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace quill {

TEST(Decimal, ParsesDecimalTextsExactly) {
  EXPECT_EQ(parseNumber("0.1") * 3, parseNumber("0.3")) << "no binary floating point";
  EXPECT_EQ(parseNumber(" -12.50 "), mpq_class(-25, 2));
  EXPECT_EQ(parseNumber("+3"), 3);
  EXPECT_EQ(parseNumber(".5"), mpq_class(1, 2));
  EXPECT_EQ(parseNumber("5."), 5);
  EXPECT_EQ(parseNumber("1.5E3"), 1500);
  EXPECT_EQ(parseNumber("25e-2"), mpq_class(1, 4));
  for (const char* bad : {"", " ", "abc", "1,000", "1.2.3", "--1", "1e", "1e5000", "12元", "."})
    EXPECT_THROW(parseNumber(bad), Error) << bad;
  try {
    parseNumber("abc");
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "“abc”不是有效的数字");
  }
}

TEST(Decimal, RoundsHalfAwayFromZero) {
  struct Case {
    const char* value;
    int decimals;
    const char* text;
  } cases[] = {
      {"0.125", 2, "0.13"},   {"-0.125", 2, "-0.13"}, {"10.005", 2, "10.01"}, {"2.5", 0, "3"},
      {"-2.5", 0, "-3"},      {"0.004", 2, "0.00"},   {"-0.004", 2, "0.00"},  {"1234567.8", 2, "1234567.80"},
      {"0", 2, "0.00"},       {"99.995", 2, "100.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixedText(parseNumber(c.value), c.decimals), c.text) << c.value;
}

TEST(Decimal, NumberTextHasAtMostFifteenSignificantDigits) {
  struct Case {
    mpq_class value;
    const char* text;
  } cases[] = {
      {parseNumber("0.05") * 100, "5"},
      {parseNumber("0.035") * 100, "3.5"},
      {parseNumber("-0.125"), "-0.125"},
      {mpq_class(1, 3), "0.333333333333333"},
      {mpq_class(2, 3), "0.666666666666667"},
      {parseNumber("123456789012345678"), "123456789012346000"},
      {parseNumber("0.000012"), "0.000012"},
      {parseNumber("9.9999999999999999"), "10"},
      {0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text);
}

}  // namespace quill
