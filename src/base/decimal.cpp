#include "base/decimal.h"

#include <cctype>
#include <cstdint>
#include <numeric>

#include "base/error.h"

namespace quill {

namespace {

// Exponents beyond this are refused: such numbers are typing errors, and
// honouring them would cost unbounded memory.
constexpr long kMaxExponent = 400;

mpz_class pow10(long n) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n));
  return r;
}

// Powers of ten that fit an unsigned 64-bit number.
constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull};
constexpr int kSmallDigits = 18;  // digits that always fit in 64 bits

void setSmall(mpz_ptr z, uint64_t v) {
  if constexpr (sizeof(unsigned long) >= sizeof(uint64_t))
    mpz_set_ui(z, static_cast<unsigned long>(v));
  else
    mpz_import(z, 1, -1, sizeof v, 0, 0, &v);
}

// Scans a decimal number and, when `out` is given, sets its value. A number
// of up to 18 digits is built from a machine word, the rest from its digits.
bool parse(const std::string& text, mpq_class* out) {
  size_t i = 0, n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  int count = 0;
  uint64_t small = 0;
  long fraction = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (count < kSmallDigits) small = small * 10 + static_cast<uint64_t>(c - '0');
      ++count;
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  const size_t end = i;
  if (count == 0) return false;
  long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    if (i >= n) return false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      if (exponent > kMaxExponent) return false;
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != n) return false;
  if (!out) return true;
  const long scale = exponent - fraction;
  mpz_ptr num = out->get_num_mpz_t();
  mpz_ptr den = out->get_den_mpz_t();
  if (count <= kSmallDigits && scale <= 0 && scale >= -kSmallDigits) {
    // Already in lowest terms once the common factors of 2 and 5 are gone.
    const uint64_t d = kPow10[static_cast<size_t>(-scale)];
    const uint64_t g = std::gcd(small, d);
    setSmall(num, small / g);
    setSmall(den, d / g);
  } else if (count <= kSmallDigits && scale > 0 && scale <= kSmallDigits) {
    setSmall(num, small);
    if constexpr (sizeof(unsigned long) >= sizeof(uint64_t))
      mpz_mul_ui(num, num, static_cast<unsigned long>(kPow10[static_cast<size_t>(scale)]));
    else
      mpz_mul(num, num, pow10(scale).get_mpz_t());
    mpz_set_ui(den, 1);
  } else {
    std::string digits;
    digits.reserve(end - start);
    for (size_t k = start; k < end; ++k)
      if (text[k] != '.') digits += text[k];
    mpz_class mantissa(digits, 10);
    if (scale >= 0) {
      *out = mpq_class(mantissa * pow10(scale));
    } else {
      *out = mpq_class(mantissa, pow10(-scale));
      out->canonicalize();
    }
  }
  if (negative) mpz_neg(num, num);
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
  if (!parse(text, &out)) throw Error("“" + text + "”不是有效的数字");
  return out;
}

bool isNumber(const std::string& text) { return parse(text, nullptr); }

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
