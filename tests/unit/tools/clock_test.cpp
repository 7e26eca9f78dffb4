/*
 * Pins how seconds since midnight become a minute number, using a clock set by hand, then checks
 * the text forms and the range of the real clock.
 */
#include "tools/clock.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/fakes/fake_clock.h"

namespace tac {
namespace {

// The seconds are rounded first and divided by 60 afterwards: 60.5 goes to 60 and gives minute 1,
// 119.5 goes to 120 and gives 2.
TEST(MinutesNow, RoundsTheSecondsHalfToEvenFirst) {
  testing::FakeClock clock;
  const std::pair<double, int32_t> cases[] = {
      {29.4, 0},
      {59.4, 0},
      {59.6, 1},
      {59.5, 1},  // 59.5 rounds to 60
      {60.5, 1},
      {119.5, 2},
      {86399.4, 1439},
      {86399.6, 1440},
      {86400.0 + 61.0, 1441},  // the next day counts on
  };
  for (auto [seconds, minutes] : cases) {
    clock.Set(seconds);
    EXPECT_EQ(MinutesNow(clock), minutes) << seconds;
  }
}

TEST(RealClock, TextFormsAndTimeOfDay) {
  RealClock clock;
  EXPECT_TRUE(std::regex_match(clock.DateText(), std::regex(R"(\d\d-\d\d-\d{4})")));
  EXPECT_TRUE(std::regex_match(clock.TimeText(), std::regex(R"(\d\d:\d\d:\d\d)")));
  double s = clock.SecondsSinceMidnight();
  EXPECT_GE(s, 0.0);
  EXPECT_LT(s, 2 * 86400.0);
}

}  // namespace
}  // namespace tac
