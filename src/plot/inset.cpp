#include "plot/inset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "area/trapezoid_steps.h"
#include "number_text/picture_text.h"
#include "plot/svg.h"

namespace plot {
namespace {

// The room the heading takes above the panel, and where the chord and the
// deepest point of the curve stand in the panel.
constexpr double kInsetHeading = 26;
constexpr double kInsetChord = 24;
constexpr double kInsetDepth = 64;
// Slivers thinner than this (in picture units, about pixels at 600 wide)
// where the curve and the outlines leave them uncovered are hard to see: a
// magnified section shows them.
constexpr double kThinnestSliver = 2;
// The curve's stroke, and the outlines': half of each covers a sliver.
constexpr double kCurveStroke = 1.5;
constexpr double kCovered = kCurveStroke / 2 + 0.5;

// The magnified view's heading at `top`: which section it shows, and how
// many times the box's scale it is across and up.
void AppendInsetHeading(std::string& out, const Section& section, const Window& w, double top) {
  // The sliver's depth at the middle is (b − a)²/4 for this curve.
  const double width = section.b.x - section.a.x;
  const double depth = width * width / 4;
  const double across = (w.x_high - w.x_low) / width;
  const double down = (kInsetDepth / depth) / ((kBoxBottom - kBoxTop) / w.y_high);
  std::string text = "section ";
  text += std::to_string(section.index + 1);
  text += " magnified, its chord drawn level: across \u00D7";
  text += number_text::FormattedText(across, std::chars_format::general, 3).view();
  text += ", up \u00D7";
  text += number_text::FormattedText(down, std::chars_format::general, 3).view();
  AppendText(out, kTextLeft, top + 14, "", text);
}

// The magnified curve's points, the box's width across: a parabola
// kInsetDepth below the level chord at `chord` in the middle, on it at
// both ends.
void AppendInsetCurve(std::string& out, double chord) {
  constexpr int kPoints = 60;
  for (int k = 0; k <= kPoints; ++k) {
    const double t = static_cast<double>(k) / kPoints;
    AppendPoint(out, kBoxLeft + (kBoxRight - kBoxLeft) * t, chord + kInsetDepth * 4 * t * (1 - t));
  }
}

// The trapezoid shaded below the level chord at `chord`, down to the
// panel's bottom.
void AppendInsetShade(std::string& out, double chord) {
  out += "<rect x=\"74\" y=\"";
  AppendCoordinate(out, chord);
  out += "\" width=\"498\" height=\"";
  AppendCoordinate(out, kInsetHeight - kInsetHeading - kInsetChord);
  out += '"';
  AppendAttribute(out, "fill", kShade);
  out += "/>\n";
}

// The level chord at `chord` and the panel's frame from `panel_top`.
void AppendInsetFrame(std::string& out, double chord, double panel_top) {
  out += "<path fill=\"none\"";
  AppendAttribute(out, "stroke", kOutline);
  out += " d=\"M74,";
  AppendCoordinate(out, chord);
  out += "H572M74,";
  AppendCoordinate(out, panel_top);
  out += "h498v";
  AppendCoordinate(out, kInsetHeight - kInsetHeading);
  out += "h-498z\"/>\n";
}

// The magnified view's panel from `panel_top`: the trapezoid shaded below
// the level chord, the sliver between it and the curve (the curve below the
// chord, which closes it), the chord and the panel's frame, and the curve.
void AppendInsetPanel(std::string& out, double panel_top) {
  const double chord = panel_top + kInsetChord;
  AppendInsetShade(out, chord);
  std::string curve; // its points and the closing quote
  AppendInsetCurve(curve, chord);
  curve.back() = '"';
  out += "<polygon";
  AppendAttribute(out, "fill", kSliver);
  out += " points=\"";
  out += curve;
  out += "/>\n";
  AppendInsetFrame(out, chord, panel_top);
  out += "<polyline fill=\"none\"";
  AppendAttribute(out, "stroke", kCurve);
  out += " stroke-width=\"2.5\" points=\"";
  out += curve;
  out += "/>\n";
}

} // namespace

Section InsetSection(const Problem& p) {
  const real::Real h = area::steps::Step(p.left, p.right, p.sections);
  const double step = real::ToDouble(h);
  const double nearest_zero = step > 0 ? std::floor(-real::ToDouble(p.left) / step) : 0;
  const auto index = static_cast<std::uint32_t>(
      std::clamp(nearest_zero, 0.0, static_cast<double>(p.sections - 1)));
  return {index, CornerAt(index, h, p.left), CornerAt(index + 1, h, p.left)};
}

bool ShowsInset(const Problem& p, const Window& w, const Section& section) {
  // The slivers' depth at the middle of a section, in picture units.
  const double h = (real::ToDouble(p.right) - real::ToDouble(p.left)) / p.sections;
  // (None where the section's corners stand together, as where the step
  // itself is 0: there is no sliver to show.)
  return h * h / 4 / w.y_high * (kBoxBottom - kBoxTop) - kCovered < kThinnestSliver &&
         section.b.x > section.a.x;
}

void AppendInset(std::string& out, const Section& section, const Window& w, double top) {
  out += "<g id=\"inset\">\n";
  AppendInsetHeading(out, section, w, top);
  AppendInsetPanel(out, top + kInsetHeading);
  out += "</g>\n";
}

} // namespace plot
