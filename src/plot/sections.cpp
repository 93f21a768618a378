#include "plot/sections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "area/trapezoid_steps.h"
#include "plot/svg.h"

namespace plot {
namespace {

// Sections narrower than this (in picture units) are not drawn one by one.
constexpr double kNarrowestSection = 4;
// Corners of the one outline: about one for each unit of the box's width.
constexpr std::uint32_t kOutlineCorners = 500;
// Points of the curve, and the most units between two points of a sliver's
// curved side.
constexpr int kCurvePoints = 250;
constexpr double kSliverStep = 2;

} // namespace

Corner CornerAt(std::uint32_t index, real::Real h, real::Real left) {
  const real::Real x = area::steps::Abscissa(static_cast<std::uint16_t>(index), h, left);
  return {real::ToDouble(x), real::ToDouble(area::steps::Integrand(x))};
}

std::uint32_t SectionsPerShape(const Problem& p, const Window& w) {
  const double width = PictureX(w, real::ToDouble(p.right)) - PictureX(w, real::ToDouble(p.left));
  if (width / p.sections >= kNarrowestSection) return 1;
  return std::max<std::uint32_t>(2, (p.sections + kOutlineCorners - 1) / kOutlineCorners);
}

namespace {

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

} // namespace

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

} // namespace plot
