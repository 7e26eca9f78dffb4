/*
 * Drives InputLine with keys queued on the fake line or keyboard, or set to arrive at a given
 * time, and compares the returned text with the echo. In wrap mode a call can end without Enter:
 * the unfinished word goes into settings.CarryOver, and the next wrap call places it at the start
 * of its line. The remaining tests cover the ways out other than Enter, which are the hot key, a
 * lost carrier, the end of the time and the idle limit.
 */
#include <string>
#include <vector>

#include "tests/unit/tools/terminal_fixture.h"
#include "tools/program_end.h"

namespace tac::testing {
namespace {

// Wiping one character takes a step back, a blank over it and another step back, so the cursor
// ends where the character stood.
const std::string kErase = "\b \b";

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class LineInputTest : public TerminalTest {
 protected:
  // The caller has typed `keys`; one InputLine call reads them. The mode is its number,
  // so the cases can also pass one outside the named modes.
  std::string Line(const std::string& keys, int16_t maxLen, int16_t mode, int16_t minLen = 0,
                   std::string text = "") {
    serial.Type(keys);
    // Drops the output of earlier calls, so that a test can compare serial.sent with the echo of
    // this one call.
    serial.sent.clear();
    t.InputLine(text, KeyCode::kEnter, maxLen, minLen, static_cast<LineMode>(mode));
    return text;
  }
};

struct LineCase {
  const char* name;
  std::string keys;
  int16_t maxLen, mode;
  std::string result, echoed;
};

// A tab adds eight blanks, cut to the places left, and does not go to a tab stop: "a" grows to 9
// characters, while "abcdefg" with a limit of 10 gets only 3. On a full line further keys are
// dropped, but backspace still frees a place.
TEST_F(LineInputTest, EditingKeys) {
  const std::vector<LineCase> cases = {
      {"plain line", "hello\r", 30, 0, "hello", "hello"},
      {"mode 0 full line ignores printables", "abcdefg\r", 5, 0, "abcde", "abcde"},
      {"backspace on a full line", "abcdefg\bx\r", 5, 0, "abcdx", "abcde" + kErase + "x"},
      {"tab with 3 places left", "abcdefg\t\r", 10, 0, "abcdefg   ", "abcdefg   "},
      {"tab with 3 places left, wrap", "abcdefg\t\r", 10, 2, "abcdefg   ", "abcdefg   "},
      {"tab with none left", "abcdefghij\t\r", 10, 0, "abcdefghij", "abcdefghij"},
      {"tab of eight", "a\t\r", 30, 0, "a        ", "a        "},
      {"backspace on an empty line", "\b\b\r", 30, 0, "", ""},
      {"backspace below zero", "a\b\b\bb\r", 30, 0, "b", "a" + kErase + "b"},
      {"127 and control codes ignored", "a\x7f\x01\x1b\nb\r", 30, 0, "ab", "ab"},
      {"codes above 126 ignored", "a\xe9\xffz\r", 30, 2, "az", "az"},
      {"mode outside 0-2 is plain", "abcdefg\r", 5, 7, "abcde", "abcde"},
      {"raw mode stores control codes unechoed", "a\x01\b\t\x7f\xe9\r", 30, 1, "a\x01\b\t\x7f\xe9",
       ""},
      {"raw mode stops storing when full", "abcdef\r", 3, 1, "abc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Line(c.keys, c.maxLen, c.mode), c.result);
    EXPECT_EQ(serial.sent, c.echoed);
    // Ignored keys must be consumed too. One left in the queue would become input of the next
    // case.
    EXPECT_TRUE(serial.input.empty());
  }
}

// The second bytes, 72 and 75, are the letters H and K in ASCII. Taking the bytes one at a time
// would therefore give "HaKb" and not "ab".
TEST_F(LineInputTest, LocalExtendedKeysAreIgnored) {
  console.keys.push_back(std::string(1, '\0') + static_cast<char>(72));
  console.Type("a");
  console.keys.push_back(std::string(1, '\0') + static_cast<char>(75));
  console.Type("b\r");
  std::string text;
  t.InputLine(text, KeyCode::kEnter, 30, 0, LineMode::kPrintable);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(console.screen.RowText(1), "ab");
}

// The text passed in counts as already on the screen, so only the new keys are echoed.
TEST_F(LineInputTest, TheTextPassedInStaysInFront) {
  EXPECT_EQ(Line("cd\r", 30, 0, 0, "ab"), "abcd");
  EXPECT_EQ(serial.sent, "cd");
}

// With a shortest length of 3, both Enters after "ab" are dropped, and the one after "c" ends the
// line.
TEST_F(LineInputTest, EnterBelowTheShortestLengthIsIgnored) {
  EXPECT_EQ(Line("ab\r\rc\r", 30, 0, 3), "abc");
}

TEST_F(LineInputTest, NoEchoWhenEchoIsOff) {
  t.settings.EchoOn = 0;
  EXPECT_EQ(Line("ab\bc\t\r", 12, 2), "ac        ");
  EXPECT_EQ(serial.sent, "");
  EXPECT_EQ(console.written, "");
}

// The "z" finds 70 of 70 places taken. The five letters of "hello" are wiped, the blank before
// them stays in the returned text, and the "z" joins the carried word without being echoed on this
// line.
TEST_F(LineInputTest, WordWrapMovesTheLastWordToTheNextLine) {
  const std::string full = std::string(64, 'a') + " hello";  // blank at 65, word at 66-70
  ASSERT_EQ(full.size(), 70u);
  EXPECT_EQ(Line(full + "z", 70, 2), full.substr(0, 65));
  EXPECT_EQ(serial.sent, full + Repeat(kErase, 5));
  EXPECT_EQ(t.settings.CarryOver, "helloz");
  // The local screen shows what the caller sees: the word wiped, the cursor after the blank.
  EXPECT_EQ(console.screen.RowText(1), std::string(64, 'a'));
  EXPECT_EQ(console.screen.col(), 66);

  t.PutText("", OutputMode::kNewLineFirst);  // the editor's next prompt
  // The carried word is placed and echoed as if it had been typed, then CarryOver is emptied so
  // that it cannot appear a second time.
  EXPECT_EQ(Line(" there\r", 70, 2), "helloz there");
  EXPECT_EQ(serial.sent, "helloz there");
  EXPECT_EQ(console.screen.RowText(2), "helloz there");
  EXPECT_EQ(t.settings.CarryOver, "");
}

// Three tenths of 70 is 21. A word of 22 letters starts at place 49, and 70 - 49 = 21 still wraps.
// One of 23 letters starts at 48, and 22 is too far.
TEST_F(LineInputTest, WordWrapDistanceIsThreeTenthsOfTheLine) {
  struct Case {
    int wordLength;
    bool wraps;
  };
  // maxLen 70: the word may reach 21 places past its start (22 letters) and still wrap.
  for (const Case c : {Case{22, true}, Case{23, false}}) {
    SCOPED_TRACE(::testing::Message() << "last word of " << c.wordLength);
    // The first case leaves its wrapped word behind, which would otherwise be placed in front of
    // the second line.
    t.ClearCarryOver();
    const std::string word(static_cast<size_t>(c.wordLength), 'w');
    const std::string full = std::string(static_cast<size_t>(69 - c.wordLength), 'a') + " " + word;
    ASSERT_EQ(full.size(), 70u);
    if (c.wraps) {
      EXPECT_EQ(Line(full + "x", 70, 2), full.substr(0, full.size() - word.size()));
      EXPECT_EQ(t.settings.CarryOver, word + "x");
      EXPECT_EQ(serial.sent, full + Repeat(kErase, c.wordLength));
    } else {
      // Further letters are ignored; backspace and Enter still work.
      EXPECT_EQ(Line(full + "xy\bz\r", 70, 2), full.substr(0, 69) + "z");
      EXPECT_EQ(serial.sent, full + kErase + "z");
      EXPECT_EQ(t.settings.CarryOver, "");
    }
  }
}

// With a blank in the last place there is no word to move, so nothing is wiped and only the new
// key is carried, even when it is a blank.
TEST_F(LineInputTest, FullLineEndingInABlankBreaksOnTheNextKey) {
  const std::string full = std::string(69, 'a') + " ";
  for (const std::string key : {"q", " "}) {
    SCOPED_TRACE("key '" + key + "'");
    EXPECT_EQ(Line(full + key, 70, 2), full);
    EXPECT_EQ(serial.sent, full);  // the key is not echoed yet
    EXPECT_EQ(t.settings.CarryOver, key);
    // This call also uses up the carried key, so the next round of the loop starts with an empty
    // CarryOver.
    EXPECT_EQ(Line("\r", 70, 2), key);
    EXPECT_EQ(serial.sent, key);
  }
}

// The word fills the whole line and starts too far back to wrap, so the blank and the "b" are both
// dropped and the line waits for Enter.
TEST_F(LineInputTest, FullLineEndingInAWordIgnoresABlank) {
  const std::string full(70, 'a');
  EXPECT_EQ(Line(full + " b\r", 70, 2), full);
  EXPECT_EQ(serial.sent, full);
  EXPECT_EQ(t.settings.CarryOver, "");
}

TEST_F(LineInputTest, BackspaceFindsTheWordStartAgain) {
  // After the backspace the word "fghi" is found again, so "j" wraps it; with the word
  // start left at 0 the line would break before "j" instead.
  EXPECT_EQ(Line("abcde fghi\bij", 10, 2), "abcde ");
  EXPECT_EQ(t.settings.CarryOver, "fghij");
  // The first erase answers the typed backspace, the last four wipe "fghi". The "j" is never
  // echoed here, it only shows up in CarryOver.
  EXPECT_EQ(serial.sent, "abcde fghi" + kErase + "i" + Repeat(kErase, 4));
}

// Only typed keys mark where a word starts. With no start known, nothing is wiped and "z" is
// carried alone.
TEST_F(LineInputTest, CarriedTextIsPlacedButStartsNoWord) {
  t.settings.CarryOver = "abcdefgh";
  // At most maxLen characters are placed; a letter on the full line breaks it (no wrap).
  EXPECT_EQ(Line("z", 5, 2), "abcde");
  EXPECT_EQ(serial.sent, "abcde");
  EXPECT_EQ(t.settings.CarryOver, "z");
}

TEST_F(LineInputTest, PlainAndRawCallsDropTheCarriedWord) {
  for (int16_t mode : {int16_t{0}, int16_t{1}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    t.settings.CarryOver = "word";
    EXPECT_EQ(Line("x\r", 30, mode), "x");
    EXPECT_EQ(t.settings.CarryOver, "");
  }
}

// Unlike GetKey, InputLine acts on the hot key itself: it closes the port and leaves by the
// exception.
TEST_F(LineInputTest, HotKeyEndsTheProgram) {
  console.Type("ab");
  console.keys.push_back(std::string(1, '\0') + static_cast<char>(134));
  std::string text;
  EXPECT_THROW(t.InputLine(text, KeyCode::kEnter, 30, 0, LineMode::kPrintable), ProgramEnd);
  EXPECT_EQ(serial.closes, 1);
  EXPECT_FALSE(serial.open);
}

// The letters typed before the break are thrown away, so the caller of InputLine gets back exactly
// what it passed in.
TEST_F(LineInputTest, LostCarrierOrTimeUpReturnsTheTextUnchanged) {
  for (int16_t mode : {int16_t{0}, int16_t{2}}) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    serial.carrier = true;
    // The fake clock runs on from one round to the next, so the events are set relative to the
    // present time.
    const double now = clock.SecondsSinceMidnight();
    TypeAt(now + 1.0, "abc");
    DropCarrierAt(now + 2.0);
    std::string text = "keep";
    t.InputLine(text, KeyCode::kEnter, 30, 0, static_cast<LineMode>(mode));
    EXPECT_EQ(text, "keep");
    EXPECT_LT(clock.SecondsSinceMidnight(), now + 2.2);
  }

  serial.carrier = true;
  t.settings.SessionEnd = t.MinutesNow();
  TypeAt(clock.SecondsSinceMidnight() + 1.0, "abc");
  std::string text = "keep";
  t.InputLine(text, KeyCode::kEnter, 30, 0, LineMode::kPrintableWithWrap);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(t.TimeExpired(), 1);
}

// The minute changes at 59.5 and 119.5. The first brings the count to the limit and rings, the
// second goes past it and ends the program.
TEST_F(LineInputTest, IdleLimitOneRingsAtTheFirstMinuteAndEndsAtTheSecond) {
  t.settings.IdleLimit = 1;
  std::string text;
  EXPECT_THROW(t.InputLine(text, KeyCode::kEnter, 30, 0, LineMode::kPrintable), ProgramEnd);
  EXPECT_EQ(serial.sent, "\a\a\a");
  EXPECT_EQ(console.screen.bells(), 3);
  EXPECT_EQ(serial.closes, 1);
  // The end comes at the second minute change: 10:01:59.5.
  EXPECT_GE(clock.SecondsSinceMidnight(), kStart + 119.5);
  EXPECT_LT(clock.SecondsSinceMidnight(), kStart + 119.6);
}

// Without the reset, the bells would ring at 119.5 and the program would end at 179.5, before the
// Enter at 190.
TEST_F(LineInputTest, AKeyResetsTheIdleCount) {
  t.settings.IdleLimit = 2;
  // Minute changes at 59.5 (1), then the key, 119.5 (1), 179.5 (2: bells); Enter at 190.
  TypeAt(kStart + 70.0, "a");
  TypeAt(kStart + 190.0, "\r");
  // No keys are passed here because the clock delivers them while InputLine waits.
  EXPECT_EQ(Line("", 30, 0), "a");
  EXPECT_EQ(serial.sent, "a\a\a\a");
}

// The wait passes three minute changes, at 59.5, 119.5 and 179.5, without a bell.
TEST_F(LineInputTest, NoIdleLimitCountsNothing) {
  t.settings.IdleLimit = 0;
  TypeAt(kStart + 200.0, "a\r");
  EXPECT_EQ(Line("", 30, 0), "a");
  EXPECT_EQ(serial.sent, "a");
  EXPECT_EQ(t.settings.IdleCount, 0);
}

}  // namespace
}  // namespace tac::testing
