// The picture of a problem: a well-formed SVG whose every coordinate is
// inside its frame, with a short title, the details once as description and
// the caption; trapezoids whose corners stand at the section ends and on the
// curve; tick labels apart and inside; near points told apart by their
// shortest decimals (number_text's tests hold those for every Real); the
// caption's numbers; colours that part;
// the file's size; the throttle; and, rendered, a shaded share of the plot
// box that matches the area's share.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "area/trapezoid.h"
#include "number_text/number_text.h"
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
    problem_.area = area::TrapezoidArea(problem_.left, problem_.right, c.sections).value;
    text_ = number_text::FormatReal(problem_.area, 10, 2);
    problem_.area_text = text_.view();
    plot::DrawPicture(problem_, svg_);
  }
  const plot::Problem& problem() const { return problem_; }
  const std::string& svg() const { return svg_; }
  double left() const { return real::ToDouble(problem_.left); }
  double right() const { return real::ToDouble(problem_.right); }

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

// The picture's height, from its viewBox (600 wide).
double Height(const std::string& svg) {
  std::smatch m;
  if (!std::regex_search(svg, m, std::regex("viewBox=\"0 0 600 ([0-9.]+)\""))) return 0;
  return std::stod(m[1]);
}

// The picture without its magnified section.
std::string MainPart(const std::string& svg) { return svg.substr(0, svg.find("<g id=\"inset\"")); }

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
  const double height = Height(svg);
  ASSERT_GT(height, 400) << svg.substr(0, 300);
  // Every coordinate in the frame; the shapes and the curve in the box.
  const std::regex coordinate(" (x|y|x1|y1|x2|y2)=\"([^\"]*)\"");
  for (auto m = std::sregex_iterator(svg.begin(), svg.end(), coordinate);
       m != std::sregex_iterator(); ++m) {
    const double v = std::stod((*m)[2]);
    EXPECT_GE(v, 0) << (*m)[0];
    EXPECT_LE(v, (*m)[1].str()[0] == 'x' ? 600 : height) << (*m)[0];
  }
  for (const char* element : {"polygon", "polyline"}) {
    for (const auto& [x, y] : Points(MainPart(svg), element)) {
      EXPECT_TRUE(x >= 74 && x <= 572 && y >= 50 && y <= 330) << element << " " << x << "," << y;
    }
  }
  // The caption is text, and the description holds it once.
  std::string area(d.problem().area_text);
  area.erase(0, area.find_first_not_of(' '));
  if (area[0] == '-') area.replace(0, 1, "\u2212");
  const std::string area_line = "area as printed " + area;
  EXPECT_NE(svg.find(">" + area_line + "<"), std::string::npos) << "in the caption";
  EXPECT_NE(svg.find("; " + area_line + "; area as computed "), std::string::npos)
      << "in the description";
  EXPECT_NE(svg.find(">rule\u2019s error (r \u2212 l)\u00B7h\u00B2/6 = "), std::string::npos);
  EXPECT_NE(svg.find(">the arithmetic added: area \u2212 integral \u2212 rule\u2019s error = "),
            std::string::npos);
  EXPECT_NE(svg.find(">step h = (r \u2212 l)/n = "), std::string::npos);
  EXPECT_NE(svg.find(std::to_string(GetParam().sections) +
                     (GetParam().sections == 1 ? " section" : " sections")),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Plot, Pictures, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// The text of an element, e.g. "title".
std::string Element(const std::string& svg, const std::string& name) {
  const std::size_t open = svg.find("<" + name);
  if (open == std::string::npos) return "";
  const std::size_t from = svg.find('>', open) + 1;
  return svg.substr(from, svg.find("</" + name + ">", from) - from);
}

// For screen readers: a short name (the problem and the area), the details
// as the description, each once; the language; a picture that takes the
// width it is given with text readable at 400 pixels; one minus sign.
TEST(Accessible, ShortNameDetailsOnceLanguageAndScaling) {
  const Drawn d({"", "-1", "1", 3});
  const std::string& svg = d.svg();
  const std::size_t at = svg.find("<svg");
  const std::string root = svg.substr(at, svg.find('>', at) - at);
  EXPECT_NE(root.find(" lang=\"en\""), std::string::npos) << root;
  EXPECT_NE(root.find(" aria-labelledby=\"title\""), std::string::npos) << root;
  EXPECT_NE(root.find(" aria-describedby=\"desc\""), std::string::npos) << root;
  EXPECT_NE(root.find(" width=\"100%\""), std::string::npos) << root;
  EXPECT_EQ(root.find(" height="), std::string::npos) << "no fixed height: " << root;
  EXPECT_EQ(Element(svg, "title"), "y = x\u00B7x + 1 from \u22121 to 1, 3 sections: area 2.81");
  const std::string desc = Element(svg, "desc");
  EXPECT_EQ(desc.find(Element(svg, "title")), std::string::npos) << "the name is not repeated";
  EXPECT_NE(desc.find("left l = \u22121, right r = 1, n = 3 sections; "), std::string::npos)
      << desc;
  EXPECT_NE(desc.find("area as printed 2.81"), std::string::npos) << desc;
  // Every font at least 9 pixels high when the picture is 400 pixels wide.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex("font-size:([0-9.]+)px")));
  EXPECT_GE(std::stod(m[1]) * 400 / 600, 9.0);
  EXPECT_EQ(svg.find("font-size=\""), std::string::npos) << "one size, in the style";
  // No hyphen-minus in any text shown.
  const std::regex text(">([^<]*)</(text|title|desc)>");
  for (auto t = std::sregex_iterator(svg.begin(), svg.end(), text); t != std::sregex_iterator();
       ++t)
    EXPECT_EQ((*t)[1].str().find('-'), std::string::npos) << (*t)[0];
}

// WCAG's relative luminance of "#rrggbb", and the contrast of two colours.
double Luminance(const std::string& colour) {
  double channels[3];
  for (int k = 0; k < 3; ++k) {
    const double c =
        std::stoi(colour.substr(1 + 2 * static_cast<std::size_t>(k), 2), nullptr, 16) / 255.0;
    channels[k] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2];
}
double Contrast(const std::string& a, const std::string& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour attribute `attribute` of the element with id `id`.
std::string Colour(const std::string& svg, const std::string& id, const std::string& attribute) {
  std::smatch m;
  const std::regex pattern("<[a-z]+ id=\"" + id + "\"[^>]* " + attribute + "=\"(#[0-9a-f]{6})\"");
  return std::regex_search(svg, m, pattern) ? m[1].str() : "";
}

// At least 3:1 for what must be told apart without text: the curve against
// both fills and the background, the outlines against the background and
// the shading, the frame against the background.
TEST(Colours, PartByAtLeastThreeToOne) {
  const Drawn d({"", "2", "5", 3});
  const std::string& svg = d.svg();
  const std::string background = Colour(svg, "background", "fill");
  const std::string shade = Colour(svg, "trapezoids", "fill");
  const std::string sliver = Colour(svg, "slivers", "fill");
  const std::string curve = Colour(svg, "curve", "stroke");
  const std::string outline = Colour(svg, "outlines", "stroke");
  const std::string frame = Colour(svg, "box", "stroke");
  for (const std::string* c : {&background, &shade, &sliver, &curve, &outline, &frame})
    ASSERT_EQ(c->size(), 7u) << svg.substr(0, 1500);
  const std::pair<const std::string*, const std::string*> pairs[] = {
      {&curve, &shade},        {&curve, &sliver},  {&curve, &background},
      {&outline, &background}, {&outline, &shade}, {&frame, &background}};
  for (const auto& [a, b] : pairs) EXPECT_GE(Contrast(*a, *b), 3.0) << *a << " on " << *b;
}

// The picture's window as the picture promises it: a twentieth of the
// interval either side, from 0 to 1.08 times the higher curve value at its
// ends; the plot box 498 by 280 at (74, 50).
struct Window {
  double x_low, x_high, y_high;
  explicit Window(double l, double r)
      : x_low(l - (r - l) / 20), x_high(r + (r - l) / 20),
        y_high(1.08 * std::max(x_low * x_low, x_high * x_high) + 1.08) {}
  double X(double x) const { return 74 + (x - x_low) / (x_high - x_low) * 498; }
  double Y(double y) const { return 330 - y / y_high * 280; }
};

// Small counts: one shape under the tops of the trapezoids, its corners at
// the section ends on the axis and on the curve; the slivers between the
// same corners and the curve below them.
TEST(Trapezoids, StandAtTheSectionEndsWithTheirTopsOnTheCurve) {
  const Case cases[] = {{"", "2", "5", 3}, {"", "-1", "1", 2}, {"", "-3e12", "-2.9e12", 7}};
  for (const Case& c : cases) {
    const Drawn d(c);
    const Window w(d.left(), d.right());
    const auto corners = Points(d.svg(), "polygon id=\"trapezoids\"");
    ASSERT_EQ(corners.size(), c.sections + 3u) << c.left << " " << c.right;
    for (std::size_t i = 0; i <= c.sections; ++i) {
      const double x = d.left() + (d.right() - d.left()) * static_cast<double>(i) / c.sections;
      EXPECT_NEAR(corners[1 + i].first, w.X(x), 0.006) << i;
      EXPECT_NEAR(corners[1 + i].second, w.Y(x * x + 1), 0.006) << i;
    }
    EXPECT_NEAR(corners.front().second, w.Y(0), 0.006);
    EXPECT_NEAR(corners.back().second, w.Y(0), 0.006);
    // The slivers: the same tops, then the curve back, never above them.
    const auto sliver = Points(d.svg(), "polygon id=\"slivers\"");
    ASSERT_GT(sliver.size(), 2u * c.sections + 1);
    for (std::size_t i = 0; i <= c.sections; ++i) EXPECT_EQ(sliver[i], corners[1 + i]);
    for (std::size_t k = c.sections + 1u; k < sliver.size(); ++k) {
      const double x = (sliver[k].first - 74) / 498 * (w.x_high - w.x_low) + w.x_low;
      EXPECT_NEAR(sliver[k].second, w.Y(x * x + 1), 0.05) << k;
    }
    EXPECT_EQ(d.svg().find("class=\"outline\""), std::string::npos);
  }
}

// Many sections: one outline through their corners, said in the caption.
TEST(Trapezoids, TooNarrowToTellApartAreOneOutline) {
  const Drawn d({"", "0", "2", 65535});
  EXPECT_EQ(d.svg().find("id=\"trapezoids\""), std::string::npos);
  const auto outline = Points(d.svg(), "polygon id=\"outline\"");
  ASSERT_GT(outline.size(), 450u);
  ASSERT_LT(outline.size(), 600u);
  const Window w(0, 2);
  for (std::size_t k = 1; k + 1 < outline.size(); ++k) {
    const double x = (outline[k].first - 74) / 498 * (w.x_high - w.x_low) + w.x_low;
    EXPECT_NEAR(outline[k].second, w.Y(x * x + 1), 0.05) << k;
  }
  EXPECT_NE(d.svg().find("one outline, a corner every 132<"), std::string::npos);
}

// The slivers thinner than about two pixels: one section magnified, its
// scale written; wide enough to see: none.
TEST(Inset, WhereTheSliversAreTooThinToSee) {
  const struct {
    Case problem;
    const char* scale; // empty: no inset
  } rows[] = {
      {{"", "2", "5", 2}, ""},
      {{"", "0", "1", 2}, ""},
      {{"", "0", "1", 4},
       ">section 1 magnified, its chord drawn level: across \u00D74.4, up \u00D733.2<"},
      // Visible, but for the curve's and the outlines' strokes over them.
      {{"", "2", "5", 3}, ">section 1 magnified"},
      {{"", "-1", "1", 1000}, ">section 501 magnified"},
      {{"", "0", "1", 65535}, ">section 1 magnified"},
  };
  for (const auto& r : rows) {
    const Drawn d(r.problem);
    const std::size_t inset = d.svg().find("<g id=\"inset\"");
    if (*r.scale == 0) {
      EXPECT_EQ(inset, std::string::npos) << r.problem.sections;
      continue;
    }
    ASSERT_NE(inset, std::string::npos) << r.problem.sections;
    EXPECT_NE(d.svg().find(r.scale), std::string::npos) << d.svg().substr(inset, 300);
    // The sliver drawn in it fills the panel's depth: a lens under the chord.
    const auto lens = Points(d.svg().substr(inset), "polygon");
    ASSERT_EQ(lens.size(), 61u);
    EXPECT_EQ(lens.front().second, lens.back().second);
    EXPECT_NEAR(lens[30].second - lens.front().second, 64, 0.01);
  }
}

// The points as the problem's Reals: 1 and 1.0000000000019 are two, and
// 1.0000000001e16 is 1e16 + 999424.
TEST(Points, TellNearRealsApartInCaptionAndTitle) {
  const Drawn near1({"", "1", "1.0000000000019", 2});
  EXPECT_NE(
      near1.svg().find("<title id=\"title\">y = x\u00B7x + 1 from 1 to 1.000000000002, 2 sections"),
      std::string::npos);
  EXPECT_NE(near1.svg().find(">left l = 1, right r = 1.000000000002, n = 2 sections<"),
            std::string::npos);
  const Drawn far({"", "1e16", "1.0000000001e16", 2});
  EXPECT_NE(far.svg().find(">left l = 1e16, right r = 1.0000000001e16, n = 2 sections<"),
            std::string::npos);
  EXPECT_EQ(real::ToDouble(far.problem().right), 1e16 + 999424);
}

// Each number of the title and the caption in fixed form from 0.0001 up to
// below a million (below 10^d for a number of d significant digits), and in
// exponent form beyond, by the same rule wherever it stands: at each
// boundary and a decade either side, as a point and as the step h.
TEST(Points, FixedOrExponentFormBySameRuleAtEachBoundary) {
  struct Boundary {
    const char* right;
    std::uint16_t sections;
    std::string point; // the right point as shown
    std::string step;
  };
  const Boundary boundaries[] = {
      {"0.005", 1, "0.005", "0.005"},
      {"0.0005", 1, "0.0005", "0.0005"},
      {"0.00005", 1, "5e\u22125", "5e\u22125"},
      {"0.001", 2, "0.001", "0.0005"},
      {"0.0001", 2, "0.0001", "5e\u22125"},
      {"100000", 1, "100000", "100000"},
      {"1000000", 1, "1e6", "1e6"},
      {"2000000", 2, "2e6", "1e6"},
      {"10000000", 1, "1e7", "1e7"},
      {"999999", 1, "999999", "999999"},
      {"1500000", 1, "1.5e6", "1.5e6"},
      {"1234567", 1, "1234567", "1234567"},
      {"12345678", 2, "12345678", "6172839"},
  };
  for (const Boundary& b : boundaries) {
    SCOPED_TRACE(b.right);
    const Drawn d({"", "0", b.right, b.sections});
    const std::string count =
        std::to_string(b.sections) + (b.sections == 1 ? " section" : " sections");
    EXPECT_EQ(
        Element(d.svg(), "title").find("y = x\u00B7x + 1 from 0 to " + b.point + ", " + count), 0u)
        << Element(d.svg(), "title");
    EXPECT_NE(d.svg().find(">left l = 0, right r = " + b.point + ", n = " + count + "<"),
              std::string::npos);
    EXPECT_NE(d.svg().find(">step h = (r \u2212 l)/n = " + b.step + "<"), std::string::npos)
        << Element(d.svg(), "desc");
  }
}

// The labels of the axes as drawn: their text, where they stand, how.
struct Label {
  std::string text;
  double x, y;
  std::string anchor;
};

std::vector<Label> Labels(const std::string& svg) {
  std::vector<Label> labels;
  const std::size_t from = svg.find("<g id=\"labels\"");
  const std::string group = svg.substr(from, svg.find("</g>", from) - from);
  const std::regex text(
      "<text x=\"([0-9.]+)\" y=\"([0-9.]+)\" text-anchor=\"([a-z]+)\">([^<]*)</text>");
  for (auto m = std::sregex_iterator(group.begin(), group.end(), text); m != std::sregex_iterator();
       ++m)
    labels.push_back({(*m)[4], std::stod((*m)[1]), std::stod((*m)[2]), (*m)[3]});
  return labels;
}

// A label's box at 14 units, to the safe side: 0.65 em a character (the
// widest digits of the usual faces), 0.85 em for the signs.
struct Box {
  double left, right, top, bottom;
};
Box BoxOf(const Label& l) {
  double width = 0;
  for (const char ch : l.text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) == 0x80) continue;
    width += (c == 0xE2 || c == '+') ? 0.85 * 14 : 0.65 * 14;
  }
  const double left = l.anchor == "middle" ? l.x - width / 2
                      : l.anchor == "end"  ? l.x - width
                                           : l.x;
  return {left, left + width, l.y - 11, l.y + 3};
}

// Tick labels never meet and never leave the picture, over narrow, wide,
// offset and tiny intervals.
TEST(Ticks, LabelsApartAndInsideThePicture) {
  const Case cases[] = {
      {"", "1", "1.000000000002", 1},
      {"", "1e10", "10000000005", 5},
      {"", "1e14", "1.000001e14", 3},
      {"", "1", "1.0000000000019", 2},
      {"", "1e16", "1.0000000001e16", 2},
      {"", "-1e12", "1e12", 100},
      {"", "0", "2", 65535},
      {"", "-3e12", "-2.9e12", 7},
      {"", "1000", "1000.001", 10},
      {"", "-1000.001", "-1000", 3},
      {"", "1e-30", "2e-30", 1},
      {"", "-1e-30", "1e-30", 40},
      {"", "0", "1e-38", 65535},
      {"", "123456.7", "123456.8", 2},
      {"", "-5e12", "5e12", 2},
      {"", "0.1", "0.1000001", 4},
  };
  for (const Case& c : cases) {
    const Drawn d(c);
    const auto labels = Labels(d.svg());
    const double height = Height(d.svg());
    std::size_t across = 0;
    for (const Label& l : labels) across += l.anchor == "middle" ? 1 : 0;
    EXPECT_GE(across, 4u) << c.left << " " << c.right << ": x labels, one is the axis's name";
    EXPECT_GE(labels.size() - across, 4u) << c.left << " " << c.right;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const Box a = BoxOf(labels[i]);
      EXPECT_TRUE(a.left >= 0 && a.right <= 600 && a.top >= 0 && a.bottom <= height)
          << c.left << " " << c.right << ": " << labels[i].text << " leaves the picture";
      for (std::size_t j = i + 1; j < labels.size(); ++j) {
        const Box b = BoxOf(labels[j]);
        EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
            << c.left << " " << c.right << ": " << labels[i].text << " meets " << labels[j].text;
      }
    }
  }
}

// Steps below 1 keep their decimals; labels from an offset name it once.
TEST(Ticks, StepsBelowOneKeepTheirDecimalsAndOffsetsAreShownOnce) {
  const struct {
    Case problem;
    std::vector<std::string> x_labels; // with the axis's name last
  } rows[] = {
      {{"", "2", "5", 3}, {"2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0", "x"}},
      {{"", "1e16", "1.0000000001e16", 2},
       {"0", "2e5", "4e5", "6e5", "8e5", "1e6", "x \u2212 1e16"}},
      {{"", "1e10", "10000000005", 5}, {"0", "1", "2", "3", "4", "5", "x \u2212 1e10"}},
      {{"", "-1000.001", "-1000", 3},
       {"\u22120.0010", "\u22120.0008", "\u22120.0006", "\u22120.0004", "\u22120.0002", "0",
        "x + 1000"}},
  };
  for (const auto& r : rows) {
    const Drawn d(r.problem);
    std::vector<std::string> got;
    for (const Label& l : Labels(d.svg()))
      if (l.anchor == "middle") got.push_back(l.text);
    EXPECT_EQ(got, r.x_labels) << r.problem.left << " " << r.problem.right;
  }
}

// The caption's numbers: the area as printed and as computed, the step, the
// exact integral to the computed area's digits, the rule's error
// (r − l)·h²/6 and what the arithmetic added.
TEST(Caption, GivesTheRulesErrorAndWhatTheArithmeticAdded) {
  struct Row {
    Case problem;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {{"", "2", "5", 3},
       {">step h = (r \u2212 l)/n = 1<", ">area as printed 42.50<", ">area as computed 42.5<",
        "= 42.0000<", ">rule\u2019s error (r \u2212 l)\u00B7h\u00B2/6 = +0.500000<",
        "rule\u2019s error = 0<"}},
      {{"", "0", "1", 4}, {"as computed 1.34375<", "= +0.0104167<", "rule\u2019s error = 0<"}},
      // The printed 1.33 is below the integral; the rule's error is not.
      {{"", "0", "1", 100},
       {">area as printed 1.33<", ">area as computed 1.3333499999", "= 1.33333333333",
        "= +1.66667e\u22125<"}},
      // Rounding, not the rule, makes most of the difference here.
      {{"", "1000", "1000.001", 3},
       {"(r \u2212 l)\u00B7h\u00B2/6 = +1.85185e\u221211<", "rule\u2019s error = +"}},
      {{"", "1e12", "1.000001e12", 5}, {"(r \u2212 l)\u00B7h\u00B2/6 = +6.66667e15<"}},
      {{"", "0", "1e-38", 65535},
       {"as computed 0<", "rule\u2019s error = \u22121.00000e\u221238<"}},
      {{"", "-1e12", "1e12", 100}, {"= 6.66666666667e35<", "= +1.33333e32<"}},
      // The integral in the form of the computed area it stands beside.
      {{"", "0", "150", 1000}, {">area as computed 1125150.562502<", "= 1125150.000000<"}},
  };
  for (const Row& r : rows) {
    const Drawn d(r.problem);
    for (const std::string& line : r.lines)
      EXPECT_NE(d.svg().find(line), std::string::npos)
          << r.problem.left << " " << r.problem.right << ": " << line << "\n"
          << d.svg().substr(d.svg().find("<g id=\"caption\""), 900);
  }
}

// doc/picture.md's promise: below 22 KB for every count, over the counts of a
// short interval and of one whose points and area are long to write.
TEST(Size, BelowTheStatedBoundForEveryCount) {
  std::size_t most = 0;
  for (const Case base :
       {Case{"", "0", "1", 1}, Case{"", "-1.2345678901234e12", "1.2345678901233e12", 1}}) {
    Case c = base;
    for (std::uint32_t n = 1; n <= 65535; ++n) {
      // Every count up to 1000 (where sections are drawn one by one, then
      // where the outline's corners come every few), then each count where
      // the outline takes one more section a corner, either side of it.
      if (n > 1000 && n % 500 > 1 && n != 65535) continue;
      c.sections = static_cast<std::uint16_t>(n);
      const Drawn d(c);
      most = std::max(most, d.svg().size());
    }
  }
  EXPECT_LT(most, 22u * 1024) << "bytes";
  RecordProperty("largest", static_cast<int>(most));
}

// The throttle: the first picture at once, then at most one each tenth of a
// second in a quick run (about ten a second), and after a quick burst,
// problems that then come slowly are each drawn.
TEST(Throttle, TenASecondInAQuickRunAndEachSlowOneAfterABurst) {
  using namespace std::chrono;
  plot::Throttle throttle;
  plot::Throttle::Clock::time_point now{};
  int written = 0;
  auto problem = [&](microseconds after) {
    now += after;
    if (throttle.Due(now)) {
      throttle.Written(now);
      ++written;
    }
  };
  for (int k = 0; k < 1000000; ++k) problem(microseconds(5)); // five seconds
  EXPECT_GE(written, 49);
  EXPECT_LE(written, 51);
  written = 0;
  for (int k = 0; k < 20; ++k) problem(milliseconds(150));
  EXPECT_EQ(written, 20);
}

// A problem kept back, with nothing after it: the watch draws it a tenth
// of a second after the picture before, by the clock.
TEST(Watch, DrawsAProblemKeptBackWhenItIsDue) {
  const std::string path = TempPath("watched.svg");
  plot::PictureFile file;
  ASSERT_TRUE(file.Open(path.c_str()));
  file.StartWatch();
  const Drawn first({"", "2", "5", 3});
  const Drawn second({"", "0", "1", 4});
  file.DrawOrKeep(first.problem());
  file.DrawOrKeep(second.problem()); // within a tenth of a second: kept back
  const auto title = [&] {
    std::ifstream in(path, std::ios::binary);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Element(svg, "title");
  };
  const std::string expected = "y = x\u00B7x + 1 from 0 to 1, 4 sections: area 1.34";
  // The watch needs a tenth of a second; the deadline fails only a watch
  // that never draws it, however busy the machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (title() != expected && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(title(), expected);
  file.Finish();
  std::remove(path.c_str());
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

// How much of the plot box a renderer shaded, against the area's share of
// it, for a picture rendered `scale` pixels a unit: each pixel counts by
// how much darker than white it is, against the lighter fill's own
// lightness (the outlines, darker still, count fully). The curve's stroke
// straddles the tops of the trapezoids, so its pixels (told by their red)
// count half. The box's frame is left out, with the rows along its bottom.
double ShadedAgainstArea(const png::Image& image, double scale, const Drawn& d,
                         std::uint16_t sections) {
  const double shade_lightness = std::max(0.299 * 0x9e + 0.587 * 0xca + 0.114 * 0xe1,
                                          0.299 * 0xfe + 0.587 * 0xc4 + 0.114 * 0x4f);
  const auto x0 = static_cast<std::uint32_t>(std::ceil(74 * scale)) + 2;
  const auto x1 = static_cast<std::uint32_t>(std::floor(572 * scale)) - 2;
  const auto y0 = static_cast<std::uint32_t>(std::ceil(50 * scale)) + 2;
  const auto y1 = static_cast<std::uint32_t>(std::floor(330 * scale)) - 2;
  double shaded = 0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      const double share =
          std::clamp((255 - image.Lightness(x, y)) / (255 - shade_lightness), 0.0, 1.0);
      // The curve is red against green too, the slivers' yellow is not.
      const std::uint8_t* rgb = &image.rgb[3 * (static_cast<std::size_t>(y) * image.width + x)];
      shaded += rgb[0] - rgb[1] > 90 ? share / 2 : share;
    }
  }
  const Window w(d.left(), d.right());
  const double area_px = TrapezoidSum(d.left(), d.right(), sections) /
                         ((w.x_high - w.x_low) * w.y_high) * 498 * 280 * scale * scale;
  const double bottom_rows = (330 * scale - y1) * (w.X(d.right()) - w.X(d.left())) * scale;
  return shaded / (area_px - bottom_rows);
}

class Rendered : public testing::TestWithParam<Case> {};

TEST_P(Rendered, ShadeTheAreasShareOfThePlotBox) {
  const Drawn d(GetParam());
  const std::string svg_path = TempPath(std::string(GetParam().name) + "_r.svg");
  const std::string png_path = TempPath(std::string(GetParam().name) + ".png");
  std::ofstream(svg_path, std::ios::binary) << d.svg();
  ASSERT_EQ(
      std::system((std::string(RSVG_CONVERT) + " -w 1000 -o " + png_path + " " + svg_path).c_str()),
      0);
  const auto image = png::Read(png_path);
  std::remove(svg_path.c_str());
  std::remove(png_path.c_str());
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 1000u);
  EXPECT_NEAR(image->height, Height(d.svg()) * 1000 / 600, 1.0);
  EXPECT_NEAR(ShadedAgainstArea(*image, 1000.0 / 600, d, GetParam().sections), 1.0, 0.03);
}

#ifdef CHROMIUM
// In the browser: the picture embedded at the page's full width, at 1000
// and at 400 pixels, fills the width and shades the same share.
TEST_P(Rendered, InTheBrowserAtAnyWidth) {
  const Drawn d(GetParam());
  const std::string base = TempPath(std::string(GetParam().name) + "_c");
  std::ofstream(base + ".svg", std::ios::binary) << d.svg();
  std::ofstream(base + ".html", std::ios::binary)
      << "<!DOCTYPE html><html lang=\"en\"><body style=\"margin:0\"><img src=\"" << base
      << ".svg\" style=\"display:block;width:100%\" alt=\"\"></body></html>\n";
  for (const int width : {1000, 400}) {
    const std::string png_path = base + "_" + std::to_string(width) + ".png";
    const std::string profile = base + "_profile";
    const int height = static_cast<int>(Height(d.svg()) * width / 600) + 40;
    const std::string command =
        std::string(CHROMIUM) + (::geteuid() == 0 ? " --no-sandbox" : "") +
        " --headless --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --hide-scrollbars --force-device-scale-factor=1 --user-data-dir=" +
        profile + " --window-size=" + std::to_string(width) + "," + std::to_string(height) +
        " --screenshot=" + png_path + " file://" + base + ".html >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::system(("rm -rf '" + profile + "'").c_str());
    const auto image = png::Read(png_path);
    std::remove(png_path.c_str());
    ASSERT_TRUE(image.has_value()) << width;
    ASSERT_EQ(image->width, static_cast<std::uint32_t>(width));
    EXPECT_NEAR(ShadedAgainstArea(*image, width / 600.0, d, GetParam().sections), 1.0,
                width == 400 ? 0.05 : 0.03)
        << width;
  }
  std::remove((base + ".svg").c_str());
  std::remove((base + ".html").c_str());
}
#endif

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
