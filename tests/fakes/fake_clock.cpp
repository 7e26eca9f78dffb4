#include "tests/fakes/fake_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tac::testing {

CalendarNow FakeClock::Calendar() {
  auto total = static_cast<long>(std::floor(now_)) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return {date_, text};
}

void FakeClock::WaitFor(double seconds, std::span<const WaitSource>) {
  ++waits_;
  double step = std::max(seconds, 0.001);
  if (!actions_.empty()) step = std::min(step, std::max(actions_.begin()->first - now_, 0.001));
  if (std::isinf(step)) throw std::logic_error("a wait with no bound and nothing to end it");
  Advance(step);
}

void FakeClock::Advance(double seconds) {
  now_ += seconds;
  while (!actions_.empty() && actions_.begin()->first <= now_) {
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
  }
}

}  // namespace tac::testing
