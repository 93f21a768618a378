// The shortest texts that read back, and the numbers as the picture writes
// them (shortest.h, picture_text.h), held against the slow, simple way the
// picture once made them: a search over the counts of digits, each
// candidate written to a precision and read back, as a double or by ParseReal.
// Then, apart from both, the shortest Real held against the exact model:
// it reads back, and no decimal of one digit fewer does.

#include "number_text/picture_text.h"
#include "number_text/shortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "number_text/double_chars.h"
#include "number_text/number_text.h"
#include "real/real.h"
#include "text_model.h"

namespace {

using real::Real;

// ---------------------------------------------------------------------------
// The reference: the picture's own number texts as they were, searches and
// all (with the one fixed-or-exponent rule its caption's integral has since
// followed too).
namespace reference {

constexpr std::string_view kMinus = "\u2212";

// The double a text reads as, to nearest, a tie to the even significand: by
// the standard library's from_chars where it has one, else by strtod (which
// one C library of the Windows build rounds otherwise).
double Read(const char* text) {
#ifdef __cpp_lib_to_chars
  double value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
#else
  return std::strtod(text, nullptr);
#endif
}

void AppendTidied(std::string& out, std::string_view text) {
  if (text.front() == '-') {
    out += kMinus;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  out.append(text.substr(0, e == std::string_view::npos ? e : e + 1));
  if (e == std::string_view::npos) return;
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '-') out += kMinus;
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out.append(exponent);
}

void AppendFormatted(std::string& out, double value, std::chars_format format, int precision) {
  char chars[64];
  const auto result =
      number_text::DoubleChars(chars, chars + sizeof chars, value, format, precision);
  AppendTidied(out, std::string_view(chars, static_cast<std::size_t>(result.ptr - chars)));
}

int DecimalExponent(double value, int digits) {
  char chars[64];
  const auto result = number_text::DoubleChars(chars, chars + sizeof chars, value,
                                               std::chars_format::scientific, digits - 1);
  const char* at = std::find(chars, result.ptr, 'e') + 1;
  if (at < result.ptr && *at == '+') ++at;
  int exponent = 0;
  std::from_chars(at, result.ptr, exponent);
  return exponent;
}

// The fewest digits (up to 17) whose text reads back.
std::string Shortest(double value) {
  std::string out;
  char chars[64];
  int digits = 1;
  std::to_chars_result result{};
  for (;; ++digits) {
    result = number_text::DoubleChars(chars, chars + sizeof chars - 1, value,
                                      std::chars_format::scientific, digits - 1);
    *result.ptr = '\0';
    if (digits >= 17 || Read(chars) == value) break;
  }
  const int exponent = DecimalExponent(value, digits);
  char fixed[400];
  const auto fixed_end =
      number_text::DoubleChars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed,
                               std::max(0, digits - 1 - exponent));
  if (fixed_end.ec == std::errc{} && fixed_end.ptr - fixed <= result.ptr - chars)
    AppendTidied(out, std::string_view(fixed, static_cast<std::size_t>(fixed_end.ptr - fixed)));
  else
    AppendTidied(out, std::string_view(chars, static_cast<std::size_t>(result.ptr - chars)));
  return out;
}

void AppendDigits(std::string& out, double value, int digits) {
  if (value == 0) {
    out += '0';
    return;
  }
  const int exponent = DecimalExponent(value, digits);
  if (exponent >= -4 && exponent < std::max(digits, 6)) {
    AppendFormatted(out, value, std::chars_format::fixed, std::max(0, digits - 1 - exponent));
  } else {
    AppendFormatted(out, value, std::chars_format::scientific, digits - 1);
  }
}

// The fewest digits (up to 14) whose text ParseReal reads back.
std::string Shortest(Real value) {
  std::string out;
  const double exact = real::ToDouble(value);
  if (exact == 0) return "0";
  char chars[64];
  int digits = 1;
  for (; digits < number_text::kMostRealDigits; ++digits) {
    const auto result = number_text::DoubleChars(chars, chars + sizeof chars, exact,
                                                 std::chars_format::scientific, digits - 1);
    const auto read = number_text::ParseReal(
        std::string_view(chars, static_cast<std::size_t>(result.ptr - chars)));
    if (read && *read == value) break;
  }
  AppendDigits(out, exact, digits);
  return out;
}

std::string Signed(double value) {
  std::string out;
  if (value > 0) out += '+';
  AppendDigits(out, value, 6);
  return out;
}

std::string Place(double value, int place, bool exponent_form) {
  std::string out;
  if (value == 0) return "0";
  if (!exponent_form) {
    AppendFormatted(out, value, std::chars_format::fixed, std::clamp(-place, 0, 20));
    return out;
  }
  const int exponent = DecimalExponent(value, 15);
  std::string mantissa;
  AppendFormatted(mantissa, value, std::chars_format::scientific,
                  std::clamp(exponent - place, 0, 14));
  const std::size_t e = mantissa.find('e');
  std::size_t end = e;
  if (mantissa.find('.') < e) {
    while (mantissa[end - 1] == '0') --end;
    if (mantissa[end - 1] == '.') --end;
  }
  out.append(mantissa, 0, end);
  out.append(mantissa, e);
  return out;
}

} // namespace reference

std::string Text(const number_text::FixedText& t) { return std::string(t.view()); }

double FromBits(std::uint64_t bits) {
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
std::uint64_t Bits(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// The doubles beside `d` (finite, positive), `reach` either way.
void WithNeighbours(std::vector<double>& to, double d, int reach) {
  const std::uint64_t bits = Bits(d);
  for (int k = -reach; k <= reach; ++k) {
    const auto b = static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) + k);
    const double near = FromBits(b);
    if (near > 0 && std::isfinite(near)) to.push_back(near);
  }
}

// A decimal of `digits` digits (the first nonzero) at exponent e.
std::string RandomDecimal(std::mt19937_64& random, int digits, int e) {
  std::string text(1, static_cast<char>('1' + random() % 9));
  for (int k = 1; k < digits; ++k) text += static_cast<char>('0' + random() % 10);
  return text + "e" + std::to_string(e - digits + 1);
}

// Doubles of every kind: every exponent, subnormals among them; every power
// of two, where the decimals that read back reach twice as far above as
// below; the nearest doubles to the powers of ten and to decimals of each
// count of digits, where the count that reads back changes; the largest,
// the smallest normal and the smallest; each with the doubles beside it.
std::vector<double> Doubles() {
  std::mt19937_64 random(31);
  std::vector<double> d;
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t exponent = random() % 2047; // 0: subnormal
    d.push_back(FromBits((exponent << 52) | (random() >> 12)));
  }
  for (int e = -1074; e <= 1023; ++e) WithNeighbours(d, std::ldexp(1.0, e), 2);
  for (int k = -323; k <= 308; ++k)
    WithNeighbours(d, reference::Read(("1e" + std::to_string(k)).c_str()), 2);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    const int e = static_cast<int>(random() % 630) - 322;
    WithNeighbours(d, reference::Read(RandomDecimal(random, digits, e).c_str()), 1);
  }
  for (const double edge : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min()})
    WithNeighbours(d, edge, 3);
  std::erase_if(d, [](double x) { return !(x > 0) || !std::isfinite(x); });
  return d;
}

TEST(ShortestDouble, TheTextOfTheOldSearchForEveryKindOfDouble) {
  for (const double value : Doubles()) {
    ASSERT_EQ(Text(number_text::ShortestText(value)), reference::Shortest(value))
        << value << " (" << std::hexfloat << value << ")";
    ASSERT_EQ(Text(number_text::ShortestText(-value)), reference::Shortest(-value)) << -value;
  }
  EXPECT_EQ(Text(number_text::ShortestText(std::ldexp(1.0, 60))), "1152921504606846976");
  EXPECT_EQ(Text(number_text::ShortestText(1e23)), "1e23");
  EXPECT_EQ(Text(number_text::ShortestText(0.0)), "0");
}

// Reals beside `r`, `reach` significands either way, within its exponent.
void WithNeighbours(std::vector<Real>& to, Real r, int reach) {
  for (int k = -reach; k <= reach; ++k) {
    Real near = r;
    near.significand = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.significand) + k);
    if ((near.significand >> 39) == 1 && (near.significand >> 40) == 0) to.push_back(near);
  }
}

// Reals of every kind: every exponent at the ends of the significand and
// at random; the Reals nearest to the powers of ten and to decimals of each
// count of digits up to 14 and beside them; the smallest and the largest.
std::vector<Real> Reals() {
  std::mt19937_64 random(37);
  std::vector<Real> r;
  for (int e = 1; e <= 255; ++e) {
    const auto exponent = static_cast<std::uint8_t>(e);
    for (const std::uint64_t m :
         {real::kSignificandTop, real::kSignificandTop + 1, real::kSignificandTop + 2,
          (real::kSignificandTop << 1) - 1, (real::kSignificandTop << 1) - 2})
      r.push_back(Real{m, exponent, false});
    for (int i = 0; i < 400; ++i)
      r.push_back(Real{real::kSignificandTop | (random() & (real::kSignificandTop - 1)), exponent,
                       random() % 2 == 0});
  }
  for (int k = -38; k <= 38; ++k) {
    const std::optional<Real> ten = number_text::ParseReal("1e" + std::to_string(k));
    if (ten && ten->exponent != 0) WithNeighbours(r, *ten, 3);
  }
  for (int i = 0; i < 60000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 14);
    const int e = static_cast<int>(random() % 77) - 38;
    const std::optional<Real> near = number_text::ParseReal(RandomDecimal(random, digits, e));
    if (near && near->exponent != 0) WithNeighbours(r, *near, 1);
  }
  return r;
}

TEST(ShortestReal, TheTextOfTheOldSearchForEveryKindOfReal) {
  for (const Real value : Reals()) {
    ASSERT_EQ(Text(number_text::ShortestText(value)), reference::Shortest(value))
        << real::ToDouble(value) << " (" << std::hexfloat << real::ToDouble(value) << ")";
  }
  EXPECT_EQ(Text(number_text::ShortestText(Real{})), "0");
}

// The caption's numbers to a count of digits, signed, the tick labels and
// the inset's scales: as the picture wrote them.
TEST(PictureText, AsThePictureWroteThem) {
  std::mt19937_64 random(41);
  std::vector<double> values = Doubles();
  values.resize(std::min<std::size_t>(values.size(), 30000));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = i % 2 == 0 ? values[i] : -values[i];
    const int digits = 6 + static_cast<int>(random() % 10);
    std::string want;
    reference::AppendDigits(want, v, digits);
    ASSERT_EQ(Text(number_text::SignificantText(v, digits)), want) << v << " to " << digits;
    ASSERT_EQ(Text(number_text::SignedText(v)), reference::Signed(v)) << v;
    want.clear();
    reference::AppendFormatted(want, v, std::chars_format::general, 3);
    ASSERT_EQ(Text(number_text::FormattedText(v, std::chars_format::general, 3)), want) << v;
    // A tick at a multiple of a step near its own size or below it.
    const int place =
        static_cast<int>(std::floor(std::log10(std::fabs(v)))) - static_cast<int>(random() % 16);
    const double tick = std::round(v / std::pow(10.0, place)) * std::pow(10.0, place);
    const bool exponent_form = std::fabs(tick) >= 1e6 || place < -4;
    if (!std::isfinite(tick)) continue;
    ASSERT_EQ(Text(number_text::PlaceText(tick, place, exponent_form)),
              reference::Place(tick, place, exponent_form))
        << tick << " to 10^" << place;
  }
  EXPECT_EQ(Text(number_text::SignedText(0.0)), "0");
  EXPECT_EQ(Text(number_text::PrintedText("     -1.38")), "\u22121.38");
  EXPECT_EQ(Text(number_text::PlaceText(2e6, 6, true)), "2e6");
  EXPECT_EQ(Text(number_text::PlaceText(-0.0008, -4, false)), "\u22120.0008");
}

// Every Real's shortest text against the exact model, apart from the
// searches: it reads back, has at most 14 significant digits, and no
// decimal of one digit fewer next to the value reads back.
TEST(ShortestReal, ReadsBackAndNoDecimalOfOneDigitFewerDoes) {
  std::mt19937_64 random(24);
  std::vector<Real> values;
  for (const char* text :
       {"1", "1.0000000000019", "1.0000000001e16", "1e16", "1000.001", "0.1", "1e-38", "1.7e38",
        "-2.9e12", "123456789012.34", "1000.0000447035"}) // the last needs all 14
    values.push_back(*number_text::ParseReal(text));
  EXPECT_EQ(Text(number_text::ShortestText(values.back())), "1000.0000447035")
      << "13 digits are not always enough";
  for (int k = 0; k < 3000; ++k) { // from 2^-120 to 2^120
    const auto exponent = static_cast<std::uint8_t>(9 + random() % 241);
    values.push_back(Real{real::kSignificandTop | (random() & (real::kSignificandTop - 1)),
                          exponent, k % 2 != 0});
  }
  for (const Real value : values) {
    const std::string shown = Text(number_text::ShortestText(value));
    std::string text = shown;
    for (std::size_t at; (at = text.find("\u2212")) != std::string::npos;) text.replace(at, 3, "-");
    const auto read = text_model::ModelParseReal(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_TRUE(*read == value) << text << " for " << real::ToDouble(value);
    const number_text::Decimal d = number_text::ShortestDecimal(value);
    EXPECT_LE(d.count, number_text::kMostRealDigits) << text;
    if (d.count > 1) {
      // The decimals of one digit fewer next to the value.
      char fewer[64];
      std::snprintf(fewer, sizeof fewer, "%.*e", d.count - 2, real::ToDouble(value));
      const double near = std::strtod(fewer, nullptr);
      const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(near))) - (d.count - 2));
      for (const double candidate : {near - unit, near, near + unit}) {
        std::snprintf(fewer, sizeof fewer, "%.*e", d.count - 2, candidate);
        const auto other = text_model::ModelParseReal(fewer);
        EXPECT_FALSE(other && *other == value) << fewer << " is shorter than " << text;
      }
    }
  }
}

} // namespace
