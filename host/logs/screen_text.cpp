/*
 * Turns a terminal byte stream into plain text by drawing it on a grid of cells. Byte runs a small
 * state machine whose state outlives each Feed, so a sequence or character may be split between
 * calls. Glyphs go through Put, and cursor moves and clears through Sequence. Finish passes a
 * screen that is not blank to the callback and wipes the grid.
 */
#include "host/logs/screen_text.h"

#include <algorithm>
#include <cstdlib>

#include "console/cp437.h"

namespace tac::host {
namespace {

constexpr unsigned char kEsc = 0x1b;

// The bytes a UTF-8 character that begins with `lead` has; 0 when `lead` begins none.
size_t Utf8Length(unsigned char lead) {
  // C0 and C1 could only begin overlong forms, and leads above F4 lie past the end of Unicode.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The numbers of a control sequence ("12;5"); a missing one is 0.
int Param(std::string_view params, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = params.find(';', start);
    if (start == std::string_view::npos) return 0;
    ++start;
  }
  // For "12;5", index 0 gives 12 and index 1 starts after the semicolon and gives 5; without a
  // further semicolon the piece runs to the end.
  return std::atoi(std::string(params.substr(start, params.find(';', start) - start)).c_str());
}

}  // namespace

ScreenText::ScreenText(std::function<void(std::string_view)> shown, bool utf8)
    : shown_(std::move(shown)), utf8Screen_(utf8) {
  for (auto& row : cells_) row.fill(" ");
}

void ScreenText::Feed(std::string_view bytes) {
  for (char c : bytes) Byte(static_cast<unsigned char>(c));
}

void ScreenText::Byte(unsigned char byte) {
  switch (state_) {
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        params_.clear();
      } else if (byte == ']' || byte == 'P') {
        state_ = State::kString;  // a title or device string, up to BEL or ST
      } else {
        if (byte == 'D') LineDown();
        state_ = State::kText;
      }
      return;
    case State::kCsi:
      if (byte >= 0x40 && byte <= 0x7E) {
        Sequence(static_cast<char>(byte), params_);
        state_ = State::kText;
      } else if (params_.size() < 32) {
        params_.push_back(static_cast<char>(byte));
      }
      return;
    case State::kString:
      if (byte == 7 || byte == '\\') state_ = State::kText;
      return;
    case State::kText:
      break;
  }
  if (utf8Length_ != 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8_.push_back(static_cast<char>(byte));
      if (utf8_.size() == utf8Length_) {
        utf8Length_ = 0;
        Put(std::move(utf8_));
        utf8_.clear();
      }
      return;
    }
    // Not UTF-8 after all: the bytes were CP437 letters.
    std::string begun = std::move(utf8_);
    utf8_.clear();
    utf8Length_ = 0;
    // The current byte is not used up here but handled below: C4 then 41 on a UTF-8 screen draws
    // the CP437 glyph of C4, then "A".
    for (char c : begun) Put(DrawGlyph(static_cast<uint8_t>(c), true));
  }
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == '\r') {
    col_ = 0;
    pendingWrap_ = false;
  } else if (byte == '\n') {
    LineDown();
  } else if (byte == '\b') {
    if (col_ > 0) --col_;
    pendingWrap_ = false;
  } else if (byte < 32 || byte == 127) {
    // The bell and other controls show nothing.
  } else if (byte < 128) {
    Put(std::string(1, static_cast<char>(byte)));
  } else if (size_t length = utf8Screen_ ? Utf8Length(byte) : 0) {
    utf8_.assign(1, static_cast<char>(byte));
    utf8Length_ = length;
  } else {
    Put(DrawGlyph(byte, true));
  }
}

void ScreenText::Sequence(char final, std::string_view params) {
  if (final == 'H' || final == 'f') {
    // Positions count from 1 and a missing one reads as 0, so the clamp makes a bare "H" the top
    // left corner and keeps the cells' indexes in range.
    row_ = std::clamp(Param(params, 0), 1, kRows) - 1;
    col_ = std::clamp(Param(params, 1), 1, kCols) - 1;
    pendingWrap_ = false;
  } else if (final == 'J' && Param(params, 0) == 2) {
    // The screen is handed over before it is wiped; the cursor stays where it was.
    Finish();
  } else if ((final == 'h' || final == 'l') && params == "?1049") {
    Finish();  // into or out of the alternate screen: another screen begins
    row_ = 0;
    col_ = 0;
  } else if (final == 'r') {
    row_ = 0;  // setting the scroll region homes the cursor
    col_ = 0;
    pendingWrap_ = false;
  }
}

void ScreenText::Put(std::string glyph) {
  // A glyph in the last column leaves the cursor there and the wrap waits for the next glyph, so a
  // full row followed by CR LF moves down one line, not two.
  if (pendingWrap_) {
    col_ = 0;
    LineDown();
  }
  cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_)] = std::move(glyph);
  if (col_ == kCols - 1) {
    pendingWrap_ = true;
  } else {
    ++col_;
  }
}

void ScreenText::LineDown() {
  pendingWrap_ = false;
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  // On the bottom row the text scrolls: the old top row moves to the end and is blanked for reuse,
  // and row_ stays.
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  cells_.back().fill(" ");
}

std::string ScreenText::Row(int row) const {
  std::string text;
  for (const std::string& cell : cells_[static_cast<size_t>(row)]) text += cell;
  // In a blank row nothing is found, and npos + 1 wraps to 0, which erases the whole text.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenText::Screen() const {
  int last = kRows - 1;
  while (last >= 0 && Row(last).empty()) --last;
  std::string text;
  for (int row = 0; row <= last; ++row) text += Row(row) + "\n";
  return text;
}

void ScreenText::Finish() {
  std::string text = Screen();
  // Blank screens are not passed on, so two clears in a row show one screen, and lastFinished_
  // keeps the last one with text.
  if (!text.empty()) {
    shown_(text);
    lastFinished_ = std::move(text);
  }
  for (auto& row : cells_) row.fill(" ");
  pendingWrap_ = false;
}

std::string ScreenText::LastLine() const {
  std::string text = Screen();
  if (text.empty()) text = lastFinished_;
  if (text.empty()) return {};
  // Screen ends its text with a newline after a row that is not empty; without it the search finds
  // the newline before that row, or none for a single row.
  text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

}  // namespace tac::host
