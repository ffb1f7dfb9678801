/*
 * Tests the decimal functions. parseNumber reads plain decimal text into an exact mpq_class
 * fraction and throws Error otherwise, and isNumber agrees with it. fixedText rounds to a given
 * number of decimals, smallDecimal reads text into a long long count of units with a scale, and
 * numberText prints at most fifteen significant digits.
 */
#include "base/decimal.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace quill {

TEST(Decimal, ParsesDecimalTextsExactly) {
  EXPECT_EQ(parseNumber("0.1") * 3, parseNumber("0.3")) << "no binary floating point";
  try {
    parseNumber("abc");
  } catch (const Error& e) {
    // The error message quotes the rejected text.
    EXPECT_STREQ(e.what(), "“abc”不是有效的数字");
  }
}

// Only plain decimals are numbers: an optional leading "-", digits and at
// most one "."; outer blanks are allowed, nothing else.
TEST(Decimal, OnlyPlainDecimalsAreNumbers) {
  struct Case {
    const char* text;
    const char* value;  // the exact value as a fraction, or nullptr: not a number
  } cases[] = {
      {"12", "12"},
      {"-12.50", "-25/2"},
      {" -12.50 ", "-25/2"},
      {"0.125", "1/8"},
      {".5", "1/2"},
      {"5.", "5"},
      {"-0", "0"},
      {"007", "7"},
      {"1234.555", "246911/200"},
      {"123456789012345.675", "4938271560493827/40"},
      {"12345678901234567890.12345", "246913578024691357802469/20000"},
      // Exponents.
      {"1e3", nullptr},
      {"1E3", nullptr},
      {"1.5E3", nullptr},
      {"25e-2", nullptr},
      {"1e", nullptr},
      // Signs other than one leading minus.
      {"+3", nullptr},
      {"--1", nullptr},
      {"3-", nullptr},
      {"- 3", nullptr},
      // Thousands separators and inner blanks.
      {"1,000", nullptr},
      {"1,000.00", nullptr},
      {"1 000", nullptr},
      {"1'000", nullptr},
      {"1_000", nullptr},
      // Full-width digits, point and minus; other scripts.
      {"１２", nullptr},
      {"１２.５", nullptr},
      {"12．5", nullptr},
      {"－12", nullptr},
      {"١٢", nullptr},
      // Other faults.
      {"", nullptr},
      {" ", nullptr},
      {".", nullptr},
      {"-", nullptr},
      {"-.", nullptr},
      {"1.2.3", nullptr},
      {"abc", nullptr},
      {"12元", nullptr},
      {"0x10", nullptr},
      {"inf", nullptr},
      {"nan", nullptr},
      {"1.0e-2", nullptr},
  };
  // Each text is checked by isNumber and by parseNumber, which either gives the exact fraction or
  // throws Error. Fractions are reduced: "1234.555" is 1234555/1000, which is 246911/200.
  for (const Case& c : cases) {
    EXPECT_EQ(isNumber(c.text), c.value != nullptr) << "“" << c.text << "”";
    if (c.value)
      EXPECT_EQ(parseNumber(c.text), mpq_class(c.value)) << c.text;
    else
      EXPECT_THROW(parseNumber(c.text), Error) << c.text;
  }
}

// Ties go away from zero, and a result that rounds to zero loses its minus: -0.004 and the
// 18-decimal negative case give plain zeros. Carries run through every digit, so 99.995 becomes
// 100.00.
TEST(Decimal, RoundsHalfAwayFromZero) {
  struct Case {
    const char* value;
    int decimals;
    const char* text;
  } cases[] = {
      {"0.125", 2, "0.13"},
      {"-0.125", 2, "-0.13"},
      {"10.005", 2, "10.01"},
      {"2.5", 0, "3"},
      {"-2.5", 0, "-3"},
      {"0.004", 2, "0.00"},
      {"-0.004", 2, "0.00"},
      {"-0.005", 2, "-0.01"},
      {"1234567.8", 2, "1234567.80"},
      {"0", 2, "0.00"},
      {"99.995", 2, "100.00"},
      {"1234.555", 2, "1234.56"},
      {"-1234.555", 2, "-1234.56"},
      {"1234.554", 2, "1234.55"},
      {"1000", 2, "1000.00"},
      {".5", 2, "0.50"},
      {"5.", 2, "5.00"},
      {"0.0049999999999999999", 2, "0.00"},
      // Fifteen digits and more stay exact: no binary floating point.
      {"123456789012345.675", 2, "123456789012345.68"},
      {"999999999999999.995", 2, "1000000000000000.00"},
      {"12345678901234567.005", 2, "12345678901234567.01"},
      {"0.105", 2, "0.11"},
      {"1.015", 2, "1.02"},
      // Near and past what fits a machine word, and many decimals.
      {"9223372036854775807", 2, "9223372036854775807.00"},
      {"-9223372036854775808.5", 0, "-9223372036854775809"},
      {"123456789012345678901234.565", 2, "123456789012345678901234.57"},
      {"-0.000000000000000000005", 18, "0.000000000000000000"},
      {"0.0000000000000000005", 18, "0.000000000000000001"},
      {"922337203685477.5807", 18, "922337203685477.580700000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixedText(parseNumber(c.value), c.decimals), c.text) << c.value;
  // Every decimal of -2/3 after the point is 6, so the eighteenth decimal rounds up to 7. 1/8 is
  // the tie 0.125 and goes to 0.13.
  EXPECT_EQ(fixedText(mpq_class(-2, 3), 18), "-0.666666666666666667");
  EXPECT_EQ(fixedText(mpq_class(1, 8), 2), "0.13");
}

// A SmallDecimal is units divided by ten to the power of scale, keeping trailing zeros: "12.50" is
// 1250 with scale 2. In these cases eighteen digits and a scale of 18 are read. The nineteen-digit
// "1234567890123456789" and a scale of 19 are refused, though that number fits in a long long.
TEST(Decimal, SmallDecimalReadsWhatFitsAMachineWordAndNothingElse) {
  struct Case {
    const char* text;
    long long units;
    int scale;
  } fits[] = {
      {"12.50", 1250, 2},          {" -0.5 ", -5, 1},       {"7", 7, 0},
      {"1500.", 1500, 0},          {".25", 25, 2},          {"999999999999999999", 999999999999999999, 0},
      {".000000000000000001", 1, 18},
  };
  for (const Case& c : fits) {
    const std::optional<SmallDecimal> d = smallDecimal(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(d->units, c.units) << c.text;
    EXPECT_EQ(d->scale, c.scale) << c.text;
  }
  // Not numbers, or numbers only exact arithmetic holds: each left to parseNumber.
  for (const char* other : {"", "abc", "1,000", "12元", "1e", "1234567890123456789", "1e19", "+7", "1.5E3", "25e-2",
                            "9223372036854775807e1", "0.0000000000000000001", "1e-19"})
    EXPECT_FALSE(smallDecimal(other)) << other;
}

// numberText rounds to fifteen significant digits and drops trailing zeros. For 123456789012345678
// the sixteenth digit, 6, raises the fifteenth from 5 to 6, giving 123456789012346000, and
// 9.9999999999999999 rounds to 10.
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
