#include "console/screen_model.h"

#include <algorithm>

namespace tac {

ScreenModel::ScreenModel() {
  Clear();
}

void ScreenModel::Clear() {
  for (auto& line : cells_)
    line.fill(Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  row_ = 1;
  col_ = 1;
}

void ScreenModel::SetColour(int fg, int bg) {
  fg_ = std::clamp(fg, 0, 31);
  bg_ = std::clamp(bg, 0, 8);
}

void ScreenModel::MoveCursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void ScreenModel::Write(std::string_view bytes) {
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    switch (b) {
      case 7:
        ++bells_;
        break;
      case 8:
        CursorLeft();
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        col_ = 1;
        break;
      default:
        PutGlyph(b);
    }
  }
}

void ScreenModel::NewLine() {
  col_ = 1;
  LineFeed();
}

void ScreenModel::CursorLeft() {
  if (col_ > 1) --col_;
}

std::string ScreenModel::RowBytes(int row) const {
  std::string out;
  for (const Cell& cell : cells_[row - 1]) out.push_back(static_cast<char>(cell.glyph));
  return out;
}

std::string ScreenModel::RowText(int row) const {
  std::string out = RowBytes(row);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void ScreenModel::PutGlyph(uint8_t glyph) {
  cells_[row_ - 1][col_ - 1] = Cell{glyph, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  if (++col_ > kCols) NewLine();
}

void ScreenModel::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  cells_.back().fill(Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)});
  ++scrolls_;
}

}  // namespace tac
