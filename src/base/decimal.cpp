#include "base/decimal.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <numeric>

#include "base/error.h"

namespace quill {

namespace {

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

// The parts of a decimal number's text.
struct Scanned {
  bool negative = false;
  int count = 0;        // digits
  uint64_t small = 0;   // the first kSmallDigits digits as a whole number
  long scale = 0;       // value = digits x 10^scale
  size_t start = 0, end = 0;  // the digits and the point
};

// Scans a plain decimal between blanks: an optional "-", digits and at most
// one decimal point, at least one digit. Exponents, "+", separators and inner
// blanks are not numbers.
bool scan(const std::string& text, Scanned& out) {
  size_t i = 0, n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  if (i < n && text[i] == '-') {
    out.negative = true;
    ++i;
  }
  out.start = i;
  long fraction = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (out.count < kSmallDigits) out.small = out.small * 10 + static_cast<uint64_t>(c - '0');
      ++out.count;
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;  // an exponent, a separator, a blank inside, a second point
    }
  }
  out.end = i;
  if (out.count == 0) return false;
  out.scale = -fraction;
  return true;
}

// Scans a decimal number and, when `out` is given, sets its value. A number
// of up to 18 digits is built from a machine word, the rest from its digits.
bool parse(const std::string& text, mpq_class* out) {
  Scanned sc;
  if (!scan(text, sc)) return false;
  if (!out) return true;
  const long scale = sc.scale;
  const uint64_t small = sc.small;
  mpz_ptr num = out->get_num_mpz_t();
  mpz_ptr den = out->get_den_mpz_t();
  if (sc.count <= kSmallDigits && scale <= 0 && scale >= -kSmallDigits) {
    // Already in lowest terms once the common factors of 2 and 5 are gone.
    const uint64_t d = kPow10[static_cast<size_t>(-scale)];
    const uint64_t g = std::gcd(small, d);
    setSmall(num, small / g);
    setSmall(den, d / g);
  } else {
    std::string digits;
    digits.reserve(sc.end - sc.start);
    for (size_t k = sc.start; k < sc.end; ++k)
      if (text[k] != '.') digits += text[k];
    mpz_class mantissa(digits, 10);
    if (scale >= 0) {
      *out = mpq_class(mantissa * pow10(scale));
    } else {
      *out = mpq_class(mantissa, pow10(-scale));
      out->canonicalize();
    }
  }
  if (sc.negative) mpz_neg(num, num);
  return true;
}

// The decimal digits of a whole number.
std::string digitsOf(unsigned __int128 v) {
  char buf[40];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return std::string(p, static_cast<size_t>(buf + sizeof buf - p));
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

std::optional<SmallDecimal> smallDecimal(const std::string& text) {
  Scanned sc;
  if (!scan(text, sc) || sc.count > kSmallDigits || sc.scale < -kSmallDigits) return std::nullopt;
  const int64_t value = static_cast<int64_t>(sc.small);  // below 10^18
  return SmallDecimal{sc.negative ? -value : value, static_cast<int>(-sc.scale)};
}

std::string fixedText(const mpq_class& value, int decimals) {
  mpz_srcptr num = value.get_num_mpz_t(), den = value.get_den_mpz_t();
  if (decimals >= 0 && decimals <= kSmallDigits && sizeof(long) >= sizeof(int64_t) &&
      mpz_fits_slong_p(num) && mpz_fits_slong_p(den) && mpz_sgn(den) > 0) {
    // In 128-bit integers: |value| x 10^decimals rounded half away from zero
    // is floor((2 |n| 10^decimals + d) / 2d).
    const long n = mpz_get_si(num);
    const unsigned __int128 d = static_cast<unsigned long>(mpz_get_si(den));
    const unsigned __int128 magnitude =
        n < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(n)) : static_cast<unsigned long>(n);
    const unsigned __int128 scaled = magnitude * kPow10[static_cast<size_t>(decimals)];
    const unsigned __int128 rounded = (2 * scaled + d) / (2 * d);
    std::string digits = digitsOf(rounded);
    if (decimals > 0) {
      if (digits.size() <= static_cast<size_t>(decimals))
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
      digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    }
    return (rounded != 0 && n < 0) ? "-" + digits : digits;
  }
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
