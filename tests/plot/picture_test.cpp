// The picture of a problem: a well-formed SVG whose every coordinate is
// inside its frame, with the title, description and caption; trapezoids
// whose corners stand at the section ends and on the curve; and, rendered,
// a shaded share of the plot box that matches the area's share.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "number_text/number_text.h"
#include "numerics/trapezoid.h"
#include "plot/plot.h"

#ifdef TEST_WITH_PNG
#include "png_reader.h"
#endif

namespace {

// A problem as the dialogue hands it on: its points read from their texts,
// the area computed and written in ten characters with two decimals.
struct Case {
  const char* name;
  const char* left;
  const char* right;
  std::uint16_t sections;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Drawn {
 public:
  explicit Drawn(const Case& c) {
    problem_.left = *number_text::ParseReal(c.left);
    problem_.right = *number_text::ParseReal(c.right);
    problem_.sections = c.sections;
    problem_.area = numerics::TrapezoidArea(problem_.left, problem_.right, c.sections).value;
    text_ = number_text::FormatReal(problem_.area, 10, 2);
    problem_.area_text = text_.view();
    plot::DrawPicture(problem_, svg_);
  }
  const plot::Problem& problem() const { return problem_; }
  const std::string& svg() const { return svg_; }
  double left() const { return numerics::ToDouble(problem_.left); }
  double right() const { return numerics::ToDouble(problem_.right); }

 private:
  plot::Problem problem_;
  number_text::FixedText text_{};
  std::string svg_;
};

// The problems of every kind of range the program can draw (anything wider
// or further out overflows in the area and is never drawn).
const Case kCases[] = {
    {"ThreeSections", "2", "5", 3},
    {"AcrossZero", "-1", "1", 2},
    {"OneSection", "0", "1", 1},
    {"Huge", "-1e12", "1e12", 100},
    {"FarOut", "-3e12", "-2.9e12", 7},
    {"Tiny", "1e-30", "2e-30", 1},
    {"TinyAcrossZero", "-1e-30", "1e-30", 40},
    {"NarrowFarFromZero", "1000", "1000.001", 10},
    {"MostSections", "0", "2", 65535},
    {"StepBelowTheSmallest", "0", "1e-38", 65535}, // h becomes 0, so does the area
};

// The numbers of every coordinate attribute: points="x,y x,y" and x="..".
std::vector<std::pair<double, double>> Points(const std::string& svg, const std::string& element) {
  std::vector<std::pair<double, double>> all;
  const std::regex shape("<" + element + "[^>]* points=\"([^\"]*)\"");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), shape); m != std::sregex_iterator();
       ++m) {
    const std::string list = (*m)[1];
    const std::regex pair("(-?[0-9.]+),(-?[0-9.]+)");
    for (auto p = std::sregex_iterator(list.begin(), list.end(), pair); p != std::sregex_iterator();
         ++p)
      all.emplace_back(std::stod((*p)[1]), std::stod((*p)[2]));
  }
  return all;
}

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "picture_test_" + std::to_string(::getpid()) + "_" + name;
}

class Pictures : public testing::TestWithParam<Case> {};

TEST_P(Pictures, AreWellFormedInsideTheirFrameAndCaptioned) {
  const Drawn d(GetParam());
  const std::string& svg = d.svg();
#ifdef XMLLINT
  const std::string path = TempPath(std::string(GetParam().name) + ".svg");
  std::ofstream(path, std::ios::binary) << svg;
  EXPECT_EQ(std::system((std::string(XMLLINT) + " --noout " + path).c_str()), 0) << svg;
  std::remove(path.c_str());
#endif

  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  EXPECT_NE(svg.find("viewBox=\"0 0 800 520\""), std::string::npos);
  // Every coordinate in the frame; the shapes and the curve in the box.
  const std::regex coordinate(" (x|y|x1|y1|x2|y2)=\"([^\"]*)\"");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), coordinate);
       m != std::sregex_iterator(); ++m) {
    const double v = std::stod((*m)[2]);
    EXPECT_GE(v, 0) << (*m)[0];
    EXPECT_LE(v, (*m)[1].str()[0] == 'x' ? 800 : 520) << (*m)[0];
  }
  for (const char* element : {"polygon", "polyline"}) {
    for (const auto& [x, y] : Points(svg, element)) {
      EXPECT_TRUE(x >= 90 && x <= 770 && y >= 40 && y <= 380) << element << " " << x << "," << y;
    }
  }
  // The title and description carry the caption; the caption is text.
  std::string area(d.problem().area_text);
  area.erase(0, area.find_first_not_of(' '));
  const std::string area_line = "approximate area " + area;
  EXPECT_NE(svg.find("<title id=\"title\">y = x\u00B7x + 1 from left "), std::string::npos);
  EXPECT_NE(svg.find("<desc id=\"desc\">"), std::string::npos);
  EXPECT_NE(svg.find(area_line + "; exact integral"), std::string::npos) << "in the description";
  EXPECT_NE(svg.find(">" + area_line + "</text>"), std::string::npos) << "in the caption";
  EXPECT_NE(svg.find(">error, area \u2212 integral = "), std::string::npos);
  EXPECT_NE(svg.find(std::to_string(GetParam().sections) +
                     (GetParam().sections == 1 ? " section" : " sections")),
            std::string::npos);
  EXPECT_LT(svg.size(), 64u * 1024) << "bytes";
}

INSTANTIATE_TEST_SUITE_P(Plot, Pictures, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The picture's window as the picture promises it: a twentieth of the
// interval either side, from 0 to 1.08 times the higher curve value at its
// ends; the plot box 680 by 340 at (90, 40).
struct Window {
  double x_low, x_high, y_high;
  explicit Window(double l, double r)
      : x_low(l - (r - l) / 20), x_high(r + (r - l) / 20),
        y_high(1.08 * std::max(x_low * x_low, x_high * x_high) + 1.08) {}
  double X(double x) const { return 90 + (x - x_low) / (x_high - x_low) * 680; }
  double Y(double y) const { return 380 - y / y_high * 340; }
};

// Small counts: one trapezoid for each section, its corners at the section
// ends on the axis and on the curve.
TEST(Trapezoids, StandAtTheSectionEndsWithTheirTopsOnTheCurve) {
  const Case cases[] = {{"", "2", "5", 3}, {"", "-1", "1", 2}, {"", "-3e12", "-2.9e12", 7}};
  for (const Case& c : cases) {
    const Drawn d(c);
    const Window w(d.left(), d.right());
    const auto corners = Points(d.svg(), "polygon class=\"trapezoid\"");
    ASSERT_EQ(corners.size(), 4u * c.sections) << c.left << " " << c.right;
    for (std::size_t i = 0; i < c.sections; ++i) {
      const double x0 = d.left() + (d.right() - d.left()) * static_cast<double>(i) / c.sections;
      const double x1 = d.left() + (d.right() - d.left()) * static_cast<double>(i + 1) / c.sections;
      const std::pair<double, double> expected[] = {{w.X(x0), w.Y(0)},
                                                    {w.X(x0), w.Y(x0 * x0 + 1)},
                                                    {w.X(x1), w.Y(x1 * x1 + 1)},
                                                    {w.X(x1), w.Y(0)}};
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(corners[4 * i + k].first, expected[k].first, 0.006) << i << "," << k;
        EXPECT_NEAR(corners[4 * i + k].second, expected[k].second, 0.006) << i << "," << k;
      }
    }
    EXPECT_EQ(d.svg().find("class=\"outline\""), std::string::npos);
  }
}

// Many sections: one outline through their corners, said in the caption.
TEST(Trapezoids, TooNarrowToTellApartAreOneOutline) {
  const Drawn d({"", "0", "2", 65535});
  EXPECT_EQ(d.svg().find("class=\"trapezoid\""), std::string::npos);
  const auto outline = Points(d.svg(), "polygon class=\"outline\"");
  ASSERT_GT(outline.size(), 600u);
  ASSERT_LT(outline.size(), 800u);
  const Window w(0, 2);
  for (std::size_t k = 1; k + 1 < outline.size(); ++k) {
    const double x = (outline[k].first - 90) / 680 * (w.x_high - w.x_low) + w.x_low;
    EXPECT_NEAR(outline[k].second, w.Y(x * x + 1), 0.05) << k;
  }
  EXPECT_NE(d.svg().find("one outline of their tops, a corner every 97 sections"),
            std::string::npos);
}

// The caption's numbers: the exact integral to six digits and the error
// with its sign.
TEST(Caption, GivesTheIntegralAndTheSignedError) {
  struct Row {
    Case problem;
    const char* integral;
    const char* error;
  };
  const Row rows[] = {
      {{"", "2", "5", 3}, "= 42.0000<", "= +0.500000<"},
      {{"", "0", "1", 65535}, "= 1.33333<", "= +"},
      {{"", "-1e12", "1e12", 100}, "= 6.66667e35<", "= +1.33333e32<"},
      {{"", "0", "1e-38", 65535}, "= 1.00000e-38<", "= -1.00000e-38<"},
      // The area is the width alone: the error is what the curve adds.
      {{"", "1e-30", "2e-30", 1}, "= 1.00000e-30<", "= -2.33333e-90<"},
  };
  for (const Row& r : rows) {
    const Drawn d(r.problem);
    EXPECT_NE(d.svg().find(std::string("(r \u2212 l) ") + r.integral), std::string::npos)
        << r.problem.left << " " << r.problem.right << "\n"
        << d.svg();
    EXPECT_NE(d.svg().find(std::string("integral ") + r.error), std::string::npos)
        << r.problem.left << " " << r.problem.right;
  }
}

#ifdef TEST_WITH_PNG
// The area of the trapezoids, in double: for comparing with what the
// renderer shaded.
double TrapezoidSum(double l, double r, int n) {
  double sum = 0;
  const double h = (r - l) / n;
  for (int i = 1; i <= n; ++i) {
    const double a = l + (i - 1) * h, b = l + i * h;
    sum += (a * a + 1 + b * b + 1) / 2;
  }
  return sum * h;
}

class Rendered : public testing::TestWithParam<Case> {};

// How much of the plot box the renderer shaded: each pixel counts by how
// much darker than white it is, against the shading's own lightness (the
// outlines, darker still, count fully). The curve's stroke straddles the
// tops of the trapezoids, so its pixels (told by their red) count half. The
// box's frame is left out.
TEST_P(Rendered, ShadeTheAreasShareOfThePlotBox) {
  const Drawn d(GetParam());
  const std::string svg_path = TempPath(std::string(GetParam().name) + "_r.svg");
  const std::string png_path = TempPath(std::string(GetParam().name) + ".png");
  std::ofstream(svg_path, std::ios::binary) << d.svg();
  ASSERT_EQ(std::system((std::string(RSVG_CONVERT) + " -o " + png_path + " " + svg_path).c_str()),
            0);
  const auto image = png::Read(png_path);
  std::remove(svg_path.c_str());
  std::remove(png_path.c_str());
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 800u);
  ASSERT_EQ(image->height, 520u);
  const double shade_lightness = 0.299 * 0x9e + 0.587 * 0xca + 0.114 * 0xe1;
  double shaded = 0;
  for (std::uint32_t y = 42; y < 378; ++y) {
    for (std::uint32_t x = 92; x < 768; ++x) {
      const double share =
          std::clamp((255 - image->Lightness(x, y)) / (255 - shade_lightness), 0.0, 1.0);
      shaded += image->Redness(x, y) > 60 ? share / 2 : share;
    }
  }
  const Window w(d.left(), d.right());
  const double area_px = TrapezoidSum(d.left(), d.right(), GetParam().sections) /
                         ((w.x_high - w.x_low) * w.y_high) * 680 * 340;
  // The two rows along the bottom of the box are left out with the frame.
  const double expected = area_px - 2 * (w.X(d.right()) - w.X(d.left()));
  EXPECT_NEAR(shaded / expected, 1.0, 0.03) << shaded << " of " << 676 * 336 << " pixels";
}

// The rows of kCases named.
std::vector<Case> Picked(std::initializer_list<std::string_view> names) {
  std::vector<Case> picked;
  for (const std::string_view name : names)
    for (const Case& c : kCases)
      if (name == c.name) picked.push_back(c);
  return picked;
}

INSTANTIATE_TEST_SUITE_P(Plot, Rendered,
                         testing::ValuesIn(Picked({"AcrossZero", "Huge", "Tiny", "OneSection",
                                                   "MostSections", "NarrowFarFromZero"})),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });
#endif

} // namespace
