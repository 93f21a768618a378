#pragma once

// The picture's frame in its own units (the viewBox, 600 wide): the legend
// on top, the plot box with the tick labels left of and below it, the
// caption underneath and, where the slivers are too thin to see, a
// magnified section below that. The picture takes the width it is given;
// at 400 pixels a unit is two thirds of a pixel, so that 14-unit text is
// still over 9 pixels high. Also its colours, and the data window the box
// shows. Private to the picture's files.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

namespace plot {

// The picture's bytes are the same on every platform: each floating-point
// operation of its files is rounded to a double, neither fused with the next
// nor carried in wider registers (src/plot/CMakeLists.txt).
static_assert(FLT_EVAL_METHOD == 0, "each floating-point operation rounded to a double");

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
// The magnified section's height below the caption.
constexpr double kInsetHeight = 120;

// Colours that differ in lightness as well as hue, so that they part in
// grey too: light fills, dark outlines, the curve darker than either fill
// (at least 3:1 against each, and the outlines against the background).
constexpr std::string_view kBackground = "#ffffff";
constexpr std::string_view kShade = "#9ecae1";
constexpr std::string_view kSliver = "#fec44f";
constexpr std::string_view kOutline = "#08306b";
constexpr std::string_view kCurve = "#a50f15";
constexpr std::string_view kInk = "#000000";

// The data window: the interval with a margin either side, from 0 up to a
// little above the highest curve value in it.
struct Window {
  double x_low;
  double x_high;
  double y_high;
};

// The picture's x and y of a point of the window, always inside the box.
inline double PictureX(const Window& w, double x) {
  const double at = kBoxLeft + (x - w.x_low) / (w.x_high - w.x_low) * (kBoxRight - kBoxLeft);
  return std::isfinite(at) ? std::clamp(at, kBoxLeft, kBoxRight) : kBoxLeft;
}
inline double PictureY(const Window& w, double y) {
  const double at = kBoxBottom - y / w.y_high * (kBoxBottom - kBoxTop);
  return std::isfinite(at) ? std::clamp(at, kBoxTop, kBoxBottom) : kBoxBottom;
}

// The curve the picture draws, in doubles.
inline double Curve(double x) { return x * x + 1.0; }

} // namespace plot
