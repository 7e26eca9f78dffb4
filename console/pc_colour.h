#pragma once
// The colours of the PC text screen by name. Foreground takes all sixteen (8-15 are the
// bright forms of 0-7) and their blinking forms (value + 16, 16-31); background takes
// the first eight. The values are the screen's own colour numbers, which the caller's
// ANSI colours and the local screen are built from.
#include <cstdint>

namespace tac {

enum class PcColour : int16_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// The screen's colour number, for the places that compute with it.
constexpr int ColourNumber(PcColour colour) {
  return static_cast<int>(colour);
}

}  // namespace tac
