#pragma once
// The PC's sixteen text colours as the message's web page draws them. A web page is read
// on today's screens, where several of the PC's dark colours are hard to read (blue is
// 1.58:1 on black): text is drawn in its own colour where that stands out from its
// background 4.5:1 or more, else in the colour's bright form, else in that bright form
// lightened (or darkened, on a light background) just enough.
#include <cstdint>
#include <string>

#include "console/pc_colour.h"

namespace tac::host {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// The PC screen's own colour (the colour's number taken from 0 to 15).
Rgb PcRgb(PcColour colour);

// The contrast of two colours, from 1 (the same) to 21 (black and white).
double ContrastRatio(Rgb a, Rgb b);

// The least contrast of text on its background that the page allows.
constexpr double kReadableContrast = 4.5;

// The colour the page draws text of `text` on `background` in (see above).
Rgb ReadableRgb(PcColour text, PcColour background);

// "#rrggbb", for the page's style.
std::string CssColour(Rgb colour);

}  // namespace tac::host
