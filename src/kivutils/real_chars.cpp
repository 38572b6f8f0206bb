#include "kivutils/real_chars.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace kivutils {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the text at P starts with WORD (lower case), in any case.
bool starts_with_word(const char* p, const char* last, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if (p == last || lower(*p) != *word) return false;
  }
  return true;
}

const char* skip_digits(const char* p, const char* last) {
  while (p != last && is_digit(*p)) ++p;
  return p;
}

bool is_nan_char(char c) {
  return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_';
}

// The end of "inf"/"infinity"/"nan"/"nan(...)" at P, or P when none is there.
const char* scan_special(const char* p, const char* last) {
  if (starts_with_word(p, last, "infinity")) return p + 8;
  if (starts_with_word(p, last, "inf")) return p + 3;
  if (!starts_with_word(p, last, "nan")) return p;
  const char* end = p + 3;
  if (end == last || *end != '(') return end;
  const char* q = end + 1;
  while (q != last && is_nan_char(*q)) ++q;
  return q != last && *q == ')' ? q + 1 : end;
}

// The end of a decimal number at P (digits, fraction, exponent), or P.
const char* scan_decimal(const char* p, const char* last, bool& nonzero) {
  const char* mantissa = p;
  const char* end = skip_digits(p, last);
  std::size_t digits = static_cast<std::size_t>(end - p);
  if (end != last && *end == '.') {
    const char* fraction = end + 1;
    end = skip_digits(fraction, last);
    digits += static_cast<std::size_t>(end - fraction);
  }
  if (digits == 0) return p;
  for (const char* d = mantissa; d != end; ++d) nonzero = nonzero || (is_digit(*d) && *d != '0');
  if (end != last && (*end == 'e' || *end == 'E')) {
    const char* exponent = end + 1;
    if (exponent != last && (*exponent == '+' || *exponent == '-')) ++exponent;
    const char* exponent_end = skip_digits(exponent, last);
    if (exponent_end != exponent) end = exponent_end;
  }
  return end;
}

float to_real(const char* text, char** end, float) { return std::strtof(text, end); }
double to_real(const char* text, char** end, double) { return std::strtod(text, end); }

template <class Real>
std::from_chars_result portable_read(const char* first, const char* last, Real& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  bool nonzero = false;
  bool finite = false;
  const char* end = scan_special(p, last);
  if (end == p) {
    end = scan_decimal(p, last, nonzero);
    finite = true;
  }
  if (end == p) return {first, std::errc::invalid_argument};
  const std::string text(first, end);
  const Real read = to_real(text.c_str(), nullptr, Real{});
  const bool overflow = finite && std::isinf(read);
  const bool underflow = finite && nonzero && read == 0;
  if (overflow || underflow) return {end, std::errc::result_out_of_range};
  value = read;
  return {end, std::errc()};
}

template <class Real>
std::from_chars_result library_read(const char* first, const char* last, Real& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  return std::from_chars(first, last, value);
#else
  return portable_read(first, last, value);
#endif
}

}  // namespace

std::from_chars_result real_from_chars(const char* first, const char* last, float& value) {
  return library_read(first, last, value);
}
std::from_chars_result real_from_chars(const char* first, const char* last, double& value) {
  return library_read(first, last, value);
}
std::from_chars_result portable_real_from_chars(const char* first, const char* last, float& value) {
  return portable_read(first, last, value);
}
std::from_chars_result portable_real_from_chars(const char* first, const char* last, double& value) {
  return portable_read(first, last, value);
}

}  // namespace kivutils
