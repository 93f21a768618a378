/*
 * Read loads the whole file, walks its chunks to collect the header fields and the compressed
 * data, inflates that, undoes the row filters and keeps three colour bytes a pixel. BigEndian
 * decodes the chunk numbers, and Paeth is the predictor for filter 4. Lightness and Redness then
 * index the finished bytes without a bounds check, so x and y must lie below width and height.
 */
#include "png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace png {
namespace {

std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Without the cast, a byte above 127 could be sign-extended and overwrite the higher bits.
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to a, then b. With a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6,
  // so b is returned.
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

} // namespace

double Image::Lightness(std::uint32_t x, std::uint32_t y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  return 0.299 * rgb[at] + 0.587 * rgb[at + 1] + 0.114 * rgb[at + 2];
}

int Image::Redness(std::uint32_t x, std::uint32_t y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  return rgb[at] - rgb[at + 2];
}

std::optional<Image> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that cannot be opened reads as empty and ends here too.
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  Image image;
  std::size_t channels = 0;
  std::string packed;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = BigEndian(file, at);
    const std::string type = file.substr(at + 4, 4);
    if (at + 12 + length > file.size()) return std::nullopt;
    const std::size_t data = at + 8;
    if (type == "IHDR") {
      image.width = BigEndian(file, data);
      image.height = BigEndian(file, data + 4);
      const int depth = file[data + 8], colour = file[data + 9], interlace = file[data + 12];
      if (depth != 8 || interlace != 0 || (colour != 2 && colour != 6)) return std::nullopt;
      channels = colour == 6 ? 4 : 3;
    }
    // The pieces form one zlib stream, so they are joined before inflating.
    if (type == "IDAT") packed.append(file, data, length);
    at = data + length + 4; // behind the check sum
  }
  if (channels == 0) return std::nullopt;
  const std::size_t stride = image.width * channels;
  // Each row has a filter byte in front: 2 pixels of 3 channels take 7 bytes.
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size())
    return std::nullopt;
  // Undo each row's filter against the row above (zeros above the first).
  std::vector<std::uint8_t> rows(stride * image.height);
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* line = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &rows[y * stride];
    for (std::size_t i = 0; i < stride; ++i) {
      // Neighbours come from the decoded output, so rows and bytes must be handled in ascending
      // order.
      const int a = i >= channels ? out[i - channels] : 0;
      const int b = y > 0 ? out[i - stride] : 0;
      const int c = (y > 0 && i >= channels) ? out[i - stride - channels] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) predicted = Paeth(a, b, c);
      // The sum wraps modulo 256: 200 + 100 gives 44.
      out[i] = static_cast<std::uint8_t>(line[i] + predicted);
    }
  }
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  for (std::size_t p = 0; p < static_cast<std::size_t>(image.width) * image.height; ++p)
    for (std::size_t k = 0; k < 3; ++k) image.rgb[p * 3 + k] = rows[p * channels + k];
  return image;
}

} // namespace png
