#include "tests/support/png_image.h"

#include <zlib.h>

#include <cstdlib>

namespace tac::testing {
namespace {

uint32_t BigEndian(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

std::optional<PngImage> ReadPng(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  PngImage image;
  int channels = 0;
  std::string data;
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const uint32_t length = BigEndian(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) return std::nullopt;
    const std::string chunk = bytes.substr(at + 8, length);
    if (type == "IHDR") {
      if (length != 13) return std::nullopt;
      image.width = static_cast<int>(BigEndian(chunk, 0));
      image.height = static_cast<int>(BigEndian(chunk, 4));
      const int depth = static_cast<uint8_t>(chunk[8]);
      const int colour = static_cast<uint8_t>(chunk[9]);
      const int interlace = static_cast<uint8_t>(chunk[12]);
      channels = colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0 || interlace != 0) return std::nullopt;
      if (image.width <= 0 || image.height <= 0 || image.width > 8192 || image.height > 8192) {
        return std::nullopt;
      }
    } else if (type == "IDAT") {
      data += chunk;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (channels == 0) return std::nullopt;
  const size_t stride = static_cast<size_t>(image.width) * channels;
  std::vector<uint8_t> raw((stride + 1) * image.height);
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()) !=
          Z_OK ||
      size != raw.size()) {
    return std::nullopt;
  }
  // Each row undone of its filter, against the row above (zeros above the first).
  std::vector<uint8_t> previous(stride, 0);
  std::vector<uint8_t> row(stride);
  image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* line = raw.data() + y * (stride + 1);
    const uint8_t filter = line[0];
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
      const int b = previous[i];
      const int c = i >= static_cast<size_t>(channels) ? previous[i - channels] : 0;
      const uint8_t x = line[1 + i];
      switch (filter) {
        case 0:
          row[i] = x;
          break;
        case 1:
          row[i] = static_cast<uint8_t>(x + a);
          break;
        case 2:
          row[i] = static_cast<uint8_t>(x + b);
          break;
        case 3:
          row[i] = static_cast<uint8_t>(x + (a + b) / 2);
          break;
        case 4:
          row[i] = static_cast<uint8_t>(x + Paeth(a, b, c));
          break;
        default:
          return std::nullopt;
      }
    }
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = row.data() + static_cast<size_t>(x) * channels;
      image.pixels.push_back({p[0], p[1], p[2]});
    }
    previous = row;
  }
  return image;
}

}  // namespace tac::testing
