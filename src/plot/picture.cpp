// The picture of a problem (plot.h), put together: its head, the legend,
// the trapezoids and the curve in the box, the axes, the caption and, where
// the slivers are too thin to see, the magnified section; each from the
// file of its own concern.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "number_text/picture_text.h"
#include "plot/axes.h"
#include "plot/caption.h"
#include "plot/frame.h"
#include "plot/inset.h"
#include "plot/plot.h"
#include "plot/sections.h"
#include "plot/svg.h"

namespace plot {
namespace {

// The data window: the interval with a twentieth of its width either side,
// from 0 up to a little above the highest curve value in it.
constexpr double kMarginShare = 0.05;
constexpr double kHeadroom = 1.08;

// The data window of a problem.
Window WindowFor(const Problem& p) {
  const double left = real::ToDouble(p.left);
  const double right = real::ToDouble(p.right);
  const double margin = (right - left) * kMarginShare;
  Window w{left - margin, right + margin, 0};
  w.y_high = std::max(Curve(w.x_low), Curve(w.x_high)) * kHeadroom;
  return w;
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

// The picture's title: the curve, the points, the count and the area as
// printed.
void AppendTitle(std::string& svg, const Problem& p) {
  svg += "y = x\u00B7x + 1 from ";
  svg += number_text::ShortestText(p.left).view();
  svg += " to ";
  svg += number_text::ShortestText(p.right).view();
  svg += ", ";
  AppendCount(svg, p.sections);
  svg += ": area ";
  svg += number_text::PrintedText(p.area_text).view();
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
