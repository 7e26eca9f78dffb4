#pragma once
// The local screen as the truth: 25 rows of 80 cells, each one CP437 byte and a colour,
// the cursor, the current colour and the bell. It does no I/O; the real console draws
// it on a terminal and the tests read it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tac {

struct Cell {
  uint8_t glyph = ' ';
  uint8_t fg = 7;  // 0-15, plus 16 when blinking
  uint8_t bg = 0;  // 0-7, 8 for the error report's grey
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  ScreenModel();

  void Clear();
  void SetColour(int fg, int bg);
  void MoveCursor(int row, int col);  // clamped to the screen
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  // Writes bytes at the cursor: wraps past column 80, scrolls at the bottom; 7 rings the
  // bell, 13 returns to column 1, 10 moves down, 8 moves left; any other byte is a glyph.
  void Write(std::string_view bytes);
  void NewLine();
  void CursorLeft();

  int row() const { return row_; }
  int col() const { return col_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }
  bool cursorVisible() const { return cursorVisible_; }
  int bells() const { return bells_; }
  int scrolls() const { return scrolls_; }
  const Cell& At(int row, int col) const { return cells_[row - 1][col - 1]; }
  // The glyph bytes of one row (80 of them), and the same with trailing blanks removed.
  std::string RowBytes(int row) const;
  std::string RowText(int row) const;

 private:
  void PutGlyph(uint8_t glyph);
  void LineFeed();

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int row_ = 1;
  int col_ = 1;
  int fg_ = 7;
  int bg_ = 0;
  bool cursorVisible_ = true;
  int bells_ = 0;
  int scrolls_ = 0;
};

}  // namespace tac
