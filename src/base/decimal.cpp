#include "base/decimal.h"

#include <cctype>

#include "base/error.h"

namespace quill {

namespace {

mpz_class pow10(long n) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n));
  return r;
}

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A plain decimal: [-]digits[.digits], at least one digit, between blanks.
bool parse(const std::string& text, mpq_class& out) {
  size_t i = 0, n = text.size();
  while (i < n && blank(text[i])) ++i;
  while (n > i && blank(text[n - 1])) --n;
  const bool negative = i < n && text[i] == '-';
  if (negative) ++i;
  std::string digits;
  long fraction = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;  // an exponent, a separator, a blank inside, a second point
    }
  }
  if (digits.empty()) return false;
  out = mpq_class(mpz_class(digits, 10), pow10(fraction));
  out.canonicalize();
  if (negative) out = -out;
  return true;
}

// |value| rounded half away from zero to a whole number.
mpz_class roundedMagnitude(const mpq_class& value) {
  mpq_class half = abs(value) + mpq_class(1, 2);
  mpz_class r;
  mpz_fdiv_q(r.get_mpz_t(), half.get_num_mpz_t(), half.get_den_mpz_t());
  return r;
}

}  // namespace

mpq_class parseNumber(const std::string& text) {
  mpq_class out;
  if (!parse(text, out)) throw Error("“" + text + "”不是有效的数字");
  return out;
}

bool isNumber(const std::string& text) {
  mpq_class out;
  return parse(text, out);
}

std::string fixedText(const mpq_class& value, int decimals) {
  mpz_class n = roundedMagnitude(value * mpq_class(pow10(decimals)));
  std::string digits = n.get_str(10);
  if (decimals > 0) {
    if (digits.size() <= static_cast<size_t>(decimals))
      digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
  }
  return (n != 0 && value < 0) ? "-" + digits : digits;
}

std::string numberText(const mpq_class& value) {
  if (value == 0) return "0";
  // The decimal exponent of the leading digit.
  mpq_class magnitude = abs(value);
  mpz_class whole;
  mpz_fdiv_q(whole.get_mpz_t(), magnitude.get_num_mpz_t(), magnitude.get_den_mpz_t());
  long exponent;
  if (whole > 0) {
    exponent = static_cast<long>(whole.get_str(10).size()) - 1;
  } else {
    exponent = -1;
    while (magnitude * mpq_class(pow10(-exponent)) < 1) --exponent;
  }
  long scale = 14 - exponent;  // 15 significant digits
  std::string text;
  if (scale >= 0) {
    text = fixedText(value, static_cast<int>(scale));
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
  } else {
    mpz_class unit = pow10(-scale);
    mpz_class n = roundedMagnitude(value / mpq_class(unit)) * unit;
    text = (value < 0 ? "-" : "") + n.get_str(10);
  }
  return text;
}

}  // namespace quill
