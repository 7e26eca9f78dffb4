#pragma once
// How one PutText call lays its text out: what happens around the text, and where it
// starts. No call adds a line end beyond what its mode says.
#include <cstdint>

namespace tac {

// The values are the layout numbers the output layer has always taken; any other value
// lays out as kPlain.
enum class OutputMode : int16_t {
  kPlain = 0,             // the text alone, continuing the current line
  kClearScreenFirst = 1,  // a cleared screen, then the text
  kNewLineFirst = 2,      // a line end, then the text
  kEraseCharFirst = 3,    // the character left of the cursor erased, then the text
  kNewLineAfter = 4,      // the text, then a line end
};

// Row and column counted from 1; a 0 in either means the text starts at the cursor.
struct Position {
  int16_t row = 0;
  int16_t col = 0;
};

inline constexpr Position kAtCursor{};

}  // namespace tac
