#pragma once

// The pieces of SVG the picture's files write: coordinates to a hundredth
// of a unit, points, attributes, texts and how wide a text stands. Private
// to the picture's files.

#include <string>
#include <string_view>

namespace plot {

// A coordinate of the picture, to a hundredth of a unit (never negative).
void AppendCoordinate(std::string& out, double value);

// "x,y " for a list of points.
void AppendPoint(std::string& out, double x, double y);

// ` name="value"`.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value);

// Ends a list of points or a path's data begun with `="`, each point
// followed by a space: the last space becomes the closing quote.
void ClosePoints(std::string& out);

// Opens a polygon of `fill` with no outline, up to its first point.
void OpenPolygon(std::string& out, std::string_view id, std::string_view fill);

// A text at x, y, anchored at its start or as `anchor` says.
void AppendText(std::string& out, double x, double y, std::string_view anchor,
                std::string_view text);

// How wide a text stands at `size`, to the safe side: the widest digits of
// the usual sans-serif faces, and their minus and plus signs, wider still.
double TextWidth(std::string_view text, double size);

} // namespace plot
