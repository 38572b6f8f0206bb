// The portable reader of reals (the web build's, whose C++ library has no
// floating-point std::from_chars) against the host library's own reader.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "kivutils/real_chars.h"

namespace {

// Texts the scene configuration and the interface files give, and the edges
// of the accepted syntax: where the reading stops, and the errors.
const char* const kTexts[] = {
    "0", "-0", "1", "-1.5", "3.14159", ".5", "5.", "-.25", "007", "1e3", "1E-3", "2.5e+2", "1e", "1e+",
    "1ex", "1.5.2", "12abc", "+1", " 1", "", "-", ".", "-.", "e5", "0x10", "0x", "inf", "-INF",
    "Infinity", "infin", "nan", "NaN(abc_1)", "nan(", "nan()", "nan(a-b)", "1e39", "-1e39", "1e-46",
    "1e-40", "0e999", "1e309", "1e-330", "4.9e-324", "340282346638528859811704183484516925440",
    "0.1000000000000000055511151231257827021181583404541015625", "16777217", "9007199254740993",
    "1.00000005960464477539062500000001", "123456789012345678901234567890e-20", "1,5", "1 2"};

template <class Real>
void expect_same_reading(const char* text) {
  const char* last = text + std::strlen(text);
  Real expected = 42, actual = 42;
  const auto want = std::from_chars(text, last, expected);
  const auto got = kivutils::portable_real_from_chars(text, last, actual);
  EXPECT_EQ(got.ptr - text, want.ptr - text) << '"' << text << '"';
  EXPECT_EQ(got.ec, want.ec) << '"' << text << '"';
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << '"' << text << '"';
  } else {
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(Real)), 0) << '"' << text << "\": " << actual << " against "
                                                               << expected;
  }
}

TEST(RealChars, PortableReaderReadsFloatsAsTheLibraryDoes) {
  for (const char* text : kTexts) expect_same_reading<float>(text);
}

TEST(RealChars, PortableReaderReadsDoublesAsTheLibraryDoes) {
  for (const char* text : kTexts) expect_same_reading<double>(text);
}

}  // namespace
