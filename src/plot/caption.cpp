#include "plot/caption.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "area/trapezoid_steps.h"
#include "number_text/picture_text.h"
#include "plot/frame.h"
#include "plot/reckoning.h"
#include "plot/svg.h"

namespace plot {
namespace {

// How many digits the mantissa of a number's text has (leading zeros too).
int MantissaDigits(std::string_view number) {
  const std::string_view mantissa = number.substr(0, number.find('e'));
  return static_cast<int>(
      std::count_if(mantissa.begin(), mantissa.end(), [](char d) { return d >= '0' && d <= '9'; }));
}

// The problem's lines: its points and count, its step, its area as the
// dialogue printed it and as computed.
void SetProblemLines(Caption& c, const Problem& p, std::string_view computed) {
  c.problem = "left l = ";
  c.problem += number_text::ShortestText(p.left).view();
  c.problem += ", right r = ";
  c.problem += number_text::ShortestText(p.right).view();
  c.problem += ", n = ";
  AppendCount(c.problem, p.sections);
  c.step = "step h = (r \u2212 l)/n = ";
  c.step += number_text::ShortestText(area::steps::Step(p.left, p.right, p.sections)).view();
  c.area = "area as printed ";
  c.area += number_text::PrintedText(p.area_text).view();
  c.computed = "area as computed ";
  c.computed += computed;
}

// The reckoning's lines: the exact integral to as many digits as the
// computed area's text has, to compare, the rule's error and what the
// arithmetic added.
void SetReckoningLines(Caption& c, const Problem& p, std::string_view computed) {
  const Reckoning k = ReckoningFor(p);
  c.integral = "exact integral (r\u00B3 \u2212 l\u00B3)/3 + (r \u2212 l) = ";
  const int area_digits = std::clamp(MantissaDigits(computed), 6, 15);
  c.integral += number_text::SignificantText(k.integral, area_digits).view();
  c.rule = "rule\u2019s error (r \u2212 l)\u00B7h\u00B2/6 = ";
  c.rule += number_text::SignedText(k.rule_error).view();
  c.added = "the arithmetic added: area \u2212 integral \u2212 rule\u2019s error = ";
  c.added += number_text::SignedText(k.added).view();
}

} // namespace

Caption CaptionFor(const Problem& p, std::uint32_t every) {
  Caption c;
  const number_text::FixedText computed = number_text::ShortestText(p.area);
  SetProblemLines(c, p, computed.view());
  SetReckoningLines(c, p, computed.view());
  if (every > 1) {
    c.narrow = "sections too narrow to draw apart: one outline, a corner every ";
    c.narrow += std::to_string(every);
  }
  return c;
}

void AppendCount(std::string& out, std::uint32_t sections) {
  out += std::to_string(sections);
  out += sections == 1 ? " section" : " sections";
}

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

double CaptionEnd(const Caption& c) {
  double y = kCaptionTop;
  for (const std::string* line : c.Lines()) y += line->empty() ? 0 : kCaptionLine;
  return y;
}

} // namespace plot
