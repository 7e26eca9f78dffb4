#pragma once
// The PC's extended key codes: the second byte of a key that reads as code 0 and this
// code. One table for the key decoder and for the programs that act on such a key.
#include <cstdint>

namespace tac {

enum ExtendedKey : int16_t {
  kKeyF1 = 59,
  kKeyF2 = 60,
  kKeyF3 = 61,
  kKeyF4 = 62,
  kKeyF5 = 63,
  kKeyF6 = 64,
  kKeyF7 = 65,
  kKeyF8 = 66,
  kKeyF9 = 67,
  kKeyF10 = 68,
  kKeyF11 = 133,
  kKeyF12 = 134,
  kKeyHome = 71,
  kKeyUp = 72,
  kKeyPageUp = 73,
  kKeyLeft = 75,
  kKeyRight = 77,
  kKeyEnd = 79,
  kKeyDown = 80,
  kKeyPageDown = 81,
  kKeyInsert = 82,
  kKeyDelete = 83,
};

}  // namespace tac
