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

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DayNumber(const struct tm& t) {
  int64_t y = t.tm_year + 1900;
  int64_t m = t.tm_mon + 1;
  int64_t d = t.tm_mday;
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

int32_t MinutesNow(Clock& clock) {
  double seconds = RoundHalfEven(clock.SecondsSinceMidnight());
  return static_cast<int32_t>(std::floor(seconds / 60.0));
}

RealClock::RealClock() : startDay_(DayNumber(ReadLocalNow().fields)) {}

double RealClock::SecondsSinceMidnight() {
  LocalNow now = ReadLocalNow();
  double dayOffset = static_cast<double>(DayNumber(now.fields) - startDay_) * 86400.0;
  return dayOffset + now.fields.tm_hour * 3600.0 + now.fields.tm_min * 60.0 + now.fields.tm_sec +
         now.fraction;
}

std::string RealClock::DateText() {
  LocalNow now = ReadLocalNow();
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.fields.tm_mon + 1, now.fields.tm_mday,
                now.fields.tm_year + 1900);
  return text;
}

std::string RealClock::TimeText() {
  LocalNow now = ReadLocalNow();
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.fields.tm_hour, now.fields.tm_min,
                now.fields.tm_sec);
  return text;
}

void RealClock::WaitFor(double seconds, std::span<const int> fds) {
  std::vector<pollfd> set;
  for (int fd : fds) {
    if (fd >= 0) set.push_back(pollfd{fd, POLLIN, 0});
  }
  int timeout = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
  int result = poll(set.data(), set.size(), timeout);
  (void)result;  // EINTR (a signal) simply ends the wait early; the caller re-checks
}

}  // namespace tac
