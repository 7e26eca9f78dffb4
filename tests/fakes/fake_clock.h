#pragma once
// A clock that moves only when a program waits, with actions scheduled at given times
// (a key typed at 130.0 s, a carrier dropped at 200.0 s).
#include <functional>
#include <map>
#include <span>
#include <string>

#include "tools/clock.h"

namespace tac::testing {

class FakeClock : public Clock {
 public:
  explicit FakeClock(double seconds = 36000.0) : now_(seconds) {}

  double SecondsSinceMidnight() override { return now_; }
  CalendarNow Calendar() override;
  // Advances the time by `seconds` (at least 1 ms), or only to the next action when that
  // comes first (an action stands for the event that wakes a real wait), and runs the
  // actions that fall due. Counts every wait.
  void WaitFor(double seconds, std::span<const WaitSource> sources) override;

  void Set(double seconds) { now_ = seconds; }
  void Advance(double seconds);
  void At(double seconds, std::function<void()> action) {
    actions_.emplace(seconds, std::move(action));
  }
  void SetDate(std::string date) { date_ = std::move(date); }
  int waits() const { return waits_; }

 private:
  double now_;
  std::string date_ = "12-22-2026";
  std::multimap<double, std::function<void()>> actions_;
  int waits_ = 0;
};

}  // namespace tac::testing
