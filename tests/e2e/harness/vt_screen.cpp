#include "tests/e2e/harness/vt_screen.h"

#include <vterm.h>

#include <stdexcept>

namespace tac::e2e {
namespace {

// ANSI colour order (black red green yellow blue magenta cyan white) to the PC's
// (black blue green cyan red magenta brown white).
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int IndexOf(const VTermColor& colour, bool is_fg) {
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -1;  // a direct RGB colour: none of our programs sends one
}

void OnOutput(const char* bytes, size_t len, void* user) {
  auto* sink = static_cast<std::function<void(std::string_view)>*>(user);
  if (*sink) (*sink)(std::string_view(bytes, len));
}

}  // namespace

int PcForeground(const CellInfo& cell) {
  int fg = cell.fg < 0 ? 7 : cell.fg;
  int pc = kPcOfAnsi[fg & 7];
  if (fg >= 8 || cell.bold) pc += 8;
  if (cell.blink) pc += 16;
  return pc;
}

int PcBackground(const CellInfo& cell) {
  if (cell.bg < 0) return 0;
  if (cell.bg == 8) return 8;
  return kPcOfAnsi[cell.bg & 7];
}

VtScreen::VtScreen() {
  vt_ = vterm_new(kRows, kCols);
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.bell = &VtScreen::OnBell;
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return VtScreen::OnTermProp(static_cast<int>(prop), value, user);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Like today's terminals: a program can draw on an alternate screen and leave it.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, &OnOutput, &reply_sink_);
}

VtScreen::~VtScreen() {
  vterm_free(vt_);
}

int VtScreen::OnBell(void* user) {
  static_cast<VtScreen*>(user)->bells_++;
  return 1;
}

int VtScreen::OnTermProp(int prop, void* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<VtScreen*>(user)->cursor_visible_ = static_cast<VTermValue*>(value)->boolean != 0;
  return 1;
}

void VtScreen::SetReplySink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(mutex_);
  reply_sink_ = std::move(sink);
}

void VtScreen::Feed(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  raw_.append(bytes);
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

std::string VtScreen::RowTextLocked(int row) const {
  std::string out;
  if (row < 1 || row > kRows) return out;
  size_t keep = 0;
  for (int col = 0; col < kCols; ++col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
    if (cell.width == 0) continue;  // the right half of a wide character
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      AppendUtf8(out, cell.chars[i]);
    keep = out.size();
  }
  out.resize(keep);
  return out;
}

std::string VtScreen::RowText(int row) const {
  std::lock_guard lock(mutex_);
  return RowTextLocked(row);
}

std::string VtScreen::Text() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    out += RowTextLocked(row);
    out += '\n';
  }
  return out;
}

int VtScreen::FindRow(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (int row = 1; row <= kRows; ++row)
    if (RowTextLocked(row).find(text) != std::string::npos) return row;
  return 0;
}

CellInfo VtScreen::Cell(int row, int col) const {
  std::lock_guard lock(mutex_);
  CellInfo info;
  if (row < 1 || row > kRows || col < 1 || col > kCols) return info;
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  if (cell.chars[0] == 0) {
    info.text = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      AppendUtf8(info.text, cell.chars[i]);
  }
  info.fg = IndexOf(cell.fg, true);
  info.bg = IndexOf(cell.bg, false);
  info.bold = cell.attrs.bold != 0;
  info.blink = cell.attrs.blink != 0;
  info.reverse = cell.attrs.reverse != 0;
  return info;
}

int VtScreen::CursorRow() const {
  std::lock_guard lock(mutex_);
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtScreen::CursorCol() const {
  std::lock_guard lock(mutex_);
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

bool VtScreen::CursorVisible() const {
  std::lock_guard lock(mutex_);
  return cursor_visible_;
}

int VtScreen::BellCount() const {
  std::lock_guard lock(mutex_);
  return bells_;
}

std::string VtScreen::Raw() const {
  std::lock_guard lock(mutex_);
  return raw_;
}

size_t VtScreen::RawSize() const {
  std::lock_guard lock(mutex_);
  return raw_.size();
}

}  // namespace tac::e2e
