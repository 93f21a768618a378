#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "numerics/real_chars.h"
#include "numerics/trapezoid_steps.h"
#include "plot/plot.h"

namespace plot {
namespace {

// The picture's frame in its own units (the viewBox): the plot box, with
// the tick labels left of and below it, and the caption underneath.
// The frame's numbers are also written as they stand in the text below
// (800 by 520, the box at 90, 40 and 680 by 340).
constexpr double kBoxLeft = 90;
constexpr double kBoxRight = 770;
constexpr double kBoxTop = 40;
constexpr double kBoxBottom = 380;
constexpr double kTickLength = 6;
constexpr double kCaptionTop = 424;
constexpr double kCaptionLine = 20;

// The data window: the interval with a twentieth of its width either side,
// from 0 up to a little above the highest curve value in it.
constexpr double kMarginShare = 0.05;
constexpr double kHeadroom = 1.08;

// Sections narrower than this (in picture units) are not drawn one by one.
constexpr double kNarrowestSection = 4;
// Corners of the one outline: about one for each unit of the box's width.
constexpr std::uint32_t kOutlineCorners = 680;
// Points of the curve.
constexpr int kCurvePoints = 341;

// Colours that differ in lightness as well as hue, so that they part in
// grey too: light shading, dark outlines, the curve between them.
constexpr std::string_view kShade = "#9ecae1";
constexpr std::string_view kOutline = "#08306b";
constexpr std::string_view kCurve = "#d94801";

struct Window {
  double x_low;
  double x_high;
  double y_high;
};

// The picture's x and y of a point of the window, always inside the box.
double PictureX(const Window& w, double x) {
  const double at = kBoxLeft + (x - w.x_low) / (w.x_high - w.x_low) * (kBoxRight - kBoxLeft);
  return std::isfinite(at) ? std::clamp(at, kBoxLeft, kBoxRight) : kBoxLeft;
}
double PictureY(const Window& w, double y) {
  const double at = kBoxBottom - y / w.y_high * (kBoxBottom - kBoxTop);
  return std::isfinite(at) ? std::clamp(at, kBoxTop, kBoxBottom) : kBoxBottom;
}

double Curve(double x) { return x * x + 1.0; }

// A number's text, its exponent (if any) without a plus sign or leading
// zeros: 1.5e12, 2e-31.
void AppendFormatted(std::string& out, double value, std::chars_format format, int precision) {
  char chars[64];
  const auto result = numerics::DoubleChars(chars, chars + sizeof chars, value, format, precision);
  const std::string_view text(chars, static_cast<std::size_t>(result.ptr - chars));
  const std::size_t e = text.find('e');
  out.append(text.substr(0, e == std::string_view::npos ? e : e + 1));
  if (e == std::string_view::npos) return;
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '-') out += '-';
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out.append(exponent);
}

// A coordinate of the picture, to a hundredth of a unit.
void AppendCoordinate(std::string& out, double value) {
  AppendFormatted(out, value, std::chars_format::fixed, 2);
}

void AppendPoint(std::string& out, double x, double y) {
  AppendCoordinate(out, x);
  out += ',';
  AppendCoordinate(out, y);
  out += ' ';
}

// `value` to six significant digits: fixed where that reads well, exponent
// form for the very large and the very small. The decimal exponent is the
// one the exponent form shows, after rounding to six digits.
void AppendSixDigits(std::string& out, double value) {
  if (value == 0) {
    out += '0';
    return;
  }
  std::string form;
  AppendFormatted(form, value, std::chars_format::scientific, 5);
  int exponent = 0;
  std::from_chars(form.data() + form.find('e') + 1, form.data() + form.size(), exponent);
  if (exponent >= -4 && exponent < 6) {
    AppendFormatted(out, value, std::chars_format::fixed, 5 - exponent);
  } else {
    out += form;
  }
}

// A point of the problem as the Real holds it, to twelve digits.
void AppendPointValue(std::string& out, double value) {
  AppendFormatted(out, value, std::chars_format::general, 12);
}

// Ticks at 1, 2 or 5 times a power of ten, about six across the range.
struct Ticks {
  double step;
  int power; // step = 1, 2 or 5 times 10^power
  double first;
  int count;
};

Ticks TicksFor(double low, double high) {
  const double rough = (high - low) / 6;
  int power = static_cast<int>(std::floor(std::log10(rough)));
  double unit = std::pow(10.0, power);
  const double share = rough / unit;
  double factor = 1;
  if (share >= 1.5) factor = 2;
  if (share >= 3.5) factor = 5;
  if (share >= 7.5) {
    factor = 1;
    ++power;
    unit *= 10;
  }
  const double step = factor * unit;
  const double first = std::ceil(low / step);
  const double last = std::floor(high / step);
  const int count = static_cast<int>(std::clamp(last - first + 1, 0.0, 12.0));
  return {step, power, first, count};
}

double TickValue(const Ticks& t, int k) {
  const double value = (t.first + k) * t.step;
  return value == 0 ? 0.0 : value; // never "-0"
}

// A tick's label: as many digits as tell neighbouring ticks apart.
void AppendTickLabel(std::string& out, const Ticks& t, double value) {
  if (value == 0) {
    out += '0';
    return;
  }
  const double largest = std::max(std::fabs(TickValue(t, 0)), std::fabs(TickValue(t, t.count - 1)));
  if (largest >= 1e6 || largest < 1e-3) {
    const int digits = static_cast<int>(std::floor(std::log10(largest))) - t.power;
    AppendFormatted(out, value, std::chars_format::scientific, std::clamp(digits, 0, 15));
  } else {
    AppendFormatted(out, value, std::chars_format::fixed, std::clamp(-t.power, 0, 15));
  }
}

void AppendText(std::string& out, double x, double y, std::string_view anchor,
                std::string_view text) {
  out += "<text x=\"";
  AppendCoordinate(out, x);
  out += "\" y=\"";
  AppendCoordinate(out, y);
  out += "\" text-anchor=\"";
  out += anchor;
  out += "\">";
  out += text;
  out += "</text>\n";
}

void AppendLine(std::string& out, double x1, double y1, double x2, double y2) {
  out += "<line x1=\"";
  AppendCoordinate(out, x1);
  out += "\" y1=\"";
  AppendCoordinate(out, y1);
  out += "\" x2=\"";
  AppendCoordinate(out, x2);
  out += "\" y2=\"";
  AppendCoordinate(out, y2);
  out += "\"/>\n";
}

// The ticks and labels of both axes; the labels left of and below the box.
void AppendAxes(std::string& out, const Window& w) {
  const Ticks x_ticks = TicksFor(w.x_low, w.x_high);
  const Ticks y_ticks = TicksFor(0, w.y_high);
  std::string label;
  out += "<g id=\"ticks\" stroke=\"#000000\" stroke-width=\"1\">\n";
  for (int k = 0; k < x_ticks.count; ++k) {
    const double x = PictureX(w, TickValue(x_ticks, k));
    AppendLine(out, x, kBoxBottom, x, kBoxBottom + kTickLength);
  }
  for (int k = 0; k < y_ticks.count; ++k) {
    const double y = PictureY(w, TickValue(y_ticks, k));
    AppendLine(out, kBoxLeft - kTickLength, y, kBoxLeft, y);
  }
  out += "</g>\n<g id=\"labels\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#000000\">\n";
  for (int k = 0; k < x_ticks.count; ++k) {
    const double value = TickValue(x_ticks, k);
    label.clear();
    AppendTickLabel(label, x_ticks, value);
    AppendText(out, PictureX(w, value), kBoxBottom + kTickLength + 14, "middle", label);
  }
  for (int k = 0; k < y_ticks.count; ++k) {
    const double value = TickValue(y_ticks, k);
    label.clear();
    AppendTickLabel(label, y_ticks, value);
    AppendText(out, kBoxLeft - kTickLength - 3, PictureY(w, value) + 4, "end", label);
  }
  out += "</g>\n";
}

// One corner of the trapezoids: the abscissa index * h + left and the curve
// value there, both in Real as the area formed them.
struct Corner {
  double x;
  double y;
};

Corner CornerAt(std::uint16_t index, numerics::Real h, numerics::Real left) {
  const numerics::Real x = numerics::steps::Abscissa(index, h, left);
  return {numerics::ToDouble(x), numerics::ToDouble(numerics::steps::Integrand(x))};
}

// How many sections one shape of the picture stands for: 1 where each is
// wide enough to be drawn on its own, otherwise so many that the outline of
// their tops has about one corner for each unit of the box's width.
std::uint32_t SectionsPerShape(const Problem& p, const Window& w) {
  const double width =
      PictureX(w, numerics::ToDouble(p.right)) - PictureX(w, numerics::ToDouble(p.left));
  if (width / p.sections >= kNarrowestSection) return 1;
  return std::max<std::uint32_t>(2, (p.sections + kOutlineCorners - 1) / kOutlineCorners);
}

// The trapezoids, each one shaded and outlined, or, where they are too
// narrow to tell apart, one shape under the outline of their tops through
// every `every`-th corner (and the last).
void AppendSections(std::string& out, const Problem& p, const Window& w, std::uint32_t every) {
  const numerics::Real h = numerics::steps::Step(p.left, p.right, p.sections);
  out += "<g id=\"sections\" fill=\"";
  out += kShade;
  out += "\" stroke=\"";
  out += kOutline;
  out += "\" stroke-width=\"1\" stroke-linejoin=\"round\">\n";
  if (every == 1) {
    Corner previous = CornerAt(0, h, p.left);
    for (std::uint32_t i = 1; i <= p.sections; ++i) {
      const Corner next = CornerAt(static_cast<std::uint16_t>(i), h, p.left);
      out += "<polygon class=\"trapezoid\" points=\"";
      AppendPoint(out, PictureX(w, previous.x), PictureY(w, 0));
      AppendPoint(out, PictureX(w, previous.x), PictureY(w, previous.y));
      AppendPoint(out, PictureX(w, next.x), PictureY(w, next.y));
      AppendPoint(out, PictureX(w, next.x), PictureY(w, 0));
      out.back() = '"';
      out += "/>\n";
      previous = next;
    }
  } else {
    out += "<polygon class=\"outline\" points=\"";
    AppendPoint(out, PictureX(w, CornerAt(0, h, p.left).x), PictureY(w, 0));
    for (std::uint32_t i = 0;; i = std::min<std::uint32_t>(i + every, p.sections)) {
      const Corner c = CornerAt(static_cast<std::uint16_t>(i), h, p.left);
      AppendPoint(out, PictureX(w, c.x), PictureY(w, c.y));
      if (i == p.sections) {
        AppendPoint(out, PictureX(w, c.x), PictureY(w, 0));
        break;
      }
    }
    out.back() = '"';
    out += "/>\n";
  }
  out += "</g>\n";
}

void AppendCurve(std::string& out, const Window& w) {
  out += "<polyline id=\"curve\" fill=\"none\" stroke=\"";
  out += kCurve;
  out += "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" points=\"";
  for (int k = 0; k < kCurvePoints; ++k) {
    const double x = w.x_low + (w.x_high - w.x_low) * k / (kCurvePoints - 1);
    AppendPoint(out, PictureX(w, x), PictureY(w, Curve(x)));
  }
  out.back() = '"';
  out += "/>\n";
}

// The caption's lines, also the picture's title and description.
struct Caption {
  std::string problem;  // the points and the count
  std::string narrow;   // what the one outline stands for, if drawn
  std::string area;     // the area as the dialogue wrote it
  std::string integral; // the exact integral
  std::string error;    // area - integral
};

Caption CaptionFor(const Problem& p, std::uint32_t every) {
  const double left = numerics::ToDouble(p.left);
  const double right = numerics::ToDouble(p.right);
  Caption c;
  c.problem = "y = x\u00B7x + 1 from left ";
  AppendPointValue(c.problem, left);
  c.problem += " to right ";
  AppendPointValue(c.problem, right);
  c.problem += ", ";
  c.problem += std::to_string(p.sections);
  c.problem += p.sections == 1 ? " section" : " sections";
  if (every > 1) {
    c.narrow = "the sections too narrow to draw apart: one outline of their tops, a corner "
               "every ";
    c.narrow += std::to_string(every);
    c.narrow += " sections";
  }
  std::string_view area_text = p.area_text;
  while (!area_text.empty() && area_text.front() == ' ') area_text.remove_prefix(1);
  c.area = "approximate area ";
  c.area += area_text;
  // (r^3 - l^3)/3 + (r - l) as w + w * q, with w = r - l and
  // q = (r^2 + rl + l^2)/3: q is never a difference of near values, and the
  // error takes w from the area first, where the two are near (an interval
  // of tiny points: the area is w, the error -w * q).
  const double w = right - left;
  const double q = (right * right + right * left + left * left) / 3;
  const double integral = w + w * q;
  c.integral = "exact integral (r\u00B3 \u2212 l\u00B3)/3 + (r \u2212 l) = ";
  AppendSixDigits(c.integral, integral);
  const double error = (numerics::ToDouble(p.area) - w) - w * q;
  c.error = "error, area \u2212 integral = ";
  if (error > 0) c.error += '+';
  AppendSixDigits(c.error, error);
  return c;
}

} // namespace

void DrawPicture(const Problem& p, std::string& svg) {
  const double left = numerics::ToDouble(p.left);
  const double right = numerics::ToDouble(p.right);
  const double margin = (right - left) * kMarginShare;
  Window w{left - margin, right + margin, 0};
  w.y_high = std::max(Curve(w.x_low), Curve(w.x_high)) * kHeadroom;
  const std::uint32_t every = SectionsPerShape(p, w);
  const Caption c = CaptionFor(p, every);

  svg.clear();
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"520\" "
         "viewBox=\"0 0 800 520\" role=\"img\" aria-labelledby=\"title desc\">\n"
         "<title id=\"title\">";
  svg += c.problem;
  svg += "</title>\n<desc id=\"desc\">";
  for (const std::string* line : {&c.problem, &c.narrow, &c.area, &c.integral, &c.error}) {
    if (line->empty()) continue;
    svg += *line;
    svg += line == &c.error ? "</desc>\n" : "; ";
  }
  svg += "<rect width=\"800\" height=\"520\" fill=\"#ffffff\"/>\n";
  AppendSections(svg, p, w, every);
  AppendCurve(svg, w);
  svg += "<rect id=\"box\" x=\"90\" y=\"40\" width=\"680\" height=\"340\" fill=\"none\" "
         "stroke=\"#000000\" stroke-width=\"1\"/>\n";
  AppendAxes(svg, w);
  svg += "<g id=\"caption\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#000000\">\n";
  double y = kCaptionTop;
  for (const std::string* line : {&c.problem, &c.narrow, &c.area, &c.integral, &c.error}) {
    if (line->empty()) continue;
    AppendText(svg, kBoxLeft, y, "start", *line);
    y += kCaptionLine;
  }
  svg += "</g>\n</svg>\n";
}

} // namespace plot
