/*
 * Checks that one output call reaches both sides: the caller gets bytes, with ANSI sequences if
 * AnsiOn is set, and the local console gets the matching cursor moves, colours and text. The tests
 * read serial.sends where the number of sends matters, serial.sent where only the bytes do, and
 * the fake screen for the local result. The settings AnsiOn, LocalOn, LocalMode and RemoteMuted
 * decide which side gets what.
 */
#include <string>
#include <vector>

#include "tests/unit/tools/terminal_fixture.h"

namespace tac::testing {
namespace {

using OutputTest = TerminalTest;

struct ColourCase {
  int16_t fg, bg;
  std::string sent;
};

// PC colours and ANSI colours number red, blue and their mixes differently, so PC 4 becomes 31 and
// PC 1 on the background becomes 44. In the foreground 8 adds bright and 16 adds blink: 28 is 16 +
// 8 + 4 and gives 1;5;31.
TEST_F(OutputTest, SetColourSendsTheAnsiSequenceAndSetsTheLocalColour) {
  const std::vector<ColourCase> cases = {
      {14, 0, "\x1b[1;33;40m"},   {15, 1, "\x1b[1;37;44m"},   {0, 0, "\x1b[0;30;40m"},
      {7, 4, "\x1b[0;37;41m"},    {9, 2, "\x1b[1;34;42m"},    {20, 3, "\x1b[0;5;31;46m"},
      {28, 7, "\x1b[1;5;31;47m"}, {31, 5, "\x1b[1;5;37;45m"}, {16, 6, "\x1b[0;5;30;43m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fg << " on " << c.bg);
    serial.sends.clear();
    t.SetColour(static_cast<PcColour>(c.fg), static_cast<PcColour>(c.bg));
    // Comparing the whole list also proves that the sequence went out in a single send.
    EXPECT_EQ(serial.sends, std::vector<std::string>{c.sent});
    EXPECT_EQ(console.screen.fg(), c.fg);
    EXPECT_EQ(console.screen.bg(), c.bg);
    EXPECT_EQ(t.settings.RemoteMuted, 0);
  }
}

// Valid are 0 to 31 for the foreground and 0 to 7 for the background. If either is out of range,
// the whole call is dropped, including the half that was valid.
TEST_F(OutputTest, SetColourOutOfRangeChangesNothing) {
  for (int16_t ansi : {int16_t{0}, int16_t{1}}) {
    t.settings.AnsiOn = ansi;
    t.SetColour(PcColour::kBlack, PcColour::kBlack);  // muted without ANSI, not muted with it
    const int16_t muted = t.settings.RemoteMuted;
    // Gives the local screen a known colour, 14 on 1, to compare with later. This call also lifts
    // the muting, so the saved value is put back afterwards.
    t.SetColour(PcColour::kYellow, PcColour::kBlue);
    t.settings.RemoteMuted = muted;
    serial.sends.clear();
    const std::vector<std::pair<int16_t, int16_t>> bad = {{32, 0}, {5, 8}, {-1, 0}, {5, -1}};
    for (auto [fg, bg] : bad) {
      SCOPED_TRACE(::testing::Message() << "ansi " << ansi << ", " << fg << " on " << bg);
      t.SetColour(static_cast<PcColour>(fg), static_cast<PcColour>(bg));
      EXPECT_TRUE(serial.sends.empty());
      EXPECT_EQ(t.settings.RemoteMuted, muted);
      EXPECT_EQ(console.screen.fg(), 14);
      EXPECT_EQ(console.screen.bg(), 1);
    }
  }
}

// A caller without ANSI cannot be sent a colour that hides the text, so the text itself is held
// back, line breaks included, until another colour is set.
TEST_F(OutputTest, BlackOnBlackHidesTextFromANonAnsiCallerUntilTheNextColour) {
  t.settings.AnsiOn = 0;
  console.screen.MoveCursor(5, 1);
  t.SetColour(PcColour::kBlack, PcColour::kBlack);
  t.PutText("secret");
  t.PutText("", OutputMode::kNewLineAfter);
  EXPECT_EQ(serial.sent, "");
  // Locally the text is written, in black.
  EXPECT_EQ(console.screen.RowText(5), "secret");
  EXPECT_EQ(console.screen.At(5, 1).fg, 0);
  EXPECT_EQ(console.screen.At(5, 1).bg, 0);

  t.SetColour(PcColour::kWhite, PcColour::kBlack);
  t.PutText("shown");
  EXPECT_EQ(serial.sent, "shown");
}

// Here the caller's own terminal hides the text, so it must be sent: black text can be meant to
// overwrite what is on the screen.
TEST_F(OutputTest, BlackOnBlackWithAnsiStillSendsTheColourAndTheText) {
  t.SetColour(PcColour::kBlack, PcColour::kBlack);
  t.PutText("wipe");
  EXPECT_EQ(serial.sent, "\x1b[0;30;40mwipe");
}

// Only the sequence for the caller depends on AnsiOn, the local colour changes all the same.
TEST_F(OutputTest, WithoutAnsiSetColourSendsNothing) {
  t.settings.AnsiOn = 0;
  t.SetColour(PcColour::kYellow, PcColour::kBlue);
  EXPECT_EQ(serial.sent, "");
  EXPECT_EQ(console.screen.fg(), 14);
}

struct RemoteCase {
  int16_t ansi, mode, row, col;
  std::string text, sent;
};

// The parts go out in a fixed order: clear, line break or erase first, then the cursor position,
// the text, and a closing line break for mode 4. Without ANSI a clear becomes three line breaks
// and the position is left out. A row or column of 0 also means no position, but row 30 is sent as
// it is, with no upper limit. Modes outside 0 to 4 write plain text.
TEST_F(OutputTest, PutRemoteBuildsTheLayoutInOneSend) {
  const std::vector<RemoteCase> cases = {
      {1, 0, 0, 0, "hi", "hi"},
      {1, 1, 2, 1, "Top", "\x1b[2J\x1b[H\x1b[2;1fTop"},
      {0, 1, 2, 1, "Top", "\r\n\r\n\r\nTop"},
      {1, 1, 0, 0, "", "\x1b[2J\x1b[H"},
      {1, 2, 0, 0, "x", "\r\nx"},
      {1, 3, 0, 0, "", "\b \b"},
      {1, 4, 0, 0, "end", "end\r\n"},
      {1, 4, 3, 7, "z", "\x1b[3;7fz\r\n"},
      {1, 9, 0, 0, "odd", "odd"},
      {1, -1, 0, 0, "odd", "odd"},
      {1, 0, 30, 5, "far", "\x1b[30;5ffar"},
      {1, 0, 0, 5, "a", "a"},
      {1, 0, 5, 0, "a", "a"},
      {0, 2, 5, 5, "a", "\r\na"},
      {1, 0, 1, 1, "\a", "\x1b[1;1f\a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " row " << c.row << " col " << c.col
                                      << " ansi " << c.ansi);
    serial.sends.clear();
    t.settings.AnsiOn = c.ansi;
    t.PutText(c.text, static_cast<OutputMode>(c.mode), Position{c.row, c.col});
    EXPECT_EQ(serial.sends, std::vector<std::string>{c.sent});
  }
}

// The clear has to come before the move, since it would otherwise wipe the new text. Three letters
// from column 1 leave the cursor at column 4.
TEST_F(OutputTest, ClearWithPositionClearsTheLocalScreenAndWritesAtTheRow) {
  console.screen.Write("old text");
  t.PutText("Top", OutputMode::kClearScreenFirst, Position{2, 1});
  EXPECT_EQ(console.screen.RowText(1), "");
  EXPECT_EQ(console.screen.RowText(2), "Top");
  EXPECT_EQ(console.screen.row(), 2);
  EXPECT_EQ(console.screen.col(), 4);
}

// The local side is stricter than the remote one: a position beyond ScreenRows or ScreenCols is
// ignored and the text goes where the cursor stands. With a screen of 0 by 0, even row 1, column 1
// is outside.
TEST_F(OutputTest, LocalPositionOnlyWithinTheScreenAndWithAnsi) {
  struct Case {
    int16_t ansi, rows, cols, row, col;
    bool moved;
  };
  const std::vector<Case> cases = {
      {1, 25, 80, 10, 20, true},  {1, 25, 80, 25, 79, true}, {1, 25, 80, 30, 5, false},
      {1, 25, 80, 5, 81, false},  {1, 25, 80, 0, 5, false},  {1, 25, 80, 5, 0, false},
      {0, 25, 80, 10, 20, false}, {1, 0, 0, 1, 1, false},  // the viewer's screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " col " << c.col << " ansi " << c.ansi
                                      << " screen " << c.rows << "x" << c.cols);
    console.screen.Clear();
    // A known cursor place away from every tested target, so that an "X" at 3,3 proves that no
    // move took place.
    console.screen.MoveCursor(3, 3);
    t.settings.AnsiOn = c.ansi;
    t.settings.ScreenRows = c.rows;
    t.settings.ScreenCols = c.cols;
    t.PutLocal("X", OutputMode::kPlain, Position{c.row, c.col});
    if (c.moved) {
      EXPECT_EQ(console.screen.At(c.row, c.col).glyph, 'X');
    } else {
      EXPECT_EQ(console.screen.At(3, 3).glyph, 'X');
    }
  }
}

// The erase takes the "c" away and "d" fills its place, which gives "abd!" on row 2 for both
// sides.
TEST_F(OutputTest, LocalModesMatchWhatTheCallerSees) {
  t.PutText("first", OutputMode::kPlain, Position{1, 1});
  t.PutText("abc", OutputMode::kNewLineFirst);
  t.PutText("", OutputMode::kEraseCharFirst);
  t.PutText("d");
  t.PutText("!", OutputMode::kNewLineAfter);
  t.PutText("next");
  EXPECT_EQ(console.screen.RowText(1), "first");
  EXPECT_EQ(console.screen.RowText(2), "abd!");
  EXPECT_EQ(console.screen.RowText(3), "next");
  EXPECT_EQ(serial.sent, "\x1b[1;1ffirst\r\nabc\b \bd!\r\nnext");
}

TEST_F(OutputTest, EraseLeavesABlankInTheCurrentColour) {
  t.PutText("ab", OutputMode::kPlain, Position{1, 1});
  t.SetColour(PcColour::kYellow, PcColour::kBlue);
  t.PutText("", OutputMode::kEraseCharFirst);
  // RowBytes is used because RowText leaves out blanks at the end of a row, and the erased place
  // would not show.
  EXPECT_EQ(console.screen.RowBytes(1).substr(0, 2), "a ");
  EXPECT_EQ(console.screen.At(1, 2).bg, 1);
  EXPECT_EQ(console.screen.col(), 2);
}

TEST_F(OutputTest, BellRingsOnBothSides) {
  t.PutText("\a");
  EXPECT_EQ(serial.sent, "\a");
  EXPECT_EQ(console.screen.bells(), 1);
}

// Switching the local side off also stops colour changes there, so the screen keeps its 7, while
// the caller still gets everything.
TEST_F(OutputTest, LocalOffWritesNothingLocally) {
  t.settings.LocalOn = 0;
  t.SetColour(PcColour::kYellow, PcColour::kBlue);
  t.PutText("remote only", OutputMode::kClearScreenFirst, Position{2, 2});
  EXPECT_EQ(console.written, "");
  EXPECT_EQ(console.screen.fg(), 7);
  EXPECT_EQ(serial.sent, "\x1b[1;33;44m\x1b[2J\x1b[H\x1b[2;2fremote only");
}

// The session has its own port, because the fixture has already opened the other one as remote.
// LocalMode must be set before OpenModem, which looks at it. AnsiOn is still 1 from the copied
// settings, so it is the local mode that keeps the line silent.
TEST_F(OutputTest, LocalSessionShowsOnlyTheLocalScreen) {
  FakeSerialPort localSerial;
  Terminal local{localSerial, console, clock};
  local.settings = t.settings;
  local.settings.LocalMode = 1;
  local.OpenModem(0, 1);
  local.SetColour(PcColour::kYellow, PcColour::kBlack);
  local.PutText("Hello", OutputMode::kClearScreenFirst, Position{1, 1});
  EXPECT_EQ(localSerial.sent, "");
  EXPECT_EQ(console.screen.RowText(1), "Hello");
}

}  // namespace
}  // namespace tac::testing
