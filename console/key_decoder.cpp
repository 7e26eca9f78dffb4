#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/extended_keys.h"

namespace tac {
namespace {

constexpr std::array<KeySequence, 41> kKeySequences = {{
    // F1-F4: xterm and VT220 (SS3), rxvt and PuTTY (CSI n ~), the Linux console (CSI [ A-E,
    // which has F5 there too).
    {"\033OP", kKeyF1},
    {"\033OQ", kKeyF2},
    {"\033OR", kKeyF3},
    {"\033OS", kKeyF4},
    {"\033[11~", kKeyF1},
    {"\033[12~", kKeyF2},
    {"\033[13~", kKeyF3},
    {"\033[14~", kKeyF4},
    {"\033[[A", kKeyF1},
    {"\033[[B", kKeyF2},
    {"\033[[C", kKeyF3},
    {"\033[[D", kKeyF4},
    {"\033[[E", kKeyF5},
    // F5-F12, the same everywhere.
    {"\033[15~", kKeyF5},
    {"\033[17~", kKeyF6},
    {"\033[18~", kKeyF7},
    {"\033[19~", kKeyF8},
    {"\033[20~", kKeyF9},
    {"\033[21~", kKeyF10},
    {"\033[23~", kKeyF11},
    {"\033[24~", kKeyF12},
    // Cursor keys, in normal and application cursor mode.
    {"\033[A", kKeyUp},
    {"\033OA", kKeyUp},
    {"\033[B", kKeyDown},
    {"\033OB", kKeyDown},
    {"\033[C", kKeyRight},
    {"\033OC", kKeyRight},
    {"\033[D", kKeyLeft},
    {"\033OD", kKeyLeft},
    // Home and End: xterm (CSI/SS3 H and F), VT220, Linux, tmux and screen (1~ 4~), rxvt
    // (7~ 8~).
    {"\033[H", kKeyHome},
    {"\033OH", kKeyHome},
    {"\033[1~", kKeyHome},
    {"\033[7~", kKeyHome},
    {"\033[F", kKeyEnd},
    {"\033OF", kKeyEnd},
    {"\033[4~", kKeyEnd},
    {"\033[8~", kKeyEnd},
    // The editing block.
    {"\033[2~", kKeyInsert},
    {"\033[3~", kKeyDelete},
    {"\033[5~", kKeyPageUp},
    {"\033[6~", kKeyPageDown},
}};

constexpr char kEsc = '\033';

enum class Match { kNone, kPrefix, kWhole };

struct Found {
  Match match = Match::kNone;
  std::size_t length = 0;
  uint8_t code = 0;
};

Found FindSequence(std::string_view held) {
  Found found;
  for (const KeySequence& entry : kKeySequences) {
    if (held.starts_with(entry.bytes)) return Found{Match::kWhole, entry.bytes.size(), entry.code};
    if (entry.bytes.starts_with(held)) found.match = Match::kPrefix;
  }
  return found;
}

// The length of a control sequence of no known key (CSI parameters, intermediates and a
// final byte), 0 while it is unfinished, or npos when what follows ESC [ is no such thing.
std::size_t UnknownCsiLength(std::string_view held) {
  std::size_t i = 2;
  while (i < held.size() && held[i] >= 0x30 && held[i] <= 0x3F) ++i;
  while (i < held.size() && held[i] >= 0x20 && held[i] <= 0x2F) ++i;
  if (i == held.size()) return 0;
  return held[i] >= 0x40 && held[i] <= 0x7E ? i + 1 : std::string_view::npos;
}

}  // namespace

std::span<const KeySequence> KeySequences() {
  return kKeySequences;
}

void KeyDecoder::Feed(std::string_view bytes, double now) {
  if (bytes.empty()) return;
  held_.append(bytes);
  lastArrival_ = now;
}

double KeyDecoder::SecondsToKey(double now) const {
  if (held_.empty()) return -1;
  if (held_[0] != kEsc || ended_) return 0;
  return std::max(0.0, lastArrival_ + kEscapeWait - now);
}

std::string KeyDecoder::Next(double now) {
  while (!held_.empty()) {
    if (held_[0] == kEsc && held_.size() > 1) {
      const bool waited = ended_ || now - lastArrival_ >= kEscapeWait;
      Found found = FindSequence(held_);
      if (found.match == Match::kWhole) {
        held_.erase(0, found.length);
        afterCr_ = false;
        return std::string(1, '\0') + static_cast<char>(found.code);
      }
      if (found.match == Match::kPrefix && !waited) return "";
      if (found.match == Match::kNone && held_[1] == '[') {
        std::size_t length = UnknownCsiLength(held_);
        if (length == 0 && !waited) return "";
        if (length != 0 && length != std::string_view::npos) {
          held_.erase(0, length);  // a key we have no use for (a modified arrow, say)
          continue;
        }
      }
      if (found.match == Match::kNone && held_[1] == 'O' && held_.size() >= 3) {
        held_.erase(0, 3);
        continue;
      }
      // Otherwise the ESC stands alone, and what follows it is typed keys.
    } else if (held_[0] == kEsc && !ended_ && now - lastArrival_ < kEscapeWait) {
      return "";  // the rest of a sequence may still be on its way
    }
    char byte = held_[0];
    held_.erase(0, 1);
    if (byte == '\0') continue;
    if (byte == '\n') {
      if (std::exchange(afterCr_, false)) continue;
      return "\r";
    }
    afterCr_ = byte == '\r';
    if (erase_ != '\0' && byte == erase_) return "\b";
    return std::string(1, byte);
  }
  return "";
}

}  // namespace tac
