#pragma once
// A PNG file read into its pixels, for tests that look at a browser's screenshot: 8-bit
// RGB or RGBA, not interlaced, as Chromium writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tac::testing {

struct Pixel {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Pixel&) const = default;
};

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // row by row
  Pixel At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The image in `bytes`; nothing for a file that is no PNG of that kind, or is cut short.
std::optional<PngImage> ReadPng(const std::string& bytes);

}  // namespace tac::testing
