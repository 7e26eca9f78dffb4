#include "console/screen_painter.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <string>

#include "console/cp437.h"

namespace tac::testing {
namespace {

using Target = ScreenPainter::Target;

TEST(ScreenPainterTest, OperationsSendTheirSequences) {
  ScreenPainter painter(Target::kTerminal, true);
  EXPECT_EQ(painter.Begin(), "\033[1;25r\033[0;37;40m\033[2J\033[H\033[?25h");
  struct Case {
    int fg, bg;
    const char* bytes;
  };
  for (Case c :
       {Case{14, 0, "\033[0;93;40m"}, Case{14, 0, ""}, Case{15, 1, "\033[0;97;44m"},
        Case{20, 2, "\033[0;5;31;42m"}, Case{28, 6, "\033[0;5;91;43m"},
        Case{7, 8, "\033[0;37;100m"}, Case{0, 0, "\033[0;30;40m"}, Case{3, 5, "\033[0;36;45m"}}) {
    SCOPED_TRACE(std::to_string(c.fg) + " on " + std::to_string(c.bg));
    EXPECT_EQ(painter.SetColour(c.fg, c.bg), c.bytes);
  }
  EXPECT_EQ(painter.ClearScreen(), "\033[2J\033[H");
  EXPECT_EQ(painter.MoveCursor(5, 10), "\033[5;10H");
  EXPECT_EQ(painter.MoveCursor(40, 99), "\033[25;80H");
  EXPECT_EQ(painter.ShowCursor(false), "\033[?25l");
  EXPECT_EQ(painter.ShowCursor(true), "\033[?25h");
  EXPECT_EQ(painter.MoveCursor(3, 1), "\033[3;1H");
  EXPECT_EQ(painter.CursorLeft(), "");  // not past column 1
  EXPECT_EQ(painter.Write("ab\a\bc\r\n"), "ab\a\bc\r\033D");
  EXPECT_EQ(painter.Screen().RowText(3), "ac");
  EXPECT_EQ(painter.Screen().bells(), 1);
  EXPECT_EQ(painter.NewLine(), "\r\n");
  EXPECT_EQ(painter.End(), "\033[0m\033[?25h\033[r\033[5;1H");
}

TEST(ScreenPainterTest, WrapAtColumn80MovesOnAtOnce) {
  ScreenPainter painter(Target::kTerminal, true);
  painter.Begin();
  painter.MoveCursor(3, 79);
  EXPECT_EQ(painter.Write("xyz"), "xy\r\nz");
  EXPECT_EQ(painter.Screen().row(), 4);
  EXPECT_EQ(painter.Screen().col(), 2);
  painter.MoveCursor(25, 80);
  EXPECT_EQ(painter.Write("\xC4"), "\u2500\r\n");
  EXPECT_EQ(painter.Screen().scrolls(), 1);
  EXPECT_EQ(painter.End(), "\033[0m\033[?25h\033[r\033[25;1H");
}

TEST(ScreenPainterTest, GlyphsFollowTheLocale) {
  ScreenPainter utf8(Target::kTerminal, true);
  EXPECT_EQ(utf8.Write("\xC9\xCD\xBB\x03\x1B"), "\u2554\u2550\u2557\u2665\u2190");
  ScreenPainter ascii(Target::kTerminal, false);
  EXPECT_EQ(ascii.Write("\xC9\xCD\xBB\x03\x1B"), "+-+??");
  EXPECT_EQ(ascii.Screen().RowBytes(1).substr(0, 3), "\xC9\xCD\xBB");  // the model keeps CP437
}

TEST(ScreenPainterTest, PlainTextTargetGetsTheTextAlone) {
  ScreenPainter painter(Target::kPlainText, false);
  EXPECT_EQ(painter.Begin(), "");
  std::string out = painter.SetColour(14, 1);
  out += painter.ClearScreen();
  out += painter.MoveCursor(5, 5);
  out += painter.ShowCursor(false);
  out += painter.Write("Hello\a");
  out += painter.NewLine();
  out += painter.Write("ab");
  out += painter.CursorLeft();
  out += painter.Write(" \r\n");
  out += painter.Write(std::string(81, '-'));
  EXPECT_EQ(out, "Hello\nab\b \n" + std::string(80, '-') + "\n-");
  EXPECT_EQ(painter.Screen().RowText(5), "    Hello");  // the model is still positioned
  EXPECT_EQ(painter.End(), "\n");
}

// A terminal emulator of 30 x 100 (bigger than the PC screen) fed the painter's bytes.
class EmulatedTerminal {
 public:
  EmulatedTerminal() : vt_(vterm_new(kRows, kCols), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void Feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return pos;
  }
  static constexpr int kRows = 30;
  static constexpr int kCols = 100;

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_;
};

int AnsiIndex(int pc) {
  static constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOf[pc & 7] + (pc & 8);
}

// Long lines, wraps at column 80, scrolling at row 25, moves, colours and clears: the
// terminal shows exactly the model's 25 x 80 cells, cursor included.
void ExpectPicture(EmulatedTerminal& term, const ScreenModel& model);

TEST(ScreenPainterTest, TerminalPictureMatchesTheModel) {
  ScreenPainter painter(Target::kTerminal, true);
  EmulatedTerminal term;
  auto run = [&](const std::string& bytes) { term.Feed(bytes); };
  run(painter.Begin());
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>(i % 7 == 0 ? 0xB1 : 'a' + i % 26));
  for (int round = 0; round < 12; ++round) {
    run(painter.SetColour(round + 4, round % 8));
    run(painter.Write(text.substr(0, 37 + 17 * round)));
    run(painter.NewLine());
    if (round == 5) run(painter.ClearScreen());
    if (round % 3 == 1) run(painter.MoveCursor(24, 70));
    run(painter.Write("\r\n\n\x01\x02\x7f\bX"));
  }
  run(painter.SetColour(15, 8));
  run(painter.MoveCursor(25, 75));
  run(painter.Write("tail of the screen"));

  const ScreenModel& model = painter.Screen();
  ASSERT_GT(model.scrolls(), 0);
  // The picture as drawn, then drawn again whole on a terminal that showed something else
  // (as after a change of size).
  EmulatedTerminal other;
  other.Feed("\033[0;5;33;41mleft over\033[12;40Hmore\033[?25l");
  other.Feed(painter.Repaint());
  for (EmulatedTerminal* shown : {&term, &other}) {
    SCOPED_TRACE(shown == &term ? "drawn" : "repainted");
    ExpectPicture(*shown, model);
  }
}

void ExpectPicture(EmulatedTerminal& term, const ScreenModel& model) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kCols; ++col) {
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
      const Cell& want = model.At(row, col);
      VTermScreenCell got = term.Cell(row, col);
      uint32_t shown = got.chars[0] == 0 ? ' ' : got.chars[0];
      ASSERT_EQ(shown, Cp437ToUnicode(want.glyph));
      if (want.glyph == ' ') continue;  // a blank's colour is its background only
      ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.fg));
      ASSERT_EQ(got.fg.indexed.idx, AnsiIndex(want.fg & 15));
      ASSERT_EQ(got.attrs.blink != 0, (want.fg & 16) != 0);
      ASSERT_EQ(got.bg.indexed.idx, want.bg == 8 ? 8 : AnsiIndex(want.bg));
    }
  }
  // Nothing spilled below the PC screen's 25 rows or past its 80 columns.
  for (int row = 1; row <= EmulatedTerminal::kRows; ++row) {
    for (int col = 1; col <= EmulatedTerminal::kCols; ++col) {
      if (row <= 25 && col <= 80) continue;
      ASSERT_EQ(term.Cell(row, col).chars[0], 0u) << row << "," << col;
    }
  }
  EXPECT_EQ(term.Cursor().row + 1, model.row());
  EXPECT_EQ(term.Cursor().col + 1, model.col());
}

}  // namespace
}  // namespace tac::testing
