// real_chars — std::from_chars for float and double (general format) where
// the C++ library has none (emscripten's libc++), with the same accepted text,
// the same stopping point and the same errors. Locale-independent like the
// original: the program never changes the C locale.
#pragma once

#include <charconv>

namespace kivutils {

// The library's own reader where it exists, else portable_real_from_chars.
std::from_chars_result real_from_chars(const char* first, const char* last, float& value);
std::from_chars_result real_from_chars(const char* first, const char* last, double& value);

// The reader built on strtof/strtod over the text std::from_chars would take:
// an optional '-', then "inf"/"infinity" or "nan"/"nan(chars)" in any case, or
// digits with an optional fraction and an optional exponent (taken only when
// digits follow its 'e'). Nothing else: no '+', no blanks, no hexadecimal.
// A finite text whose value overflows, or underflows to zero, is out of
// range; VALUE is then left alone, as on any error.
std::from_chars_result portable_real_from_chars(const char* first, const char* last, float& value);
std::from_chars_result portable_real_from_chars(const char* first, const char* last, double& value);

}  // namespace kivutils
