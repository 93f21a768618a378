// A double's text to a precision: the replacement held against a table of
// texts on every build (the WebAssembly one included), and against the
// standard library's own to_chars wherever that has it.

#include "number_text/double_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using number_text::DecimalChars;
using number_text::DoubleChars;

std::string Text(double value, std::chars_format format, int precision, bool own) {
  char text[2000];
  const std::to_chars_result r =
      own ? DecimalChars(text, text + sizeof text, value, format, precision)
          : DoubleChars(text, text + sizeof text, value, format, precision);
  EXPECT_EQ(r.ec, std::errc{});
  return std::string(text, r.ptr);
}

struct Case {
  double value;
  std::chars_format format;
  int precision;
  const char* text;
};

constexpr auto kFixed = std::chars_format::fixed;
constexpr auto kScientific = std::chars_format::scientific;
constexpr auto kGeneral = std::chars_format::general;

// The forms the number texts and the picture use, with ties both ways,
// carries into a new digit, zero, the limits of the double and of the Real.
const Case kCases[] = {
    {0.0, kFixed, 2, "0.00"},
    {-0.0, kFixed, 2, "-0.00"},
    {0.125, kFixed, 2, "0.12"}, // a tie, to the even digit
    {0.375, kFixed, 2, "0.38"}, // a tie, to the even digit
    {2.5, kFixed, 0, "2"},      // a tie on the units
    {3.5, kFixed, 0, "4"},
    {0.5, kFixed, 0, "0"}, // a tie between zero and one unit
    {0.5000001, kFixed, 0, "1"},
    {0.004, kFixed, 2, "0.00"},
    {0.005, kFixed, 2, "0.01"}, // just above the tie (0.005 is not exact)
    {0.0049, kFixed, 1, "0.0"},
    {9.995, kFixed, 2, "9.99"}, // just below the tie
    {9.9999, kFixed, 2, "10.00"},
    {-1234.5678, kFixed, 2, "-1234.57"},
    {1e22, kFixed, 2, "10000000000000000000000.00"},
    {123.0, kFixed, 30, "123.000000000000000000000000000000"},
    {0.1, kFixed, 30, "0.100000000000000005551115123126"},
    {0.0, kScientific, 5, "0.00000e+00"},
    {1.0, kScientific, 0, "1e+00"},
    {123456.5, kScientific, 5, "1.23456e+05"}, // a tie below the last digit
    {123457.5, kScientific, 5, "1.23458e+05"},
    {999999.7, kScientific, 5, "1.00000e+06"},
    {1.5e-7, kScientific, 5, "1.50000e-07"},
    {1e100, kScientific, 3, "1.000e+100"},
    {-2.5e-300, kScientific, 2, "-2.50e-300"},
    {std::numeric_limits<double>::max(), kScientific, 16, "1.7976931348623157e+308"},
    {std::numeric_limits<double>::denorm_min(), kScientific, 5, "4.94066e-324"},
    {0.1, kScientific, 160,
     "1.000000000000000055511151231257827021181583404541015625000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000e-01"},
    {0.0, kGeneral, 12, "0"},
    {0.1, kGeneral, 12, "0.1"},
    {1.0 / 3, kGeneral, 12, "0.333333333333"},
    {100.0, kGeneral, 12, "100"},
    {123456789012.0, kGeneral, 12, "123456789012"},
    {1234567890123.0, kGeneral, 12, "1.23456789012e+12"},
    {999999999999.5, kGeneral, 12, "1e+12"},
    {0.0001, kGeneral, 12, "0.0001"},
    {0.00001, kGeneral, 12, "1e-05"},
    {-7.25, kGeneral, 3, "-7.25"},
    {1.5, kGeneral, 0, "2"},
    // The Real's limits: just below 2^127 and its smallest value, 2^-128.
    {1.7014118346046923e38, kGeneral, 12, "1.7014118346e+38"},
    {2.938735877055719e-39, kScientific, 11, "2.93873587706e-39"},
};

TEST(RealChars, TheTableOnEveryBuild) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Text(c.value, c.format, c.precision, true), c.text)
        << c.value << " precision " << c.precision;
    EXPECT_EQ(Text(c.value, c.format, c.precision, false), c.text)
        << c.value << " precision " << c.precision;
  }
}

TEST(RealChars, ATooShortBufferIsRefused) {
  char text[4];
  for (const auto format : {kFixed, kScientific, kGeneral}) {
    for (const int precision : {2, 1000000000}) { // the second far beyond any room
      const std::to_chars_result r =
          DecimalChars(text, text + sizeof text, 12345.0, format, precision);
      EXPECT_EQ(r.ec, std::errc::value_too_large);
      EXPECT_EQ(r.ptr, text + sizeof text);
    }
  }
}

#ifdef TRAPEZOID_HAS_DOUBLE_TO_CHARS
// Random doubles of every magnitude, and halves of small integers (exact
// ties), in each form at the precisions that matter.
TEST(RealChars, TheSameTextAsTheStandardLibrary) {
  std::mt19937_64 random(27);
  for (int i = 0; i < 20000; ++i) {
    double value = 0;
    if (i % 3 == 0) {
      value = static_cast<double>(random() % 200001) / 8.0 - 10000.0; // ties
    } else {
      const std::uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
    }
    for (const auto format : {kFixed, kScientific, kGeneral}) {
      for (const int precision : {0, 1, 2, 5, 12, 17, 40}) {
        if (format == kFixed && std::fabs(value) > 1e60) continue; // long, and said above
        EXPECT_EQ(Text(value, format, precision, true), Text(value, format, precision, false))
            << value << " precision " << precision;
      }
    }
  }
}
#endif

} // namespace
