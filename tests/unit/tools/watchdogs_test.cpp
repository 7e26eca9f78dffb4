#include <string>
#include <vector>

#include "tests/unit/tools/terminal_fixture.h"
#include "tools/program_end.h"

namespace tac::testing {
namespace {

class WatchdogTest : public TerminalTest {
 protected:
  // A fresh terminal and port, before any OpenModem.
  FakeSerialPort port;
  Terminal fresh{port, console, clock};
};

// One way of opening the line for the door and the viewer; they differ only in the data
// bits and the flow they ask for.
TEST_F(WatchdogTest, OpenLineKeepsTheLineSettingsAndWatchesTheCarrierWhenRemote) {
  struct Case {
    bool viewer;
    int16_t localMode, hardwareFlow, port;
    int16_t openedPort, dataBits, flow, carrierWatch;
  };
  const std::vector<Case> cases = {
      {false, 0, 1, 2, 2, 0, 2, 1}, {false, 0, 0, 1, 1, 0, 0, 1}, {false, 0, -1, 4, 4, 0, 2, 1},
      {false, 1, 0, 1, 0, 0, 0, 0}, {false, 1, 1, 3, 0, 0, 2, 0}, {true, 0, 0, 3, 3, 8, 3, 1},
      {true, 1, 0, 3, 0, 8, 3, 0},  {true, 0, 0, 0, 0, 8, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.viewer ? "viewer" : "door") << " local " << c.localMode
                                      << " flow " << c.hardwareFlow << " port " << c.port);
    FakeSerialPort p;
    Terminal term{p, console, clock};
    term.settings.LocalMode = c.localMode;
    if (c.viewer) {
      term.OpenLine(c.port, kViewerLine);
    } else {
      term.OpenModem(c.hardwareFlow, c.port);
    }
    ASSERT_EQ(p.opens.size(), 1u);
    EXPECT_EQ(p.opens[0].port, c.openedPort);
    EXPECT_EQ(p.opens[0].speed, 0);
    EXPECT_EQ(p.opens[0].irq, 0);
    EXPECT_EQ(p.opens[0].dataBits, c.dataBits);
    EXPECT_EQ(p.opens[0].parity, 0);
    EXPECT_EQ(p.opens[0].flow, c.flow);
    EXPECT_EQ(p.carrierWatch, c.carrierWatch);
  }
}

TEST_F(WatchdogTest, CarrierLostOnlyInARemoteSession) {
  EXPECT_EQ(t.CarrierLost(), 0);
  serial.carrier = false;
  EXPECT_EQ(t.CarrierLost(), 1);
  // A local session never loses its carrier, whatever the port says.
  t.settings.LocalMode = 1;
  EXPECT_EQ(t.CarrierLost(), 0);
}

TEST_F(WatchdogTest, TimeExpiresWhenTheLastMinuteEnds) {
  struct Case {
    double seconds;
    int32_t sessionEnd;
    int16_t expired;
  };
  const std::vector<Case> cases = {
      {36000.0, 600, 0},
      {36059.4, 600, 0},
      {36059.5, 600, 1},
      {36030.0, 599, 1},
      {36030.0, 601, 0},
      {29.4, 0, 0},
      {59.6, 0, 1},
      // A session started at 23:58 with 5 minutes ends after 00:03 of the next day.
      {86400.0 + 210.0, 1443, 0},
      {86400.0 + 239.4, 1443, 0},
      {86400.0 + 239.5, 1443, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.seconds << " end " << c.sessionEnd);
    clock.Set(c.seconds);
    t.settings.SessionEnd = c.sessionEnd;
    EXPECT_EQ(t.TimeExpired(), c.expired);
  }
}

TEST_F(WatchdogTest, SessionAcrossMidnightEndsOnTime) {
  clock.Set(23 * 3600.0 + 58 * 60.0);  // 23:58:00
  t.settings.SessionEnd = t.MinutesNow() + 5;
  t.settings.LastMinute = t.MinutesNow();
  EXPECT_EQ(t.GetKey(0), "");
  // Given up as 00:04 begins: 00:03 was the last minute.
  EXPECT_GE(clock.SecondsSinceMidnight(), 86400.0 + 239.5);
  EXPECT_LT(clock.SecondsSinceMidnight(), 86400.0 + 239.6);
}

TEST_F(WatchdogTest, MinuteTickReportsEachChangeOnce) {
  fresh.settings.LastMinute = 0;
  EXPECT_EQ(fresh.MinuteTick(), 1);  // the first tick of a run
  EXPECT_EQ(fresh.MinuteTick(), 0);
  clock.Set(kStart + 59.4);
  EXPECT_EQ(fresh.MinuteTick(), 0);
  clock.Set(kStart + 59.5);
  EXPECT_EQ(fresh.MinuteTick(), 1);
  EXPECT_EQ(fresh.settings.LastMinute, 601);
  EXPECT_EQ(fresh.MinuteTick(), 0);

  // In the first minute after midnight the first tick reports nothing.
  clock.Set(20.0);
  fresh.settings.LastMinute = 0;
  EXPECT_EQ(fresh.MinuteTick(), 0);
}

TEST_F(WatchdogTest, IdleMinuteRingsThreeBellsAtTheLimitAndEndsAfterIt) {
  t.settings.IdleLimit = 3;
  t.IdleMinute();
  t.IdleMinute();
  EXPECT_EQ(serial.sent, "");
  const double before = clock.SecondsSinceMidnight();
  t.IdleMinute();
  EXPECT_EQ(serial.sends, (std::vector<std::string>{"\a", "\a", "\a"}));
  EXPECT_EQ(console.screen.bells(), 3);
  // A pause of about a second between the bells.
  EXPECT_GT(clock.SecondsSinceMidnight(), before + 1.5);
  EXPECT_LT(clock.SecondsSinceMidnight(), before + 2.6);
  EXPECT_THROW(t.IdleMinute(), ProgramEnd);
  EXPECT_EQ(serial.closes, 1);
  EXPECT_EQ(serial.sends.size(), 3u);  // no message on the way out
}

TEST_F(WatchdogTest, NoIdleLimitCountsNothing) {
  for (int i = 0; i < 5; ++i) t.IdleMinute();
  EXPECT_EQ(t.settings.IdleCount, 0);
  EXPECT_EQ(serial.sent, "");
}

TEST_F(WatchdogTest, PauseEndsOnceTheClockPassesTheTarget) {
  struct Case {
    double start;
    int16_t seconds;
    double target;
  };
  const std::vector<Case> cases = {
      {36010.4, 2, 36012.0}, {36010.5, 2, 36012.0}, {36011.5, 2, 36014.0},
      {36010.6, 0, 36011.0}, {36010.2, 0, 36010.0}, {86399.0, 2, 86401.0},  // across midnight
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Pause(" << c.seconds << ") from " << c.start);
    clock.Set(c.start);
    t.settings.SessionEnd = t.MinutesNow() + 10;
    const int waitsBefore = clock.waits();
    t.Pause(c.seconds);
    EXPECT_GT(clock.SecondsSinceMidnight(), c.target);
    EXPECT_LT(clock.SecondsSinceMidnight(), std::max(c.start, c.target) + 0.11);
    // Slept in rounds of at most 100 ms, not spun.
    EXPECT_LE(clock.waits() - waitsBefore, 10 * (c.seconds + 1) + 3);
  }
}

TEST_F(WatchdogTest, PauseEndsAtOnceOnALostCarrierAndReadsNoKeys) {
  serial.Type("k");
  console.Type("l");
  DropCarrierAt(kStart + 1.0);
  t.Pause(10);
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 1.11);
  EXPECT_EQ(serial.input.size(), 1u);
  EXPECT_EQ(console.keys.size(), 1u);
}

TEST_F(WatchdogTest, PauseEndsWhenTheTimeIsUp) {
  clock.Set(kStart + 58.0);
  t.settings.SessionEnd = t.MinutesNow();
  t.Pause(30);
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 59.6);
}

TEST_F(WatchdogTest, WaitRoundSleepsAtMostToTheNextEvent) {
  struct Case {
    double start, until, end;
  };
  const std::vector<Case> cases = {
      {36000.0, -1, 36059.5},  // the minute boundary (the seconds round to the next minute)
      {36059.45, -1, 36059.5},        {36000.0, 36000.03, 36000.03},
      {36059.45, 36059.48, 36059.48}, {36000.0, 36000.0, 36000.001},  // never a zero timeout
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.start << " until " << c.until);
    clock.Set(c.start);
    t.WaitRound(c.until);
    EXPECT_NEAR(clock.SecondsSinceMidnight(), c.end, 1e-6);
  }
}

// The watchdogs looked at the clock just before a minute began, the wait starts just
// after: the new minute is theirs to see at once, not a minute later.
TEST_F(WatchdogTest, AMinuteBegunSinceTheLastLookEndsTheWaitAtOnce) {
  clock.Set(kStart + 59.4);
  EXPECT_EQ(t.MinuteTick(), 0);
  clock.Set(kStart + 59.6);
  t.WaitRound();
  EXPECT_NEAR(clock.SecondsSinceMidnight(), kStart + 59.601, 1e-6);
  EXPECT_EQ(t.MinuteTick(), 1);
}

// An idle wait sleeps from event to event: once a minute (the watchdogs' check), at the
// pause's end, and when the key comes.
TEST_F(WatchdogTest, IdleWaitsWakeOnlyForTheirEvents) {
  struct Case {
    const char* wait;
    int16_t idleLimit;
    int maxWaits;  // 2.5 idle minutes, then a key
  };
  const std::vector<Case> cases = {
      {"GetKey", 0, 3},
      {"InputLine", 0, 3},
      // At the second idle minute three bells with two one-second pauses, each a wait
      // to its end and one just past it.
      {"InputLine", 2, 3 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.wait << " idle limit " << c.idleLimit);
    FakeClock idle{kStart + 0.2};
    FakeSerialPort line;
    Terminal term{line, console, idle};
    term.settings.LocalMode = 0;
    term.settings.SessionEnd = 1439;
    term.settings.IdleLimit = c.idleLimit;
    term.OpenModem(0, 1);
    term.settings.LastMinute = term.MinutesNow();
    idle.At(kStart + 150.0, [&line] { line.Type("x\r"); });
    std::string text;
    if (std::string(c.wait) == "GetKey") {
      EXPECT_EQ(term.GetKey(0), "x");
    } else {
      term.InputLine(text, KeyCode::kEnter, 30, 0, LineMode::kPrintable);
      EXPECT_EQ(text, "x");
    }
    EXPECT_LE(idle.waits(), c.maxWaits);
  }
}

TEST_F(WatchdogTest, EndProgramHandsThePortBack) {
  try {
    t.EndProgram();
    FAIL() << "EndProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(serial.closes, 1);
  EXPECT_FALSE(serial.open);
  EXPECT_EQ(serial.sent, "");
  EXPECT_EQ(console.written, "");
}

TEST_F(WatchdogTest, LocalSessionOpensAndClosesNoPort) {
  fresh.settings.LocalMode = 1;
  fresh.OpenModem(1, 2);
  port.carrier = false;
  EXPECT_EQ(fresh.CarrierLost(), 0);
  EXPECT_THROW(fresh.EndProgram(), ProgramEnd);
  EXPECT_FALSE(port.open);
  EXPECT_EQ(port.closes, 0);
}

}  // namespace
}  // namespace tac::testing
