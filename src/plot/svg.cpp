/*
 * Appends pieces of SVG markup to the end of the caller's string, so the order of calls is the
 * order in the picture. A point list is opened first, filled by AppendPoint and ended by
 * ClosePoints.
 */
#include "plot/svg.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "number_text/double_chars.h"

namespace plot {

void AppendCoordinate(std::string& out, double value) {
  char chars[32];
  // Negative zero also equals 0, so it is replaced by plain 0 and gets no minus sign.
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

void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

void ClosePoints(std::string& out) {
  // Overwrites the space AppendPoint left last, so a point must come directly before this call.
  out.back() = '"';
  out += "/>\n";
}

void OpenPolygon(std::string& out, std::string_view id, std::string_view fill) {
  out += "<polygon id=\"";
  out += id;
  out += '"';
  AppendAttribute(out, "fill", fill);
  out += " points=\"";
}

void AppendText(std::string& out, double x, double y, std::string_view anchor,
                std::string_view text) {
  out += "<text x=\"";
  AppendCoordinate(out, x);
  out += "\" y=\"";
  AppendCoordinate(out, y);
  out += '"';
  // Without an anchor, SVG's default applies and the text starts at x.
  if (!anchor.empty()) {
    out += " text-anchor=\"";
    out += anchor;
    out += '"';
  }
  out += '>';
  out += text;
  out += "</text>\n";
}

double TextWidth(std::string_view text, double size) {
  double width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue; // the rest of a character
    // Counts once per UTF-8 character, at its first byte: "+1" at size 14 gives (0.84 + 0.64) * 14
    // = 20.72.
    width += (c == '+' || c == 0xE2) ? 0.84 : 0.64;
  }
  return width * size;
}

} // namespace plot
