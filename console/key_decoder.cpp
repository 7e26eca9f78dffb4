#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tac {
namespace {

constexpr std::array<KeySequence, 41> kKeySequences = {{
    // F1-F4: xterm and VT220 (SS3), rxvt and PuTTY (CSI n ~), the Linux console (CSI [ A-E,
    // which has F5 there too).
    {"\033OP", 59},
    {"\033OQ", 60},
    {"\033OR", 61},
    {"\033OS", 62},
    {"\033[11~", 59},
    {"\033[12~", 60},
    {"\033[13~", 61},
    {"\033[14~", 62},
    {"\033[[A", 59},
    {"\033[[B", 60},
    {"\033[[C", 61},
    {"\033[[D", 62},
    {"\033[[E", 63},
    // F5-F12, the same everywhere.
    {"\033[15~", 63},
    {"\033[17~", 64},
    {"\033[18~", 65},
    {"\033[19~", 66},
    {"\033[20~", 67},
    {"\033[21~", 68},
    {"\033[23~", 133},
    {"\033[24~", 134},
    // Cursor keys, in normal and application cursor mode.
    {"\033[A", 72},
    {"\033OA", 72},
    {"\033[B", 80},
    {"\033OB", 80},
    {"\033[C", 77},
    {"\033OC", 77},
    {"\033[D", 75},
    {"\033OD", 75},
    // Home and End: xterm (CSI/SS3 H and F), VT220, Linux, tmux and screen (1~ 4~), rxvt
    // (7~ 8~).
    {"\033[H", 71},
    {"\033OH", 71},
    {"\033[1~", 71},
    {"\033[7~", 71},
    {"\033[F", 79},
    {"\033OF", 79},
    {"\033[4~", 79},
    {"\033[8~", 79},
    // The editing block.
    {"\033[2~", 82},
    {"\033[3~", 83},
    {"\033[5~", 73},
    {"\033[6~", 81},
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
