// Reading and writing number texts: tables of typed texts and written values,
// each held against both the program and the exact model, then the program
// held against the model on random texts and random Reals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "number_text/number_text.h"
#include "real/real.h"
#include "text_model.h"

namespace {

using number_text::FormatReal;
using number_text::ParseReal;
using number_text::ParseWhole;
using real::Real;
using text_model::ModelFormatReal;
using text_model::ModelParseReal;
using text_model::ModelParseWhole;

std::string Show(std::optional<Real> r) {
  if (!r) return "invalid";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%a (M=%llx e=%u %s)", real::ToDouble(*r),
                static_cast<unsigned long long>(r->significand), unsigned{r->exponent},
                r->negative ? "neg" : "pos");
  return buf;
}

std::string Show(std::optional<std::int32_t> v) { return v ? std::to_string(*v) : "invalid"; }

std::optional<Real> Value(std::optional<double> d) {
  if (!d) return std::nullopt;
  return real::RealFromDouble(*d);
}

// The console hands over at most this much of a run.
std::string Cut(std::string s, std::size_t limit) {
  if (s.size() > limit) s.resize(limit);
  return s;
}

constexpr std::optional<double> kInvalid = std::nullopt;
constexpr double k1E38 = 0x1.2ced32a16a000p+126; // the Real nearest to 10^38

struct ReadRealCase {
  const char* text;
  std::optional<double> value;
};

// Values are the nearest Reals, ties away from zero, as exact hex floats.
const ReadRealCase kReadRealCases[] = {
    {"12.5", 12.5},
    {"5.", 5.0},
    {".5", 0.5},
    {"+.5", 0.5},
    {"1e3", 1000.0},
    {"1e+2", 100.0},
    {"5E-1", 0.5},
    {"1E$A", 1e10},
    {"1E$0a", 1e10},
    {"1e-$a", 0x1.b7cdfd9d7c000p-34},
    {"0.1", 0x1.999999999a000p-4},
    {"-0.001", -0x1.0624dd2f1a000p-10},
    // Every zero reads as +0, a negative one and a lone point too.
    {".", 0.0},
    {"-.", 0.0},
    {"-0", 0.0},
    {"-0.0E5", 0.0},
    {".E5", 0.0},
    {"0.0E39", 0.0}, // scale 38: allowed
    // Malformed texts.
    {"", kInvalid},
    {"-", kInvalid},
    {"+", kInvalid},
    {"12,5", kInvalid},
    {"12.5abc", kInvalid},
    {"1.2.3", kInvalid},
    {"--1", kInvalid},
    {"+-1", kInvalid},
    {"1-1", kInvalid},
    {"E3", kInvalid},
    {"-E3", kInvalid},
    {"1E", kInvalid},
    {"1E+", kInvalid},
    {"1E$", kInvalid},
    {"1E$G", kInvalid},
    {"1E$-1", kInvalid},
    {"1E1.5", kInvalid},
    {"1e3e4", kInvalid},
    {"1E1A", kInvalid},
    {"$10", kInvalid},
    {"1 ", kInvalid},
    // The exponent is read as a whole number: long decimal runs are fine,
    // hexadecimal is a 32-bit pattern of at most eight digits.
    {"1E0000000000000000000000000000000000000000000000000000003", 1000.0},
    {"1E$FFFFFFFF", 0x1.999999999a000p-4}, // the pattern of -1
    {"1E$000000001", kInvalid},            // nine digits
    {"1E2147483648", kInvalid},
    {"1E$26", k1E38},
    {"1E$27", kInvalid}, // 39
    // The exponent range and the scale limits.
    {"1E38", k1E38},
    {"1E39", kInvalid},
    {"1E64", kInvalid},
    {"1E-64", kInvalid},
    {"0E39", kInvalid},
    {"1E-39", 0.0},
    {"1E-63", 0.0},
    {"1E-$3F", 0.0},
    {"0.00000000001E-63", 0.0}, // scale -74
    {"0.000000000001E-63", kInvalid},
    {"0.000000000000E-63", kInvalid},
    // The largest Real 2^127 - 2^87 and what lies above it.
    {"1.7E38", 0x1.ff933c78ce000p+126},
    {"1.8E38", kInvalid},
    {"170141183460314489226776631181521715200", 0x1.fffffffffep+126},
    {"-170141183460314489226776631181521715200", -0x1.fffffffffep+126},
    {"170141183460314489226776631181521715201", kInvalid},
    {"17014118346031448922677663118152171519E1", 0x1.fffffffffep+126},
    {"17014118346031448922677663118152171521E1", kInvalid},   // v above, N not
    {"17014118346031448922677663118152171520.1", kInvalid},   // N above, v not
    {"1.00000000000000000000000000000000000000", 1.0},        // N = 10^38
    {"1.0000000000000000000000000000000000000000", kInvalid}, // N = 10^40
    // Around the smallest Real 2^-128 = 2.938735877055718769921841343055614194546...E-39.
    {"2.93873587705571876992184134305561419E-39", 0.0},
    {"2.93873587705571876992184134305561420E-39", 0x1p-128},
    // Ties go away from zero: 2^40 + 1 lies halfway between 2^40 and 2^40 + 2,
    // 2^39 + 0.5 halfway between 2^39 and 2^39 + 1.
    {"1099511627777", 1099511627778.0},
    {"-1099511627777", -1099511627778.0},
    {"1099511627776.99999999999999999999999", 1099511627776.0},
    {"1099511627777.00000000000000000000001", 1099511627778.0},
    {"549755813888.5", 549755813889.0},
    {"5497558138885E-1", 549755813889.0},
    {"549755813888.49999999999999999999999", 549755813888.0},
    // 1 + 2^-40, halfway above 1, has 41 digits: refused by the digit limit.
    {"1.0000000000009094947017729282379150390625", kInvalid},
};

TEST(ReadReal, TableHoldsForProgramAndModel) {
  for (const ReadRealCase& c : kReadRealCases) {
    const std::optional<Real> expected = Value(c.value);
    EXPECT_EQ(Show(ParseReal(c.text)), Show(expected)) << "program, text \"" << c.text << '"';
    EXPECT_EQ(Show(ModelParseReal(c.text)), Show(expected)) << "model, text \"" << c.text << '"';
  }
}

struct ReadWholeCase {
  const char* text;
  std::optional<std::int32_t> value;
};

const ReadWholeCase kReadWholeCases[] = {
    {"-1", -1},
    {"+5", 5},
    {"65535", 65535},
    {"$10", 16},
    {"+$10", 16},
    {"2147483647", INT32_MAX},
    {"-2147483647", -INT32_MAX},
    {"0000000000000000000000000000042", 42},
    {"-0", 0},
    {"$FFFFFFFF", -1},
    {"$ffffffff", -1},
    {"-$1", -1},
    {"-$FFFFFFFF", 1},
    {"$80000000", INT32_MIN},
    {"-$80000000", INT32_MIN},
    {"$00000010", 16},
    {"2147483648", std::nullopt},
    {"-2147483648", std::nullopt},
    {"99999999999", std::nullopt},
    {"12.0", std::nullopt},
    {"5x", std::nullopt},
    {"1$", std::nullopt},
    {"$123456789", std::nullopt},
    {"$000000010", std::nullopt}, // nine digits
    {"$", std::nullopt},
    {"$-1", std::nullopt},
    {"$G", std::nullopt},
    {"-", std::nullopt},
    {"--1", std::nullopt},
    {"", std::nullopt},
    {"1e3", std::nullopt},
};

TEST(ReadWhole, TableHoldsForProgramAndModel) {
  for (const ReadWholeCase& c : kReadWholeCases) {
    EXPECT_EQ(Show(ParseWhole(c.text)), Show(c.value)) << "program, text \"" << c.text << '"';
    EXPECT_EQ(Show(ModelParseWhole(c.text)), Show(c.value)) << "model, text \"" << c.text << '"';
  }
}

struct WriteCase {
  double value;
  int width;
  int decimals;
  const char* text;
};

const WriteCase kWriteCases[] = {
    {0.0, 10, 2, "      0.00"},
    {-2.5, 10, 2, "     -2.50"},
    {0x1.5555555556000p-2, 10, 2, "      0.33"},   // 1/3
    {0x1.81cd6c8b44000p+13, 10, 2, "  12345.68"},  // 12345.678
    {-0x1.0624dd2f1a000p-10, 10, 2, "     -0.00"}, // -0.001
    {0.125, 10, 2, "      0.13"},
    {1234567890123.0, 10, 2, "1234567890100.00"},
    {1e15, 10, 2, "1000000000000000.00"},
    // Half-cent areas: their twelve truncated digits end in 5 then zeros.
    {0x1.55c28f5c2c000p+0, 10, 2, "      1.34"}, // 1.3350000000027649
    {0x1.8170a3d712000p+3, 10, 2, "     12.05"}, // 12.045000000056461
    // Areas whose eleventh significant digit is the last one kept.
    {0x1.6de4a4c1a6000p+34, 10, 2, "24554672903.00"}, // 24554672902.59375
    {0x1.f077a0174c000p+30, 10, 2, "2082334725.80"},  // 2082334725.8242188
    {0x1.03a63a0510000p+31, 10, 2, "2178096386.50"},  // 2178096386.53125
    {0x1.243d974220000p+34, 10, 2, "19611933961.00"}, // 19611933960.5
    {0x1.5e5aa1114a000p+21, 10, 2, "2870100.13"},     // 2870100.133441925
    // Carries that add a digit in front.
    {0x1.8ffef9db22000p+6, 10, 2, "    100.00"},  // 99.999
    {-0x1.ff7ced9168000p-1, 10, 2, "     -1.00"}, // -0.999
    {999999999999.0, 10, 2, "1000000000000.00"},
    // The first digit dropped is the first significant one, or below it.
    {0x1.47ae147ae2000p-8, 10, 2, "      0.01"}, // 0.005, a little above
    {0x1.41205bc01a000p-8, 10, 2, "      0.00"}, // 0.0049
    // 0.125 - 2^-43: twelve digits rounded would end in 5, truncated in 4.
    {0x1.fffffffffep-4, 10, 2, "      0.12"},
    {0x1.0624dd2f1a000p-10, 10, 2, "      0.00"}, // 0.001
    // Limits of Real.
    {0x1.fffffffffep+126, 10, 2, "170141183460000000000000000000000000000.00"},
    {-0x1.fffffffffep+126, 0, 0, "-170141183460000000000000000000000000000"},
    {0x1p-128, 10, 11, "0.00000000000"},
    {-0x1p-128, 14, 11, "-0.00000000000"},
    // Other widths and decimals.
    {0.25, 0, 1, "0.3"},
    {0.5, 3, 0, "  1"},
    {2.5, 0, 0, "3"},
    {0.375, 0, 1, "0.4"},
    {0x1.5555555556000p-1, 0, 11, "0.66666666667"}, // 2/3
    {0x1.5555555556000p-2, 0, 11, "0.33333333333"},
    {123.0, 64, 2, "                                                          123.00"},
    {-7.0, 2, 2, "-7.00"},
};

TEST(WriteReal, TableHoldsForProgramAndModel) {
  for (const WriteCase& c : kWriteCases) {
    const Real r = real::RealFromDouble(c.value);
    EXPECT_EQ(FormatReal(r, c.width, c.decimals).view(), c.text)
        << "program, value " << Show(r) << " width " << c.width << " decimals " << c.decimals;
    EXPECT_EQ(ModelFormatReal(r, c.width, c.decimals), c.text)
        << "model, value " << Show(r) << " width " << c.width << " decimals " << c.decimals;
  }
}

// ---------------------------------------------------------------------------
// Random cases against the model.

class Gen {
 public:
  explicit Gen(std::uint64_t seed) : rng_(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::uint64_t U64() { return rng_(); }
  bool Chance(int percent) { return Int(0, 99) < percent; }
  char Pick(std::string_view from) {
    return from[static_cast<std::size_t>(Int(0, static_cast<int>(from.size()) - 1))];
  }

  std::string Digits(int count) {
    // Runs of zeros and of nines find carries and limits; mixed runs the rest.
    const char* pool = Chance(20) ? "0" : (Chance(15) ? "9" : "0123456789");
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(Pick(pool));
    return s;
  }

  std::string Sign() { return Chance(60) ? "" : (Chance(50) ? "-" : "+"); }

  // A decimal or "$" exponent, its value mostly near the allowed range.
  std::string Exponent() {
    std::string s(1, Chance(50) ? 'E' : 'e');
    if (Chance(50)) {
      s += Sign();
      s += std::string(static_cast<std::size_t>(Chance(80) ? 0 : Int(1, 4)), '0');
      s += std::to_string(Int(0, 90));
    } else {
      if (Chance(25)) s += Sign();
      std::uint32_t pattern = static_cast<std::uint32_t>(Int(-90, 90));
      if (Chance(5)) pattern = static_cast<std::uint32_t>(U64());
      char hex[16];
      std::snprintf(hex, sizeof hex, Chance(50) ? "%X" : "%x", pattern);
      std::string digits = hex;
      if (Chance(30))
        digits.insert(0, static_cast<std::size_t>(Int(1, 3)), '0'); // up to nine digits
      s += "$" + digits;
    }
    return s;
  }

  // A Real drawn from every exponent, often near the ends of the range.
  Real AnyReal() {
    int e = Int(1, 255);
    if (Chance(20)) e = Chance(50) ? Int(1, 4) : Int(252, 255);
    if (Chance(30)) e = Int(120, 180);
    std::uint64_t m = real::kSignificandTop | (U64() & (real::kSignificandTop - 1));
    if (Chance(5)) m = real::kSignificandTop;
    if (Chance(5)) m = (real::kSignificandTop << 1) - 1;
    return Real{m, static_cast<std::uint8_t>(e), Chance(50)};
  }

  // A text of any shape: sign, digits, point, fraction, exponent.
  std::string FreeText() {
    std::string s = Sign() + Digits(Int(0, 3) == 0 ? Int(0, 70) : Int(0, 12));
    if (Chance(60)) s += "." + Digits(Int(0, 3) == 0 ? Int(0, 70) : Int(0, 12));
    if (Chance(50)) s += Exponent();
    return s;
  }

  // A text on, or one digit beside, a Real or the midpoint between a Real and
  // the next, possibly cut short, written with its point moved and an exponent.
  std::string NearText() {
    const Real r = AnyReal();
    const int k = r.exponent - 168;
    std::string d = Chance(50) ? text_model::ExactDecimal(r.significand, k)
                               : text_model::ExactDecimal(2 * r.significand + 1, k - 1);
    std::size_t point = d.find('.');
    if (point == std::string::npos) point = d.size();
    std::string digits = d.substr(0, point) + (point < d.size() ? d.substr(point + 1) : "");
    // Leading zeros off, so the cut keeps significant digits.
    const std::size_t first = digits.find_first_not_of('0');
    long long int_len = static_cast<long long>(point) - static_cast<long long>(first);
    digits.erase(0, first);
    if (Chance(50)) digits.resize(std::min(digits.size(), static_cast<std::size_t>(Int(1, 60))));
    if (Chance(30)) {
      char& last = digits.back();
      last = Chance(50) ? (last == '9' ? '8' : static_cast<char>(last + 1))
                        : (last == '0' ? '1' : static_cast<char>(last - 1));
    }
    // Value = 0.digits * 10^int_len; write it as D.DDD with an exponent.
    int shift = static_cast<int>(int_len) - 1;
    std::string text = r.negative ? "-" : (Chance(20) ? "+" : "");
    text += digits.substr(0, 1);
    if (digits.size() > 1 || Chance(30)) text += "." + digits.substr(1);
    if (shift != 0 || Chance(30)) text += (Chance(50) ? "E" : "e") + std::to_string(shift);
    return text;
  }

  // A valid-looking text with one character changed, added or removed.
  std::string Mutated(std::string s) {
    const char* pool = "+-.eE$0123456789aAfFgGxX,; ";
    const int op = Int(0, 2);
    const std::size_t at =
        s.empty() ? 0 : static_cast<std::size_t>(Int(0, static_cast<int>(s.size()) - 1));
    if (op == 0 || s.empty()) {
      s.insert(at, 1, Pick(pool));
    } else if (op == 1) {
      s[at] = Pick(pool);
    } else {
      s.erase(at, 1);
    }
    return s;
  }

  std::string WholeText() {
    std::string s = Sign();
    if (Chance(40)) {
      s += "$";
      const int n = Int(0, 10);
      for (int i = 0; i < n; ++i) s.push_back(Pick("0123456789abcdefABCDEF"));
    } else {
      s += Digits(Int(0, 3) == 0 ? Int(0, 40) : Int(0, 11));
      if (Chance(30))
        s = Sign() + std::string(static_cast<std::size_t>(Int(0, 2)), '0') +
            std::to_string(2147483640LL + Int(0, 15)); // near the limit
    }
    return Chance(10) ? Mutated(s) : s;
  }

 private:
  std::mt19937_64 rng_;
};

TEST(ReadReal, AgreesWithModelOnRandomTexts) {
  Gen g(20261222);
  int valid = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    switch (g.Int(0, 2)) {
    case 0:
      text = g.FreeText();
      break;
    case 1:
      text = g.NearText();
      break;
    default:
      text = g.Mutated(g.Chance(50) ? g.FreeText() : g.NearText());
      break;
    }
    text = Cut(text, number_text::kRealTextLimit);
    const std::optional<Real> expected = ModelParseReal(text);
    valid += expected.has_value();
    ASSERT_EQ(Show(ParseReal(text)), Show(expected)) << "text \"" << text << '"';
  }
  // Both outcomes must be well represented for the comparison to mean much.
  EXPECT_GT(valid, 10000);
  EXPECT_LT(valid, 30000);
}

// The common texts, read in 64-bit words: up to 19 significant digits and a
// scale within -19..19. Digits and scales run up to one beyond both limits,
// and ties between two Reals (exact midpoints short enough to be written
// that way) come with the texts one unit of their last digit beside them.
TEST(ReadReal, AgreesWithModelAroundTheShortTexts) {
  Gen g(1851);
  for (int i = 0; i < 40000; ++i) {
    std::string digits;
    int scale = 0;
    if (g.Chance(50)) {
      digits = g.Digits(g.Int(1, 20));
      scale = g.Int(-20, 20);
    } else {
      // A Real or a midpoint, m * 2^q with m of 40 or 41 bits, kept where
      // its decimal expansion has at most 20 significant digits.
      const std::uint64_t m = real::kSignificandTop | (g.U64() & (real::kSignificandTop - 1));
      const std::uint64_t odd = g.Chance(70) ? 2 * m + 1 : m;
      const std::string d = text_model::ExactDecimal(odd, g.Int(-9, 24));
      const std::size_t point = d.find('.');
      digits = d;
      if (point != std::string::npos) {
        digits.erase(point, 1);
        scale = -static_cast<int>(d.size() - point - 1);
      }
      if (g.Chance(30)) {
        char& last = digits.back();
        last = last == '9'
                   ? '8'
                   : (last == '0' ? '1' : static_cast<char>(last + (g.Chance(50) ? 1 : -1)));
      }
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > 21) continue;
    // Written with the point anywhere in the digits, or none, and the
    // exponent that keeps the scale; at times leading or trailing zeros.
    const int at = g.Int(0, static_cast<int>(digits.size()));
    std::string body = digits;
    int exponent = scale;
    if (g.Chance(70)) {
      body.insert(static_cast<std::size_t>(at), ".");
      exponent += static_cast<int>(digits.size()) - at;
    }
    if (g.Chance(15)) body.insert(0, static_cast<std::size_t>(g.Int(1, 3)), '0');
    if (g.Chance(10) && body.find('.') != std::string::npos) body += "0";
    if (g.Chance(10) && body.find('.') != std::string::npos) --exponent;
    std::string text = g.Sign() + body;
    if (exponent != 0 || g.Chance(20)) text += "e" + std::to_string(exponent);
    text = Cut(text, number_text::kRealTextLimit);
    ASSERT_EQ(Show(ParseReal(text)), Show(ModelParseReal(text))) << "text \"" << text << '"';
  }
}

TEST(ReadWhole, AgreesWithModelOnRandomTexts) {
  Gen g(7);
  for (int i = 0; i < 40000; ++i) {
    const std::string text = Cut(g.WholeText(), number_text::kWholeTextLimit);
    ASSERT_EQ(Show(ParseWhole(text)), Show(ModelParseWhole(text))) << "text \"" << text << '"';
  }
}

TEST(WriteReal, AgreesWithModelOnRandomReals) {
  Gen g(99);
  for (int i = 0; i < 40000; ++i) {
    Real r = g.AnyReal();
    if (g.Chance(30)) {
      // Next to a boundary of the written digits: a value ending in 5 at the
      // first dropped place, and the Reals just beside it.
      const std::string text = std::to_string(g.Int(0, 99999)) + "." +
                               std::to_string(g.Int(0, 9999)) + "5" +
                               (g.Chance(50) ? "" : "E" + std::to_string(g.Int(-12, 12)));
      const std::optional<Real> near = ModelParseReal(text);
      if (!near || near->exponent == 0) continue;
      r = *near;
      const int step = g.Int(-1, 1); // stays within the exponent
      if (step < 0 && r.significand > real::kSignificandTop) --r.significand;
      if (step > 0 && r.significand < (real::kSignificandTop << 1) - 1) ++r.significand;
      r.negative = g.Chance(50);
    }
    if (g.Chance(2)) r = Real{};
    const int decimals = g.Chance(50) ? 2 : g.Int(0, 11);
    const int width = g.Chance(50) ? 10 : g.Int(0, 64);
    ASSERT_EQ(FormatReal(r, width, decimals).view(), ModelFormatReal(r, width, decimals))
        << "value " << Show(r) << " width " << width << " decimals " << decimals;
  }
}

// The values written in 64-bit words run from about 10^-8 (a significand
// times 10^19 shifted right) to 2^64: every exponent from well below to well
// above those limits, at the ends of the significand and at random, and the
// Reals beside each power of ten, where the count of integer digits changes.
TEST(WriteReal, AgreesWithModelAroundTheFastRange) {
  Gen g(4242);
  std::vector<Real> values;
  for (int e = 168 - 80; e <= 168 + 40; ++e) {
    for (const std::uint64_t m :
         {real::kSignificandTop, real::kSignificandTop + 1, (real::kSignificandTop << 1) - 1,
          real::kSignificandTop | (g.U64() & (real::kSignificandTop - 1))})
      values.push_back(Real{m, static_cast<std::uint8_t>(e), g.Chance(50)});
  }
  for (int k = -12; k <= 21; ++k) {
    Real r = *ModelParseReal("1E" + std::to_string(k));
    for (int step = -2; step <= 2; ++step) {
      Real s = r;
      s.significand = static_cast<std::uint64_t>(static_cast<long long>(s.significand) + step);
      if (s.significand >> 39 == 1 && s.significand >> 40 == 0) values.push_back(s);
    }
  }
  for (const Real r : values) {
    for (const int decimals : {0, 2, 11}) {
      ASSERT_EQ(FormatReal(r, 10, decimals).view(), ModelFormatReal(r, 10, decimals))
          << "value " << Show(r) << " decimals " << decimals;
    }
  }
}

} // namespace
