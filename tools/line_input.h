#pragma once
// What the line editor accepts and the keys it knows by code.
#include <cstdint>

namespace tac {

// The values are the line-input mode numbers; any other value reads as kPrintable.
enum class LineMode : int16_t {
  kPrintable = 0,          // codes 32-126, echoed and edited
  kAnyByte = 1,            // codes 0-255 stored as they come, no echo, no editing
  kPrintableWithWrap = 2,  // as kPrintable, with the word carried to the next line
};

// Single-character keys by code, as they come from either side.
enum class KeyCode : int16_t {
  kBackspace = 8,
  kTab = 9,
  kEnter = 13,
};

}  // namespace tac
