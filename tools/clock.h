#pragma once
// The clock all time limits are measured in, behind an interface so tests run on a fake.
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace tac {

// The calendar date as MM-DD-YYYY and the time of day as HH:MM:SS, from one reading.
struct CalendarNow {
  std::string date;
  std::string time;
};

// One descriptor a wait sleeps on. A hang-up always ends the wait; besides, it ends when
// the descriptor can be read (`input`) or has room for output (`room`).
struct WaitSource {
  int fd = -1;
  bool input = true;
  bool room = false;
};

// A wait with no time bound: only a descriptor (or a signal) ends it.
inline constexpr double kWaitForever = std::numeric_limits<double>::infinity();

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight of the day the program started, with the fraction. It counts
  // on past midnight (86400 and more on the next day), so one reckoning serves the whole
  // run and a session that started before midnight still ends on time.
  virtual double SecondsSinceMidnight() = 0;
  // The current date and time of day, read together so they agree across midnight.
  virtual CalendarNow Calendar() = 0;
  std::string DateText() { return Calendar().date; }
  std::string TimeText() { return Calendar().time; }
  // Sleeps until one of `sources` ends the wait or `seconds` (kWaitForever: no bound)
  // have passed. The only place a program gives up the processor while it waits.
  virtual void WaitFor(double seconds, std::span<const WaitSource> sources) = 0;
};

// Minutes since midnight: the seconds rounded half-to-even to a whole second, then
// divided by 60. Counts on past 1439 after midnight (see Clock).
int32_t MinutesNow(Clock& clock);
// The same for a reading of SecondsSinceMidnight.
int32_t MinutesAt(double seconds);

// The system clock: the time of day at the start, carried on by the monotonic clock.
// WaitFor sleeps in poll().
class RealClock : public Clock {
 public:
  RealClock();
  double SecondsSinceMidnight() override;
  CalendarNow Calendar() override;
  void WaitFor(double seconds, std::span<const WaitSource> sources) override;

 private:
  double startOfDay_;      // local time of day at the start, in seconds
  double startMonotonic_;  // the monotonic clock at the start
};

}  // namespace tac
