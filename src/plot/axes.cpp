#include "plot/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "number_text/picture_text.h"
#include "plot/svg.h"

namespace plot {
namespace {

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

// Sets `label` to tick k's label (one string for all, so that no label
// allocates).
void SetTickLabel(std::string& label, const Ticks& t, std::int64_t k) {
  // Its value (from the offset) with as many digits as tell neighbouring
  // ticks apart, in exponent form for the very large and small.
  label = number_text::PlaceText(TickValue(t, k), t.power, t.exponent_form).view();
}

// Whether the labels of the ticks `t` stand apart on an axis `length` units
// long for low..high: `across` (the x axis's) by the widest label and a font
// size, otherwise by 1.8 font sizes.
bool LabelsApart(const Ticks& t, double low, double high, double length, bool across,
                 std::string& label) {
  const double apart = t.step / (high - low) * length;
  if (!across) return apart >= 1.8 * kFontSize;
  double widest = 0;
  for (std::int64_t k = t.first; k <= t.last; ++k) {
    SetTickLabel(label, t, k);
    widest = std::max(widest, TextWidth(label, kFontSize));
  }
  return apart >= widest + kFontSize;
}

// Ticks for the window low..high of an axis `length` units long: the finest
// step whose labels stand apart (LabelsApart), at most ten ticks.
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
      if (LabelsApart(t, low, high, length, across, label)) return t;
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
    label += x_ticks.offset < 0 ? "+" : number_text::kMinusSign;
    label += ' ';
    // The offset's shortest text, as 1e16 or 1000.
    label += number_text::ShortestText(std::fabs(x_ticks.offset)).view();
  }
  AppendText(out, (kBoxLeft + kBoxRight) / 2, kXNameBaseline, "middle", label);
  AppendText(out, kBoxLeft - kTickLength - 3, kBoxTop - 8, "end", "y");
}

} // namespace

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

} // namespace plot
