#pragma once

// Reads the PNG files the renderer writes: 8 bits per sample, truecolour with
// or without alpha, not interlaced. Enough to look at a rendered picture's
// pixels, nothing more.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace png {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb; // 3 bytes a pixel, row after row, alpha left out
  // The pixel's lightness, 0 (black) to 255 (white).
  double Lightness(std::uint32_t x, std::uint32_t y) const;
  // How much more red than blue it has.
  int Redness(std::uint32_t x, std::uint32_t y) const;
};

// The image in `path`, or nullopt when it is not a PNG of that kind.
std::optional<Image> Read(const std::string& path);

} // namespace png
