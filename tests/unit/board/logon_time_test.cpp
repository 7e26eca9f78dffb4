// The time a caller has at logon, as the logon viewer counts it in the clock's minutes
// and gvhost's telegram pages wait for it in seconds: both end at the same moment.
#include "board/logon_time.h"

#include <gtest/gtest.h>

#include "tools/clock.h"

namespace tac::board {
namespace {

TEST(LogonTime, TheSecondsLeftEndWhereTheViewersMinutesRunOut) {
  struct Case {
    double start;  // seconds since midnight
    double left;
  };
  const Case cases[] = {
      {36000.0, 179.5},       // 10:00:00: the rest of this minute and two more
      {36059.4, 120.1},       // just before the minute turns: two minutes and a little
      {36059.6, 179.9},       // rounded up into the next minute, as the viewer counts it
      {86399.0, 120.5},       // 23:59:59: the count runs on past midnight
      {86400.0 + 30, 149.5},  // on the next day
  };
  for (const Case& c : cases) {
    const double left = LogonSecondsLeft(c.start);
    EXPECT_NEAR(left, c.left, 1e-6) << c.start;
    // The viewer's time is up once the minute passes its last one: not before the pages'
    // time is up, and at once after.
    const int32_t last = LastLogonMinute(MinutesAt(c.start));
    EXPECT_LE(MinutesAt(c.start + left - 0.01), last) << c.start;
    EXPECT_GT(MinutesAt(c.start + left + 0.01), last) << c.start;
  }
}

}  // namespace
}  // namespace tac::board
