#include "host/files/page_colours.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tac::host {
namespace {

// The sixteen colours of the PC's colour text screen, by their numbers.
constexpr Rgb kPcColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

double Linear(uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The relative luminance of the web's contrast rules.
double Luminance(Rgb colour) {
  return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

uint8_t Towards(uint8_t from, uint8_t to, int step, int steps) {
  return static_cast<uint8_t>(from + (to - from) * step / steps);
}

}  // namespace

Rgb PcRgb(PcColour colour) {
  return kPcColours[ColourNumber(colour) & 15];
}

double ContrastRatio(Rgb a, Rgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb ReadableRgb(PcColour text, PcColour background) {
  const Rgb back = PcRgb(background);
  const Rgb own = PcRgb(text);
  if (ContrastRatio(own, back) >= kReadableContrast) return own;
  const Rgb bright = PcRgb(static_cast<PcColour>(ColourNumber(text) | 8));
  if (ContrastRatio(bright, back) >= kReadableContrast) return bright;
  // Towards whichever of white and black stands out more from the background, in small
  // steps, so the colour stays as near its own as it can.
  const Rgb end =
      ContrastRatio(PcRgb(PcColour::kWhite), back) >= ContrastRatio(PcRgb(PcColour::kBlack), back)
          ? PcRgb(PcColour::kWhite)
          : PcRgb(PcColour::kBlack);
  constexpr int kSteps = 64;
  Rgb mixed = bright;
  for (int step = 1; step <= kSteps; ++step) {
    mixed = {Towards(bright.r, end.r, step, kSteps), Towards(bright.g, end.g, step, kSteps),
             Towards(bright.b, end.b, step, kSteps)};
    if (ContrastRatio(mixed, back) >= kReadableContrast) break;
  }
  return mixed;
}

std::string CssColour(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  return text;
}

}  // namespace tac::host
