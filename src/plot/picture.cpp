#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "area/trapezoid_steps.h"
#include "number_text/double_chars.h"
#include "number_text/number_text.h"
#include "plot/plot.h"

namespace plot {
namespace {

// The picture's frame in its own units (the viewBox, 600 wide): the legend
// on top, the plot box with the tick labels left of and below it, the
// caption underneath and, where the slivers are too thin to see, a
// magnified section below that. The picture takes the width it is given;
// at 400 pixels a unit is two thirds of a pixel, so that 14-unit text is
// still over 9 pixels high.
constexpr double kWidth = 600;
constexpr double kBoxLeft = 74;
constexpr double kBoxRight = 572;
constexpr double kBoxTop = 50;
constexpr double kBoxBottom = 330;
constexpr double kTickLength = 6;
constexpr double kFontSize = 14;
constexpr double kLegendBaseline = 26;
constexpr double kXLabelBaseline = kBoxBottom + kTickLength + 16;
constexpr double kXNameBaseline = kXLabelBaseline + 22;
constexpr double kCaptionTop = kXNameBaseline + 30;
constexpr double kCaptionLine = 20;
constexpr double kTextLeft = 12;
// The magnified section: its height, the room its heading takes above its
// panel, and where the chord and the deepest point of the curve stand in the
// panel.
constexpr double kInsetHeight = 120;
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

// The data window: the interval with a twentieth of its width either side,
// from 0 up to a little above the highest curve value in it.
constexpr double kMarginShare = 0.05;
constexpr double kHeadroom = 1.08;

// Sections narrower than this (in picture units) are not drawn one by one.
constexpr double kNarrowestSection = 4;
// Corners of the one outline: about one for each unit of the box's width.
constexpr std::uint32_t kOutlineCorners = 500;
// Points of the curve, and the most units between two points of a sliver's
// curved side.
constexpr int kCurvePoints = 250;
constexpr double kSliverStep = 2;

// Colours that differ in lightness as well as hue, so that they part in
// grey too: light fills, dark outlines, the curve darker than either fill
// (at least 3:1 against each, and the outlines against the background).
constexpr std::string_view kBackground = "#ffffff";
constexpr std::string_view kShade = "#9ecae1";
constexpr std::string_view kSliver = "#fec44f";
constexpr std::string_view kOutline = "#08306b";
constexpr std::string_view kCurve = "#a50f15";
constexpr std::string_view kInk = "#000000";

// The one minus sign of every text in the picture.
constexpr std::string_view kMinus = "\u2212";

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

// A number's text as to_chars writes it, with the picture's minus sign and
// its exponent (if any) without a plus sign or leading zeros: 1.5e12,
// 2e−31.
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

// The decimal exponent of `value` written to `digits` significant digits
// (after rounding: 9.9999996 to six digits has exponent 1).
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

// The shortest text that reads back to `value`, fixed or in exponent form,
// whichever is shorter (fixed on a tie), as to_chars writes it without a
// format: 1000, 1e+16. Made from the texts to a precision, which every
// platform's library has (strtod reads them: only the characters' locale is
// ever set, so the point is the C locale's).
void AppendShortest(std::string& out, double value) {
  char chars[64];
  int digits = 1;
  std::to_chars_result result{};
  for (;; ++digits) {
    result = number_text::DoubleChars(chars, chars + sizeof chars - 1, value,
                                      std::chars_format::scientific, digits - 1);
    *result.ptr = '\0';
    if (digits >= 17 || std::strtod(chars, nullptr) == value) break;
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
}

// A coordinate of the picture, to a hundredth of a unit (never negative).
void AppendCoordinate(std::string& out, double value) {
  char chars[32];
  const auto result = number_text::DoubleChars(
      chars, chars + sizeof chars, value == 0 ? 0.0 : value, std::chars_format::fixed, 2);
  out.append(chars, result.ptr);
}

void AppendPoint(std::string& out, double x, double y) {
  AppendCoordinate(out, x);
  out += ',';
  AppendCoordinate(out, y);
  out += ' ';
}

// `value` to `digits` significant digits: fixed where that reads well (its
// decimal exponent from -4 up to below `fixed_below`), exponent form for the
// very large and the very small.
void AppendDigits(std::string& out, double value, int digits, int fixed_below = 6) {
  if (value == 0) {
    out += '0';
    return;
  }
  const int exponent = DecimalExponent(value, digits);
  if (exponent >= -4 && exponent < fixed_below) {
    AppendFormatted(out, value, std::chars_format::fixed, std::max(0, digits - 1 - exponent));
  } else {
    AppendFormatted(out, value, std::chars_format::scientific, digits - 1);
  }
}

} // namespace

// A Real has 40 significant bits, so within its binade [2^e, 2^(e+1)) two
// neighbours stand 2^(e-39) apart, at least x * 2^-40 > x * 9.09e-13 for
// x there. The 14-digit decimals of the decade [10^k, 10^(k+1)) that holds
// x stand 10^(k-13) <= x * 1e-13 apart: less than a ninth of that, and less
// than a quarter of the half-spacing below a power of two. So the nearest
// 14-digit decimal lies well inside the interval that reads back to x, and
// never on its edge; 13 digits are not always enough (10^12 < 2^40).
void AppendShortestReal(std::string& out, real::Real value) {
  const double exact = real::ToDouble(value); // 40 bits fit a double
  if (exact == 0) {
    out += '0';
    return;
  }
  char chars[64];
  int digits = 1;
  for (; digits < kMostRealDigits; ++digits) {
    const auto result = number_text::DoubleChars(chars, chars + sizeof chars, exact,
                                                 std::chars_format::scientific, digits - 1);
    const auto read = number_text::ParseReal(
        std::string_view(chars, static_cast<std::size_t>(result.ptr - chars)));
    if (read && *read == value) break;
  }
  // Fixed where that is no longer than the exponent form: 1000, 1e16.
  AppendDigits(out, exact, digits, std::max(digits, 6));
}

namespace {

// How wide a text stands at `size`, to the safe side: the widest digits of
// the usual sans-serif faces, and their minus and plus signs, wider still.
double TextWidth(std::string_view text, double size) {
  double width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue; // the rest of a character
    width += (c == '+' || c == 0xE2) ? 0.84 : 0.64;
  }
  return width * size;
}

// Ticks at 1, 2 or 5 times a power of ten, as many as their labels leave
// room for. Where the window is narrow against its distance from 0, the
// labels are written from an offset, the roundest number in the window,
// which the axis's name shows once ("x − 1e16").
struct Ticks {
  double step = 1;
  int power = 0; // step = 1, 2 or 5 times 10^power
  double offset = 0;
  std::int64_t first = 0; // the ticks are offset + k * step, first..last
  std::int64_t last = -1;
  bool exponent_form = false;
};

// The number of the window with the fewest significant digits: a multiple
// of the highest power of ten that has one in it.
double RoundestIn(double low, double high) {
  const double largest = std::max(std::fabs(low), std::fabs(high));
  for (int q = static_cast<int>(std::floor(std::log10(largest))) + 1; q > -330; --q) {
    const double unit = std::pow(10.0, q);
    const double at = std::ceil(low / unit) * unit;
    if (at <= high) return at == 0 ? 0.0 : at;
  }
  return low;
}

double TickValue(const Ticks& t, std::int64_t k) {
  const double value = static_cast<double>(k) * t.step;
  return value == 0 ? 0.0 : value; // never "−0"
}

// A tick's label: its value (from the offset) with as many digits as tell
// neighbouring ticks apart, in exponent form for the very large and small.
void AppendTickLabel(std::string& out, const Ticks& t, double value) {
  if (value == 0) {
    out += '0';
    return;
  }
  if (!t.exponent_form) {
    AppendFormatted(out, value, std::chars_format::fixed, std::clamp(-t.power, 0, 20));
    return;
  }
  const int exponent = DecimalExponent(value, 15);
  std::string mantissa;
  AppendFormatted(mantissa, value, std::chars_format::scientific,
                  std::clamp(exponent - t.power, 0, 14));
  // The mantissa without the zeros that end it: 1e6, not 1.0e6.
  const std::size_t e = mantissa.find('e');
  std::size_t end = e;
  if (mantissa.find('.') < e) {
    while (mantissa[end - 1] == '0') --end;
    if (mantissa[end - 1] == '.') --end;
  }
  out.append(mantissa, 0, end);
  out.append(mantissa, e);
}

// Sets `label` to tick k's label (one string for all, so that no label
// allocates).
void SetTickLabel(std::string& label, const Ticks& t, std::int64_t k) {
  label.clear();
  AppendTickLabel(label, t, TickValue(t, k));
}

// Ticks for the window low..high of an axis `length` units long, whose
// labels must stand apart (`across`, the x axis's: the widest label and a
// font size; otherwise 1.8 font sizes): the finest step whose labels do, at
// most ten ticks.
Ticks TicksFor(double low, double high, double length, bool across) {
  const double roundest = RoundestIn(low, high);
  const double largest = std::max(std::fabs(low), std::fabs(high));
  Ticks t;
  t.power = static_cast<int>(std::floor(std::log10((high - low) / 10)));
  std::string label;
  for (int attempt = 0; attempt < 40; ++attempt) {
    const double unit = std::pow(10.0, t.power);
    for (const double factor : {1.0, 2.0, 5.0}) {
      t.step = factor * unit;
      // More than five significant digits in a label: from the offset.
      t.offset = largest / t.step >= 1e5 ? roundest : 0;
      t.first = static_cast<std::int64_t>(std::ceil((low - t.offset) / t.step));
      t.last = static_cast<std::int64_t>(std::floor((high - t.offset) / t.step));
      if (t.last - t.first > 9) continue;
      const double span =
          std::max(std::fabs(TickValue(t, t.first)), std::fabs(TickValue(t, t.last)));
      t.exponent_form = span >= 1e6 || t.power < -4;
      double widest = 0;
      for (std::int64_t k = t.first; k <= t.last; ++k) {
        SetTickLabel(label, t, k);
        widest = std::max(widest, TextWidth(label, kFontSize));
      }
      const double apart = t.step / (high - low) * length;
      if (across ? apart >= widest + kFontSize : apart >= 1.8 * kFontSize) return t;
    }
    ++t.power;
  }
  t.last = t.first - 1; // none
  return t;
}

// Where tick k stands on an axis from `start`, `length` units for low..high.
double TickAt(const Ticks& t, std::int64_t k, double low, double high, double start,
              double length) {
  return start + ((t.offset - low) + TickValue(t, k)) / (high - low) * length;
}

void AppendText(std::string& out, double x, double y, std::string_view anchor,
                std::string_view text) {
  out += "<text x=\"";
  AppendCoordinate(out, x);
  out += "\" y=\"";
  AppendCoordinate(out, y);
  out += '"';
  if (!anchor.empty()) {
    out += " text-anchor=\"";
    out += anchor;
    out += '"';
  }
  out += '>';
  out += text;
  out += "</text>\n";
}

// Where tick k stands in the picture: across for the x axis, down for the
// y axis (which counts up from the box's bottom).
double XTickAt(const Ticks& t, const Window& w, std::int64_t k) {
  return TickAt(t, k, w.x_low, w.x_high, kBoxLeft, kBoxRight - kBoxLeft);
}
double YTickAt(const Ticks& t, const Window& w, std::int64_t k) {
  return kBoxBottom - TickAt(t, k, 0, w.y_high, 0, kBoxBottom - kBoxTop);
}

// The tick marks of both axes as one path: down from the box's bottom, left
// from its left side.
void AppendTickMarks(std::string& out, const Window& w, const Ticks& x_ticks,
                     const Ticks& y_ticks) {
  out += "<path id=\"ticks\" fill=\"none\" stroke=\"";
  out += kInk;
  out += "\" stroke-width=\"1\" d=\"";
  for (std::int64_t k = x_ticks.first; k <= x_ticks.last; ++k) {
    out += 'M';
    AppendCoordinate(out, XTickAt(x_ticks, w, k));
    out += ',';
    AppendCoordinate(out, kBoxBottom);
    out += "v6";
  }
  for (std::int64_t k = y_ticks.first; k <= y_ticks.last; ++k) {
    out += 'M';
    AppendCoordinate(out, kBoxLeft - kTickLength);
    out += ',';
    AppendCoordinate(out, YTickAt(y_ticks, w, k));
    out += "h6";
  }
  out += "\"/>\n";
}

// The x axis's labels, each centred below its tick.
void AppendXLabels(std::string& out, const Window& w, const Ticks& t, std::string& label) {
  for (std::int64_t k = t.first; k <= t.last; ++k) {
    SetTickLabel(label, t, k);
    const double x = XTickAt(t, w, k);
    // A label that would leave the picture is left out; its tick stays.
    const double half = TextWidth(label, kFontSize) / 2;
    if (x - half < 0 || x + half > kWidth) continue;
    AppendText(out, x, kXLabelBaseline, "middle", label);
  }
}

// The y axis's labels, each ending left of its tick.
void AppendYLabels(std::string& out, const Window& w, const Ticks& t, std::string& label) {
  for (std::int64_t k = t.first; k <= t.last; ++k) {
    SetTickLabel(label, t, k);
    AppendText(out, kBoxLeft - kTickLength - 3, YTickAt(t, w, k) + 5, "end", label);
  }
}

// The axes' names: "x", with the offset its labels are written from (if
// any), below the box, and "y" above the y axis's labels.
void AppendAxisNames(std::string& out, const Ticks& x_ticks, std::string& label) {
  label.assign(1, 'x');
  if (x_ticks.offset != 0) {
    label += ' ';
    label += x_ticks.offset < 0 ? "+" : kMinus;
    label += ' ';
    // The offset's shortest text, as 1e16 or 1000.
    AppendShortest(label, std::fabs(x_ticks.offset));
  }
  AppendText(out, (kBoxLeft + kBoxRight) / 2, kXNameBaseline, "middle", label);
  AppendText(out, kBoxLeft - kTickLength - 3, kBoxTop - 8, "end", "y");
}

// The ticks and labels of both axes, the labels left of and below the box,
// and the axes' names.
void AppendAxes(std::string& out, const Window& w) {
  const Ticks x_ticks = TicksFor(w.x_low, w.x_high, kBoxRight - kBoxLeft, true);
  const Ticks y_ticks = TicksFor(0, w.y_high, kBoxBottom - kBoxTop, false);
  AppendTickMarks(out, w, x_ticks, y_ticks);
  out += "<g id=\"labels\" class=\"labels\">\n";
  std::string label;
  AppendXLabels(out, w, x_ticks, label);
  AppendYLabels(out, w, y_ticks, label);
  AppendAxisNames(out, x_ticks, label);
  out += "</g>\n";
}

// One corner of the trapezoids: the abscissa index * h + left and the curve
// value there, both in Real as the area formed them.
struct Corner {
  double x;
  double y;
};

Corner CornerAt(std::uint32_t index, real::Real h, real::Real left) {
  const real::Real x = area::steps::Abscissa(static_cast<std::uint16_t>(index), h, left);
  return {real::ToDouble(x), real::ToDouble(area::steps::Integrand(x))};
}

// How many sections one shape of the picture stands for: 1 where each is
// wide enough to be drawn on its own, otherwise so many that the outline of
// their tops has about one corner for each unit of the box's width.
std::uint32_t SectionsPerShape(const Problem& p, const Window& w) {
  const double width = PictureX(w, real::ToDouble(p.right)) - PictureX(w, real::ToDouble(p.left));
  if (width / p.sections >= kNarrowestSection) return 1;
  return std::max<std::uint32_t>(2, (p.sections + kOutlineCorners - 1) / kOutlineCorners);
}

void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

// Ends a list of points or a path's data begun with `="`, each point
// followed by a space: the last space becomes the closing quote.
void ClosePoints(std::string& out) {
  out.back() = '"';
  out += "/>\n";
}

// The trapezoids' corners as the picture draws them: corner i, and the
// points of the picture where a corner and the base under it stand.
struct Corners {
  const Problem& p;
  const Window& w;
  real::Real h;
  double base;

  Corners(const Problem& problem, const Window& window)
      : p(problem), w(window), h(area::steps::Step(p.left, p.right, p.sections)),
        base(PictureY(w, 0)) {}
  Corner At(std::uint32_t i) const { return CornerAt(i, h, p.left); }
  // Appends the point where corner `c` stands.
  void AppendCorner(std::string& out, const Corner& c) const {
    AppendPoint(out, PictureX(w, c.x), PictureY(w, c.y));
  }
  // Appends the point of the base under corner `c`.
  void AppendFoot(std::string& out, const Corner& c) const {
    AppendPoint(out, PictureX(w, c.x), base);
  }
};

// Sections too narrow to tell apart: one shape under the outline of their
// tops through every `every`-th corner (and the last).
void AppendOneOutline(std::string& out, const Corners& corners, std::uint32_t every) {
  const std::uint32_t sections = corners.p.sections;
  out += "<polygon id=\"outline\" class=\"outline\"";
  AppendAttribute(out, "fill", kShade);
  AppendAttribute(out, "stroke", kOutline);
  out += " stroke-width=\"1\" stroke-linejoin=\"round\" points=\"";
  corners.AppendFoot(out, corners.At(0));
  for (std::uint32_t i = 0;; i = std::min<std::uint32_t>(i + every, sections)) {
    corners.AppendCorner(out, corners.At(i));
    if (i == sections) break;
  }
  corners.AppendFoot(out, corners.At(sections));
  ClosePoints(out);
}

// Opens a polygon of `fill` with no outline, up to its first point.
void OpenPolygon(std::string& out, std::string_view id, std::string_view fill) {
  out += "<polygon id=\"";
  out += id;
  out += '"';
  AppendAttribute(out, "fill", fill);
  out += " points=\"";
}

// Each corner's point from the first to the last: the trapezoids' tops.
void AppendTops(std::string& out, const Corners& corners) {
  for (std::uint32_t i = 0; i <= corners.p.sections; ++i) corners.AppendCorner(out, corners.At(i));
}

// The trapezoids shaded as one shape: the base, then their tops.
void AppendShade(std::string& out, const Corners& corners) {
  OpenPolygon(out, "trapezoids", kShade);
  corners.AppendFoot(out, corners.At(0));
  AppendTops(out, corners);
  corners.AppendFoot(out, corners.At(corners.p.sections));
  ClosePoints(out);
}

// The slivers as one shape: along the tops, then back along the curve,
// through the same corners, at most kSliverStep units between its points.
void AppendSlivers(std::string& out, const Corners& corners) {
  const Window& w = corners.w;
  OpenPolygon(out, "slivers", kSliver);
  AppendTops(out, corners);
  for (std::uint32_t i = corners.p.sections; i > 0; --i) {
    const Corner b = corners.At(i);
    const Corner a = corners.At(i - 1);
    const double across = PictureX(w, b.x) - PictureX(w, a.x);
    const int steps = std::max(1, static_cast<int>(std::ceil(across / kSliverStep)));
    corners.AppendCorner(out, b);
    for (int k = steps - 1; k > 0; --k) {
      const double x = a.x + (b.x - a.x) * k / steps;
      AppendPoint(out, PictureX(w, x), PictureY(w, Curve(x)));
    }
  }
  ClosePoints(out);
}

// Each trapezoid's outline as one path: the base, then each corner's side
// down to the base and back, the tops joining them.
void AppendOutlines(std::string& out, const Corners& corners) {
  out += "<path id=\"outlines\" fill=\"none\"";
  AppendAttribute(out, "stroke", kOutline);
  out += " stroke-width=\"1\" stroke-linejoin=\"round\" d=\"M";
  corners.AppendFoot(out, corners.At(0));
  out += 'L';
  corners.AppendFoot(out, corners.At(corners.p.sections));
  for (std::uint32_t i = 0; i <= corners.p.sections; ++i) {
    const Corner c = corners.At(i);
    out += i == 0 ? 'M' : 'L';
    corners.AppendCorner(out, c);
    out += 'V';
    AppendCoordinate(out, corners.base);
    out += 'M';
    corners.AppendCorner(out, c);
  }
  ClosePoints(out);
}

// The trapezoids: shaded as one shape under their tops, then the slivers
// between each top and the curve in a colour of their own (each top lies
// above the curve, which is convex), then each trapezoid's outline. Where
// the sections are too narrow to tell apart, one shape under the outline
// of their tops through every `every`-th corner (and the last).
void AppendSections(std::string& out, const Problem& p, const Window& w, std::uint32_t every) {
  const Corners corners(p, w);
  if (every > 1) {
    AppendOneOutline(out, corners, every);
    return;
  }
  AppendShade(out, corners);
  AppendSlivers(out, corners);
  AppendOutlines(out, corners);
}

void AppendCurve(std::string& out, const Window& w) {
  out += "<polyline id=\"curve\" fill=\"none\"";
  AppendAttribute(out, "stroke", kCurve);
  out += " stroke-width=\"1.5\" stroke-linejoin=\"round\" points=\"";
  for (int k = 0; k < kCurvePoints; ++k) {
    const double x = w.x_low + (w.x_high - w.x_low) * k / (kCurvePoints - 1);
    AppendPoint(out, PictureX(w, x), PictureY(w, Curve(x)));
  }
  ClosePoints(out);
}

// One swatch of the legend, a filled box at `x`, and its text beside it.
void AppendSwatch(std::string& out, int x, std::string_view fill, std::string_view text) {
  out += "<rect x=\"";
  out += std::to_string(x);
  out += "\" y=\"13\" width=\"22\" height=\"14\"";
  AppendAttribute(out, "fill", fill);
  AppendAttribute(out, "stroke", kOutline);
  out += "/>\n";
  AppendText(out, x + 28, kLegendBaseline, "", text);
}

// The legend above the box: what the curve, the trapezoids and the slivers
// are.
void AppendLegend(std::string& out) {
  out += "<g id=\"legend\">\n<line x1=\"12\" y1=\"21\" x2=\"36\" y2=\"21\"";
  AppendAttribute(out, "stroke", kCurve);
  out += " stroke-width=\"2.5\"/>\n";
  AppendText(out, 42, kLegendBaseline, "", "curve y = x\u00B7x + 1");
  AppendSwatch(out, 212, kShade, "trapezoids (area)");
  AppendSwatch(out, 398, kSliver, "slivers (rule\u2019s error)");
  out += "</g>\n";
}

// A double-double: a number carried to about 106 bits as the unevaluated
// sum hi + lo, for the caption's differences of near values. Each step is
// exact to that width but for the division (one more rounding of lo).
struct DoubleDouble {
  double hi;
  double lo;
};

// Each step of the sums and products below must be rounded to a double;
// x87 arithmetic keeps more bits until it stores a value, so there it is
// stored (elsewhere the value is taken as it is, with the same bits).
double Stored(double x) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
  volatile double stored = x;
  return stored;
#else
  return x;
#endif
}

DoubleDouble Sum(double a, double b) {
  const double s = Stored(a + b);
  const double v = Stored(s - a);
  return {s, Stored(Stored(a - Stored(s - v)) + Stored(b - v))};
}
DoubleDouble Product(double a, double b) {
  const double p = Stored(a * b);
  return {p, std::fma(a, b, -p)};
}
DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = Sum(a.hi, b.hi);
  return Sum(s.hi, s.lo + a.lo + b.lo);
}
DoubleDouble Negated(DoubleDouble a) { return {-a.hi, -a.lo}; }
DoubleDouble Times(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = Product(a.hi, b.hi);
  return Sum(p.hi, p.lo + a.hi * b.lo + a.lo * b.hi);
}
DoubleDouble Over(DoubleDouble a, double d) {
  const double q = Stored(a.hi / d);
  const DoubleDouble back = Product(q, d);
  return Sum(q, ((a.hi - back.hi) - back.lo + a.lo) / d);
}
double Value(DoubleDouble a) { return a.hi + a.lo; }

// The caption's numbers: the exact integral (r³ − l³)/3 + (r − l), the
// rule's error (r − l)·h²/6 with h = (r − l)/n (for this curve, whose second
// derivative is 2, the trapezoids exceed the integral by just that) and
// what the arithmetic added to the rule's area: computed − both.
struct Reckoning {
  double integral;
  double rule_error;
  double added;
};

Reckoning ReckoningFor(const Problem& p) {
  const double l = real::ToDouble(p.left);
  const double r = real::ToDouble(p.right);
  const double area = real::ToDouble(p.area);
  const DoubleDouble w = Sum(r, -l);
  // (r³ − l³)/3 = w·(r² + rl + l²)/3: no difference of near values.
  const DoubleDouble q = Over(Add(Add(Product(r, r), Product(r, l)), Product(l, l)), 3);
  const DoubleDouble integral = Add(w, Times(w, q));
  const DoubleDouble h = Over(w, p.sections);
  const DoubleDouble rule = Over(Times(w, Times(h, h)), 6);
  const DoubleDouble added = Add(Sum(area, -integral.hi), Negated(Add({integral.lo, 0}, rule)));
  double rest = Value(added);
  // What is left below the reckoning's own width is nothing.
  if (std::fabs(rest) <= 0x1p-96 * (std::fabs(area) + std::fabs(integral.hi))) rest = 0;
  return {Value(integral), Value(rule), rest};
}

void AppendSigned(std::string& out, double value) {
  if (value > 0) out += '+';
  AppendDigits(out, value, 6);
}

// The caption's lines, also the picture's description.
struct Caption {
  std::string problem;  // the points and the count
  std::string step;     // the step h
  std::string area;     // the area as the dialogue wrote it
  std::string computed; // the area in full
  std::string integral; // the exact integral
  std::string rule;     // the rule's error
  std::string added;    // what the arithmetic added
  std::string narrow;   // what the one outline stands for, if drawn

  // The lines in their order; an empty one is left out.
  std::array<const std::string*, 8> Lines() const {
    return {&problem, &step, &area, &computed, &integral, &rule, &added, &narrow};
  }
};

// "1 section", "3 sections".
void AppendCount(std::string& out, std::uint32_t sections) {
  out += std::to_string(sections);
  out += sections == 1 ? " section" : " sections";
}

// The area as the dialogue wrote it, without the spaces before it and with
// the picture's minus sign.
void AppendPrintedArea(std::string& out, std::string_view area_text) {
  while (!area_text.empty() && area_text.front() == ' ') area_text.remove_prefix(1);
  if (!area_text.empty() && area_text.front() == '-') {
    out += kMinus;
    area_text.remove_prefix(1);
  }
  out += area_text;
}

// How many digits the mantissa of a number's text has (leading zeros too).
int MantissaDigits(std::string_view number) {
  const std::string_view mantissa = number.substr(0, number.find('e'));
  return static_cast<int>(
      std::count_if(mantissa.begin(), mantissa.end(), [](char d) { return d >= '0' && d <= '9'; }));
}

Caption CaptionFor(const Problem& p, std::uint32_t every) {
  Caption c;
  c.problem = "left l = ";
  AppendShortestReal(c.problem, p.left);
  c.problem += ", right r = ";
  AppendShortestReal(c.problem, p.right);
  c.problem += ", n = ";
  AppendCount(c.problem, p.sections);
  c.step = "step h = (r \u2212 l)/n = ";
  AppendShortestReal(c.step, area::steps::Step(p.left, p.right, p.sections));
  c.area = "area as printed ";
  AppendPrintedArea(c.area, p.area_text);
  c.computed = "area as computed ";
  const std::size_t computed_at = c.computed.size();
  AppendShortestReal(c.computed, p.area);
  const Reckoning k = ReckoningFor(p);
  // The integral to as many digits as the computed area, to compare.
  c.integral = "exact integral (r\u00B3 \u2212 l\u00B3)/3 + (r \u2212 l) = ";
  const int area_digits = MantissaDigits(std::string_view(c.computed).substr(computed_at));
  AppendDigits(c.integral, k.integral, std::clamp(area_digits, 6, 15));
  c.rule = "rule\u2019s error (r \u2212 l)\u00B7h\u00B2/6 = ";
  AppendSigned(c.rule, k.rule_error);
  c.added = "the arithmetic added: area \u2212 integral \u2212 rule\u2019s error = ";
  AppendSigned(c.added, k.added);
  if (every > 1) {
    c.narrow = "sections too narrow to draw apart: one outline, a corner every ";
    c.narrow += std::to_string(every);
  }
  return c;
}

// The section the magnified view shows: the one where the curve is least
// steep (its sliver is widest across), its number and its two corners.
struct Section {
  std::uint32_t index;
  Corner a;
  Corner b;
};

Section InsetSection(const Problem& p) {
  const real::Real h = area::steps::Step(p.left, p.right, p.sections);
  const double step = real::ToDouble(h);
  const double nearest_zero = step > 0 ? std::floor(-real::ToDouble(p.left) / step) : 0;
  const auto index = static_cast<std::uint32_t>(
      std::clamp(nearest_zero, 0.0, static_cast<double>(p.sections - 1)));
  return {index, CornerAt(index, h, p.left), CornerAt(index + 1, h, p.left)};
}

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
  AppendFormatted(text, across, std::chars_format::general, 3);
  text += ", up \u00D7";
  AppendFormatted(text, down, std::chars_format::general, 3);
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

// The magnified view's panel from `panel_top`: the trapezoid shaded below
// the level chord, the sliver between it and the curve, the chord and the
// panel's frame, and the curve.
void AppendInsetPanel(std::string& out, double panel_top) {
  const double chord = panel_top + kInsetChord;
  out += "<rect x=\"74\" y=\"";
  AppendCoordinate(out, chord);
  out += "\" width=\"498\" height=\"";
  AppendCoordinate(out, kInsetHeight - kInsetHeading - kInsetChord);
  out += '"';
  AppendAttribute(out, "fill", kShade);
  out += "/>\n";
  // The sliver: the curve below the level chord, which closes it.
  std::string curve;
  AppendInsetCurve(curve, chord);
  curve.back() = '"';
  out += "<polygon";
  AppendAttribute(out, "fill", kSliver);
  out += " points=\"";
  out += curve;
  out += "/>\n<path fill=\"none\"";
  AppendAttribute(out, "stroke", kOutline);
  out += " d=\"M74,";
  AppendCoordinate(out, chord);
  out += "H572M74,";
  AppendCoordinate(out, panel_top);
  out += "h498v";
  AppendCoordinate(out, kInsetHeight - kInsetHeading);
  out += "h-498z\"/>\n<polyline fill=\"none\"";
  AppendAttribute(out, "stroke", kCurve);
  out += " stroke-width=\"2.5\" points=\"";
  out += curve;
  out += "/>\n";
}

// Where the slivers are too thin to see, one section magnified below the
// caption from `top`: its heading, then a panel with its chord drawn level
// and the curve below it.
void AppendInset(std::string& out, const Section& section, const Window& w, double top) {
  out += "<g id=\"inset\">\n";
  AppendInsetHeading(out, section, w, top);
  AppendInsetPanel(out, top + kInsetHeading);
  out += "</g>\n";
}

// The data window of a problem.
Window WindowFor(const Problem& p) {
  const double left = real::ToDouble(p.left);
  const double right = real::ToDouble(p.right);
  const double margin = (right - left) * kMarginShare;
  Window w{left - margin, right + margin, 0};
  w.y_high = std::max(Curve(w.x_low), Curve(w.x_high)) * kHeadroom;
  return w;
}

// Whether the slivers are too thin to see where the curve and the outlines
// leave them uncovered, so that `section` is shown magnified.
bool ShowsInset(const Problem& p, const Window& w, const Section& section) {
  // The slivers' depth at the middle of a section, in picture units.
  const double h = (real::ToDouble(p.right) - real::ToDouble(p.left)) / p.sections;
  // (None where the section's corners stand together, as where the step
  // itself is 0: there is no sliver to show.)
  return h * h / 4 / w.y_high * (kBoxBottom - kBoxTop) - kCovered < kThinnestSliver &&
         section.b.x > section.a.x;
}

// Where the caption's last line ends: a line's height below its baseline.
double CaptionEnd(const Caption& c) {
  double y = kCaptionTop;
  for (const std::string* line : c.Lines()) y += line->empty() ? 0 : kCaptionLine;
  return y;
}

// The picture's title: the curve, the points, the count and the area as
// printed.
void AppendTitle(std::string& svg, const Problem& p) {
  svg += "y = x\u00B7x + 1 from ";
  AppendShortestReal(svg, p.left);
  svg += " to ";
  AppendShortestReal(svg, p.right);
  svg += ", ";
  AppendCount(svg, p.sections);
  svg += ": area ";
  AppendPrintedArea(svg, p.area_text);
}

// The file's start, up to the picture's first shape: the picture `height`
// units high, its title, its description (the caption's lines), the style
// of its texts and its background.
void AppendHead(std::string& svg, const Problem& p, const Caption& c, double height) {
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" viewBox=\"0 0 600 ";
  AppendCoordinate(svg, height);
  svg += "\" role=\"img\" lang=\"en\" aria-labelledby=\"title\" aria-describedby=\"desc\">\n"
         "<title id=\"title\">";
  AppendTitle(svg, p);
  svg += "</title>\n<desc id=\"desc\">";
  bool first = true;
  for (const std::string* line : c.Lines()) {
    if (line->empty()) continue;
    if (!first) svg += "; ";
    first = false;
    svg += *line;
  }
  svg += "</desc>\n<style>text{font-family:sans-serif;font-size:14px;fill:#000000}</style>\n"
         "<rect id=\"background\" width=\"100%\" height=\"100%\"";
  AppendAttribute(svg, "fill", kBackground);
  svg += "/>\n";
}

// The caption below the axes' names, one line below the other.
void AppendCaption(std::string& svg, const Caption& c) {
  svg += "<g id=\"caption\">\n";
  double y = kCaptionTop;
  for (const std::string* line : c.Lines()) {
    if (line->empty()) continue;
    AppendText(svg, kTextLeft, y, "", *line);
    y += kCaptionLine;
  }
  svg += "</g>\n";
}

} // namespace

void DrawPicture(const Problem& p, std::string& svg) {
  const Window w = WindowFor(p);
  const std::uint32_t every = SectionsPerShape(p, w);
  const Caption c = CaptionFor(p, every);
  const Section section = InsetSection(p);
  const bool inset = ShowsInset(p, w, section);
  const double caption_end = CaptionEnd(c);

  svg.clear();
  AppendHead(svg, p, c, std::ceil(caption_end + (inset ? kInsetHeight : 0) - 4));
  AppendLegend(svg);
  AppendSections(svg, p, w, every);
  AppendCurve(svg, w);
  svg += "<rect id=\"box\" x=\"74\" y=\"50\" width=\"498\" height=\"280\" fill=\"none\" "
         "stroke=\"#000000\" stroke-width=\"1\"/>\n";
  AppendAxes(svg, w);
  AppendCaption(svg, c);
  if (inset) AppendInset(svg, section, w, caption_end - 4);
  svg += "</svg>\n";
}

} // namespace plot
