// A send that waits for room on a full line: the sysop's keys, the carrier and the time
// limit are watched meanwhile, so a caller who stops reading cannot freeze the door.
#include <algorithm>

#include "tools/terminal.h"

namespace tac {

std::string Terminal::ReadLocalKey() {
  if (heldLocalKeys_.empty()) return console_.ReadKey();
  std::string key = std::move(heldLocalKeys_.front());
  heldLocalKeys_.pop_front();
  return key;
}

namespace {

// After the time is up, a line that takes nothing for this long is given up.
constexpr double kTimeOverStallSeconds = 2.0;
// Local keys held at most; beyond, they wait in the console (a script piped in, say) and
// the keyboard is not watched until the line moves.
constexpr size_t kMostHeldKeys = 64;

}  // namespace

bool Terminal::WaitForRoom(int fd, double stalledSeconds, double seconds) {
  while (heldLocalKeys_.size() < kMostHeldKeys) {
    std::string key = console_.ReadKey();
    if (key.empty()) break;
    if (IsHotKey(key)) EndProgram();
    heldLocalKeys_.push_back(std::move(key));
  }
  const bool watchKeys = heldLocalKeys_.size() < kMostHeldKeys;
  if (CarrierLost()) return false;
  double timeout = seconds;
  if (TimeExpired()) {
    if (stalledSeconds >= kTimeOverStallSeconds) return false;
    timeout = std::min(timeout, kTimeOverStallSeconds - stalledSeconds);
  } else {
    // TimeExpired has just read the clock: reckoned from that reading.
    timeout = std::min(timeout, SecondsToWatchdogs(lastWatchdogLook_));
  }
  SleepOn({fd, false, true}, watchKeys, timeout);
  return true;
}

}  // namespace tac
