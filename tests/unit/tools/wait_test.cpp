// The one wait: the events a loop gets from Next, in the order the loops rely on.
#include <string>
#include <vector>

#include "tests/unit/tools/terminal_fixture.h"
#include "tools/wait.h"

namespace tac::testing {
namespace {

using WaitTest = TerminalTest;

TEST_F(WaitTest, KeysComeWithTheirSideAndTheCallerWins) {
  TypeAt(kStart + 5.0, "R");
  Wait wait(t, {.keys = KeyWatch::kKeys});
  WaitEvent event = wait.Next();
  EXPECT_EQ(event.kind, WaitEventKind::kKey);
  EXPECT_EQ(event.key, "R");
  EXPECT_EQ(event.side, KeySide::kCaller);
  EXPECT_GE(clock.SecondsSinceMidnight(), kStart + 5.0);  // slept until the key came

  console.Type("L");
  event = wait.Next();
  EXPECT_EQ(event.key, "L");
  EXPECT_EQ(event.side, KeySide::kLocal);

  console.Type("L");
  serial.Type("C");
  EXPECT_EQ(wait.Next().key, "C");
}

TEST_F(WaitTest, AMinuteWithAKeyComesFirstAndTheKeyNext) {
  // The minute changes at 10:00:59.5 (as the clock rounds), when the key comes too.
  TypeAt(kStart + 59.5, "k");
  Wait wait(t, {.keys = KeyWatch::kKeys, .minute = true});
  EXPECT_EQ(wait.Next().kind, WaitEventKind::kMinute);
  const WaitEvent key = wait.Next();
  EXPECT_EQ(key.kind, WaitEventKind::kKey);
  EXPECT_EQ(key.key, "k");
  EXPECT_EQ(clock.SecondsSinceMidnight(), kStart + 59.5);  // no sleep in between
}

TEST_F(WaitTest, TheLineLostTheTimeUpAndAPauseEnd) {
  struct Case {
    const char* name;
    Watch watch;
    bool drop;
    WaitEventKind expected;
  };
  const double pauseEnd = kStart + 3.0;
  for (const Case& c :
       {Case{"line lost", {.keys = KeyWatch::kKeys}, true, WaitEventKind::kCarrierLost},
        Case{"line lost, looked at first",
             {.keys = KeyWatch::kKeysAndHotKey, .lookFirst = true},
             true,
             WaitEventKind::kCarrierLost},
        Case{"time up", {.keys = KeyWatch::kKeys}, false, WaitEventKind::kTimeUp},
        Case{"pause over",
             {.keys = KeyWatch::kNone, .until = pauseEnd},
             false,
             WaitEventKind::kPauseOver}}) {
    SCOPED_TRACE(c.name);
    FakeSerialPort line;
    FakeConsole screen;
    FakeClock time{kStart};
    Terminal terminal{line, screen, time};
    terminal.settings.SessionEnd = c.expected == WaitEventKind::kTimeUp ? 600 : 1439;
    terminal.OpenModem(0, 1);
    terminal.settings.LastMinute = terminal.MinutesNow();
    if (c.drop) time.At(kStart + 10.0, [&line] { line.carrier = false; });
    // A key typed during a pause stays queued for the next read.
    if (c.expected == WaitEventKind::kPauseOver) line.Type("q");
    EXPECT_EQ(Wait(terminal, c.watch).Next().kind, c.expected);
    if (c.expected == WaitEventKind::kPauseOver) {
      EXPECT_GT(time.SecondsSinceMidnight(), pauseEnd);
      EXPECT_EQ(terminal.PollKey(), "q");
    }
  }
}

}  // namespace
}  // namespace tac::testing
