#include "tools/clock.h"

#include <poll.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/number_text.h"

namespace tac {
namespace {

struct LocalNow {
  struct tm fields;
  double fraction;
};

LocalNow ReadLocalNow() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  LocalNow now{};
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &now.fields);
  now.fraction = static_cast<double>(tv.tv_usec) / 1e6;
  return now;
}

double MonotonicSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int32_t MinutesNow(Clock& clock) {
  return MinutesAt(clock.SecondsSinceMidnight());
}

int32_t MinutesAt(double seconds) {
  return static_cast<int32_t>(std::floor(RoundHalfEven(seconds) / 60.0));
}

RealClock::RealClock() {
  LocalNow now = ReadLocalNow();
  startOfDay_ =
      now.fields.tm_hour * 3600.0 + now.fields.tm_min * 60.0 + now.fields.tm_sec + now.fraction;
  startMonotonic_ = MonotonicSeconds();
}

double RealClock::SecondsSinceMidnight() {
  // The time of day at the start plus the time elapsed since, so a daylight-saving change
  // or a wall clock set during a session neither stretches a pause nor moves the limit.
  return startOfDay_ + (MonotonicSeconds() - startMonotonic_);
}

CalendarNow RealClock::Calendar() {
  LocalNow now = ReadLocalNow();
  char date[48];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", now.fields.tm_mon + 1, now.fields.tm_mday,
                now.fields.tm_year + 1900);
  char time[48];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.fields.tm_hour, now.fields.tm_min,
                now.fields.tm_sec);
  return {date, time};
}

void RealClock::WaitFor(double seconds, std::span<const WaitSource> sources) {
  std::vector<pollfd> set;
  for (const WaitSource& source : sources) {
    if (source.fd < 0) continue;
    const auto events =
        static_cast<short>((source.input ? POLLIN : 0) | (source.room ? POLLOUT : 0));
    set.push_back(pollfd{source.fd, events, 0});  // POLLHUP is reported whatever is asked
  }
  // Rounded up, so a wait for a clock event never ends just before it.
  constexpr double kLongestTimedWait = 86400.0;  // beyond this, the same as no bound
  int timeout = -1;
  if (seconds <= 0) {
    timeout = 0;
  } else if (seconds < kLongestTimedWait) {
    timeout = static_cast<int>(std::ceil(seconds * 1000.0));
  }
  int result = poll(set.data(), set.size(), timeout);
  (void)result;  // EINTR (a signal) simply ends the wait early; the caller re-checks
}

}  // namespace tac
