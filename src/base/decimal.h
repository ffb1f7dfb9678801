#pragma once
// Exact decimal arithmetic for amounts and rates, on GMP rationals. Never binary
// floating point: "0.125" rounds to "0.13" because it is exactly 0.125.
// Include only where numbers are computed; <gmpxx.h> is not a light header.
#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quill {

// Parses a plain decimal, the only numbers the client knows: an optional
// leading "-", then ASCII digits with at most one "." among them ("12",
// "-0.5", ".5", "5."), optionally between blanks. Exponents ("1e3"), a "+",
// thousands separators ("1,000.00"), inner blanks ("1 000") and full-width
// digits ("１２") are not numbers. Throws quill::Error with an operator
// message naming the text when it is not a number.
mpq_class parseNumber(const std::string& text);
// Whether parseNumber would accept the text.
bool isNumber(const std::string& text);

// A number read without GMP: units / 10^scale.
struct SmallDecimal {
  int64_t units;
  int scale;  // 0..18
};
// The value of a text that isNumber accepts and that has at most 18 digits:
// nearly every amount. nullopt for any other text (parseNumber still
// reads the numbers among them).
std::optional<SmallDecimal> smallDecimal(const std::string& text);

// The shortest decimal text of a number with at most 15 significant digits,
// rounded half away from zero: 5, 3.5, -0.125, 0.333333333333333.
std::string numberText(const mpq_class& value);
// Fixed number of decimals, rounded half away from zero: fixedText(0.125, 2) == "0.13".
std::string fixedText(const mpq_class& value, int decimals);

}  // namespace quill
