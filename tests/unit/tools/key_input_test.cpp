/*
 * Exercises the two ways of reading a single key. PollKey looks once at the caller's line and the
 * local keyboard and returns at once, while GetKey sleeps until a key, a lost carrier or the end
 * of the session time. They also differ on the hot key, which ends the program in PollKey but is
 * an ordinary result of GetKey.
 */
#include <string>

#include "tests/unit/tools/terminal_fixture.h"
#include "tools/program_end.h"

namespace tac::testing {
namespace {

using KeyInputTest = TerminalTest;

// An extended key is two bytes, a zero and then a code. The zero needs the counted constructor,
// because a string built from a literal would stop at it. The 134 equals the fixture's HotKey.
const std::string kF12 = std::string(1, '\0') + static_cast<char>(134);
const std::string kUp = std::string(1, '\0') + static_cast<char>(72);

TEST_F(KeyInputTest, PollKeyMergesBothSidesAndTheCallerWins) {
  EXPECT_EQ(t.PollKey(), "");
  console.Type("L");
  serial.Type("R");
  EXPECT_EQ(t.PollKey(), "R");
  EXPECT_EQ(t.PollKey(), "");  // the local key of that poll is lost
  console.keys.push_back(kUp);
  EXPECT_EQ(t.PollKey(), kUp);
  serial.Type("\xe9");
  EXPECT_EQ(t.PollKey(), "\xe9");
  EXPECT_EQ(clock.waits(), 0);  // never waits
}

// The hot key is acted on although the caller's "R" waits in the same poll, and nothing is sent
// before the port closes.
TEST_F(KeyInputTest, HotKeyInPollKeyEndsTheProgramAndHandsThePortBack) {
  console.keys.push_back(kF12);
  serial.Type("R");
  EXPECT_THROW(t.PollKey(), ProgramEnd);
  EXPECT_EQ(serial.closes, 1);
  EXPECT_FALSE(serial.open);
  EXPECT_EQ(serial.sent, "");
}

TEST_F(KeyInputTest, OtherExtendedKeysAndAnUnsetHotKeyDoNotEnd) {
  t.settings.HotKey = 0;
  console.keys.push_back(kF12);
  EXPECT_EQ(t.PollKey(), kF12);
  EXPECT_EQ(serial.closes, 0);
}

TEST_F(KeyInputTest, GetKeyWaitsForAKeyAndEchoesIt) {
  TypeAt(kStart + 5.0, "y");
  t.settings.IdleCount = 0;
  EXPECT_EQ(t.GetKey(1), "y");
  EXPECT_GE(clock.SecondsSinceMidnight(), kStart + 5.0);
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 5.2);
  EXPECT_EQ(serial.sent, "y");
  EXPECT_EQ(console.screen.RowText(1), "y");
}

TEST_F(KeyInputTest, GetKeyWithoutEchoShowsNothing) {
  console.Type("n");
  EXPECT_EQ(t.GetKey(0), "n");
  EXPECT_EQ(serial.sent, "");
  EXPECT_EQ(console.written, "");
}

TEST_F(KeyInputTest, GetKeyReturnsTheHotKeyAsAnOrdinaryKey) {
  console.keys.push_back(kF12);
  EXPECT_EQ(t.GetKey(0), kF12);
  EXPECT_EQ(serial.closes, 0);
  EXPECT_TRUE(serial.open);
}

TEST_F(KeyInputTest, GetKeyGivesUpOnALostCarrierOrTheEndOfTime) {
  DropCarrierAt(kStart + 3.0);
  EXPECT_EQ(t.GetKey(1), "");
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 3.2);
  EXPECT_EQ(serial.sent, "");

  // The carrier must come back first, or GetKey would return for the old reason and never reach
  // the time check.
  serial.carrier = true;
  t.settings.SessionEnd = t.MinutesNow();  // the time is up when the next minute begins
  EXPECT_EQ(t.GetKey(1), "");
  EXPECT_EQ(t.MinutesNow(), t.settings.SessionEnd + 1);
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 59.6);
}

// The count reaches 2 at 119.5, which rings the bells. The key at 150 sets it back to 0 before the
// change at 179.5 could end the program.
TEST_F(KeyInputTest, GetKeyCountsIdleMinutesAndAKeyResetsThem) {
  t.settings.IdleLimit = 2;
  TypeAt(kStart + 150.0, "k");  // minute changes at 59.5 and 119.5: two idle minutes
  EXPECT_EQ(t.GetKey(0), "k");
  EXPECT_EQ(console.screen.bells(), 3);
  EXPECT_EQ(serial.sent, "\a\a\a");
  EXPECT_EQ(t.settings.IdleCount, 0);
}

}  // namespace
}  // namespace tac::testing
