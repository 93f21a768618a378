// The area and the curve: worked cases, reference areas and the overflow.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "area/trapezoid.h"
#include "area/trapezoid_steps.h"
#include "number_text/number_text.h"
#include "real/real.h"

#include "real_text.h"

namespace {

using real::Real;

// A decimal text as the nearest Real, as a typed point reads.
Real FromDecimal(const std::string& text) { return number_text::ParseReal(text).value(); }

// The area of a problem that does not overflow.
Real Area(const std::string& left, const std::string& right, std::uint16_t sections) {
  const area::Area area = area::TrapezoidArea(FromDecimal(left), FromDecimal(right), sections);
  EXPECT_FALSE(area.overflow) << left << " .. " << right;
  return area.value;
}

TEST(TrapezoidArea, WorkedCases) {
  struct Worked {
    const char* left;
    const char* right;
    std::uint16_t sections;
    double area; // exact
  };
  const Worked cases[] = {
      {"0", "1", 1, 1.5},
      {"0", "1", 2, 1.375},
      {"0", "3", 3, 12.5},
      {"-1", "1", 2, 3.0},
      {"1", "2", 4, 3.34375},
      {"2", "5", 3, 42.5},
      // Exact half cents in decimal, just above them in this arithmetic.
      {"0", "1", 10, 0x1.55c28f5c2c000p+0}, // 1.3350000000027649
      {"0", "3", 10, 0x1.8170a3d712000p+3}, // 12.045000000056461
      // The largest count.
      {"0", "1", 65535, 0x1.5555555576000p+0},
      {"0", "2", 65535, 0x1.2aaaaaab1c000p+2},
  };
  for (const Worked& c : cases) {
    const Real area = Area(c.left, c.right, c.sections);
    EXPECT_EQ(real::ToDouble(area), c.area)
        << c.left << " .. " << c.right << ", " << c.sections << " sections: " << Text(area);
  }
}

TEST(TrapezoidArea, AStepBelowTheSmallestRealMakesTheAreaZero) {
  const Real area = area::TrapezoidArea(Real{}, real::RealFromDouble(0x1p-113), 65535).value;
  EXPECT_EQ(area.exponent, 0) << Text(area);
  EXPECT_FALSE(area.negative);
}

TEST(TrapezoidArea, ReferenceAreas) {
  std::ifstream in(AREA_TEST_DATA "/areas.tsv");
  ASSERT_TRUE(in) << "cannot open " AREA_TEST_DATA "/areas.tsv";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string left, right, area, decimal, printed;
    unsigned sections = 0;
    ASSERT_TRUE(fields >> left >> right >> sections >> area >> decimal >> printed) << line;
    ++rows;
    const Real got = Area(left, right, static_cast<std::uint16_t>(sections));
    EXPECT_EQ(real::ToDouble(got), std::strtod(area.c_str(), nullptr))
        << line << ": got " << Text(got);
    // The written text, its blanks shown as '_' in the table.
    for (char& c : printed)
      if (c == '_') c = ' ';
    EXPECT_EQ(number_text::FormatReal(got, 10, 2).view(), printed) << line;
  }
  EXPECT_GT(rows, 0);
}

TEST(TrapezoidArea, OneSectionIsTheMeanHeightTimesTheWidth) {
  // f(0) = 1, f(4) = 17: (1 + 17) / 2 * 4 = 36; also with the points negative.
  EXPECT_EQ(real::ToDouble(Area("0", "4", 1)), 36.0);
  EXPECT_EQ(real::ToDouble(Area("-4", "0", 1)), 36.0);
}

TEST(Integrand, IsTheSquarePlusOne) {
  EXPECT_EQ(real::ToDouble(area::steps::Integrand(FromDecimal("-3"))), 10.0);
  EXPECT_EQ(real::ToDouble(area::steps::Integrand(Real{})), 1.0);
  // (1 + 2^-39)^2 + 1 = 2 + 2^-38 + 2^-78, rounded to 2 + 2^-38.
  EXPECT_EQ(real::ToDouble(area::steps::Integrand(real::RealFromDouble(0x1.0000000002p+0))),
            0x1.0000000002p+1);
}

// An overflow stops the area at the operation that overflowed, in the fast
// evaluation and in the plain loop alike; nothing else is done about it here.
TEST(TrapezoidArea, OverflowIsHandedBackWithItsLocation) {
  struct Case {
    double left;
    double right;
    std::uint16_t offset; // in segment 0002
  };
  const Case cases[] = {
      {0, 7e12, 0x58},           // the area: (1 + 4.9e25) / 2 * 7e12 is above 2^127
      {0, 0x1p64, 0x60},         // the curve: x * x = 2^128
      {-0x1p126, 0x1p126, 0x10}, // the width: 2^126 - (-2^126)
  };
  for (const Case& c : cases) {
    const Real left = real::RealFromDouble(c.left);
    const Real right = real::RealFromDouble(c.right);
    for (const area::Area& area :
         {area::TrapezoidArea(left, right, 1), area::TrapezoidAreaReference(left, right, 1)}) {
      EXPECT_TRUE(area.overflow) << c.left << " .. " << c.right;
      EXPECT_EQ(area.at.segment, 0x0002);
      EXPECT_EQ(area.at.offset, c.offset) << c.left << " .. " << c.right;
    }
  }
  // The area after an overflow is computed afresh.
  EXPECT_EQ(real::ToDouble(Area("0", "1", 2)), 1.375);
}

} // namespace
