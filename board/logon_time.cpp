#include "board/logon_time.h"

#include <cmath>

namespace tac::board {

double LogonSecondsLeft(double startSecond) {
  // The programs round the clock to the nearest whole second (half to even) before they
  // take its minute, so a minute is seen to begin half a second early.
  const auto start = static_cast<int32_t>(std::floor(std::nearbyint(startSecond) / 60.0));
  const double upAt = (LastLogonMinute(start) + 1) * 60.0 - 0.5;
  return upAt - startSecond;
}

}  // namespace tac::board
