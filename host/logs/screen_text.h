#pragma once
// The text of the door's local screen, read back from what its console sends to its
// terminal: cursor moves, clears, line ends and letters (UTF-8 when the programs run in
// a UTF-8 locale, else CP437 bytes); colours and other settings are passed over.
// Each screen, when it is cleared or left and at the end, becomes plain lines of UTF-8
// text for the node's call log.
#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace tac::host {

class ScreenText {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // `shown` gets each finished screen's rows, trailing blank rows left out, each line
  // without trailing blanks and ended with '\n'.
  // `utf8`: the programs draw their CP437 as UTF-8 (a byte that begins no UTF-8 character
  // still reads as CP437); else every byte is a CP437 character.
  ScreenText(std::function<void(std::string_view)> shown, bool utf8);

  void Feed(std::string_view bytes);
  // Hands over the screen as it stands (nothing when it is blank) and starts a blank one.
  void Finish();
  // The last row of the screen that holds text, "" when none does (or the last finished
  // screen's, when the screen is blank).
  std::string LastLine() const;

 private:
  void Byte(unsigned char byte);
  void Sequence(char final, std::string_view params);
  void Put(std::string glyph);
  void LineDown();
  std::string Row(int row) const;
  std::string Screen() const;

  std::function<void(std::string_view)> shown_;
  bool utf8Screen_;
  std::array<std::array<std::string, kCols>, kRows> cells_{};
  int row_ = 0;  // from 0
  int col_ = 0;
  bool pendingWrap_ = false;
  enum class State { kText, kEscape, kCsi, kString } state_ = State::kText;
  std::string params_;
  std::string utf8_;       // a UTF-8 character begun
  size_t utf8Length_ = 0;  // the bytes it will have
  std::string lastFinished_;
};

}  // namespace tac::host
