#pragma once
// How long a caller is given at logon to read what is shown, before the line goes back to
// the BBS by itself: the logon viewer's key wait and each screen of the telegrams shown
// after it. The time is up once the clock's minute passes the minute the showing began
// plus kLogonMinutes: between two and three minutes later, so a caller who has gone
// silent never holds the node until the BBS's own idle limit.
#include <cstdint>

namespace tac::board {

inline constexpr int32_t kLogonMinutes = 2;

// The last minute (minutes since midnight, counting on past midnight) of a showing begun
// in minute `start`.
constexpr int32_t LastLogonMinute(int32_t start) {
  return start + kLogonMinutes;
}

// Seconds from `startSecond` (seconds since midnight, on the local clock) until the time
// of a showing begun then is up: the start of the minute after its last one, the clock's
// seconds being counted whole as the programs count them.
double LogonSecondsLeft(double startSecond);

}  // namespace tac::board
