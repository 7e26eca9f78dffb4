/*
 * Feeds escape sequences and text to a VtScreen and checks what results: cells, colours, cursor,
 * bells, scrolling and replies. Each test builds its own screen, and so does each colour case, so
 * no state carries over. Rows and columns count from 1.
 */
#include "tests/e2e/harness/vt_screen.h"

#include <gtest/gtest.h>

namespace tac::e2e {
namespace {

struct ColourCase {
  const char* sequence;
  int pc_fg;
  int pc_bg;
};

// The remote side's bold forms and the console's aixterm forms read as the same PC colours.
TEST(VtScreenTest, ReadsColoursAsPcColourNumbers) {
  // A PC number swaps red and blue against the escape codes, then adds 8 for bold or a 9x code and
  // 16 for blink: 1;5;32;46 gives green 2 + 8 + 16 = 26 on cyan, which is code 6 but PC 3.
  const ColourCase cases[] = {
      {"\033[0;1;33;40m", 14, 0}, {"\033[0;30;40m", 0, 0},    {"\033[0;1;37;44m", 15, 1},
      {"\033[0;5;31;47m", 20, 7}, {"\033[1;5;32;46m", 26, 3}, {"\033[0;93;100m", 14, 8},
      {"\033[0;5;94;41m", 25, 4}, {"\033[0m", 7, 0},
  };
  for (const auto& c : cases) {
    VtScreen screen;
    screen.Feed(std::string(c.sequence) + "X");
    CellInfo cell = screen.Cell(1, 1);
    EXPECT_EQ(cell.text, "X") << c.sequence + 1;
    EXPECT_EQ(PcForeground(cell), c.pc_fg) << c.sequence + 1;
    EXPECT_EQ(PcBackground(cell), c.pc_bg) << c.sequence + 1;
  }
}

TEST(VtScreenTest, PositionsTextAndKeepsRawBytes) {
  VtScreen screen;
  // Seven bytes reach just past the 3 of the cursor move, so ;5f arrives with the second Feed.
  const std::string bytes = "\033[2J\033[3;5f\033[0;1;33;44mHi \xe2\x96\x88\033[0m\r\n\a\a";
  screen.Feed(bytes.substr(0, 7));  // split inside a sequence: still one sequence
  screen.Feed(bytes.substr(7));
  EXPECT_EQ(screen.Raw(), bytes);
  EXPECT_EQ(screen.RowText(3), "    Hi \xe2\x96\x88");
  EXPECT_EQ(screen.FindRow("Hi"), 3);
  EXPECT_EQ(screen.FindRow("absent"), 0);
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.Cell(3, 8).text, "\xe2\x96\x88");
  CellInfo h = screen.Cell(3, 5);
  EXPECT_EQ(h.fg, 3);
  EXPECT_EQ(h.bg, 4);
  EXPECT_TRUE(h.bold);
  EXPECT_EQ(screen.Cell(3, 4).bg, -1);  // before the colour was set
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_EQ(screen.BellCount(), 2);
}

TEST(VtScreenTest, WrapsScrollsAndHidesTheCursor) {
  VtScreen screen;
  screen.Feed(std::string(80, 'a') + "b");  // column 81 wraps to the next row
  EXPECT_EQ(screen.RowText(2), "b");
  for (int i = 0; i < 30; ++i) screen.Feed("\r\nline " + std::to_string(i));
  EXPECT_EQ(screen.RowText(25), "line 29");
  EXPECT_EQ(screen.RowText(1), "line 5");
  EXPECT_TRUE(screen.CursorVisible());
  screen.Feed("\033[?25l");
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(screen.RowText(0), "");
  EXPECT_EQ(screen.RowText(26), "");
}

TEST(VtScreenTest, AnswersACursorPositionQuery) {
  VtScreen screen;
  std::string reply;
  screen.SetReplySink([&](std::string_view bytes) { reply.append(bytes); });
  screen.Feed("\033[5;7H\033[6n");
  EXPECT_EQ(reply, "\033[5;7R");
}

}  // namespace
}  // namespace tac::e2e
