#pragma once
// A terminal as a person would watch it: libvterm at 25 rows x 80 columns, UTF-8 on,
// fed with the bytes a program writes. Keeps every byte it was fed, for tests that check
// exact sequences. Safe to read from one thread while another feeds it.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace tac::e2e {

struct CellInfo {
  std::string text;  // the character as UTF-8; " " for an empty cell
  int fg = -1;       // ANSI colour index 0-15 as set by SGR, -1 for the default colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// The PC colour a cell shows, however it was set (bold or 90-97 for bright, blink
// attribute): fg 0-31, bg 0-7 (8 for the grey of 100). Default colours read as 7 on 0.
int PcForeground(const CellInfo& cell);
int PcBackground(const CellInfo& cell);

class VtScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  VtScreen();
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(std::string_view bytes);
  // Where the terminal's own answers (to a cursor position query, say) go.
  void SetReplySink(std::function<void(std::string_view)> sink);

  // Row 1-25 as UTF-8 without trailing blanks; empty outside the screen.
  std::string RowText(int row) const;
  // All rows, each without trailing blanks, joined with '\n' (for failure messages).
  std::string Text() const;
  // First row (1-based) holding text, 0 when none does.
  int FindRow(std::string_view text) const;
  bool Contains(std::string_view text) const { return FindRow(text) != 0; }

  CellInfo Cell(int row, int col) const;  // both 1-based
  int CursorRow() const;                  // 1-based
  int CursorCol() const;
  bool CursorVisible() const;
  int BellCount() const;

  std::string Raw() const;  // every byte fed so far
  size_t RawSize() const;

 private:
  static int OnBell(void* user);
  static int OnTermProp(int prop, void* value, void* user);
  std::string RowTextLocked(int row) const;

  mutable std::mutex mutex_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string raw_;
  int bells_ = 0;
  bool cursor_visible_ = true;
  std::function<void(std::string_view)> reply_sink_;
};

}  // namespace tac::e2e
