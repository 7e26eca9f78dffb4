// Key input: the caller's keys and the local keyboard merged into one stream, a one-key
// wait and the line editor with its word wrap.
#include <algorithm>
#include <string>
#include <utility>

#include "tools/terminal.h"

namespace tac {
namespace {

constexpr int kTabWidth = 8;

bool IsExtendedKey(const std::string& key) {
  return key.size() == 2 && key[0] == '\0';
}

// One character code of a single-character key, or -1 for "" and two-character keys.
int CharacterCode(const std::string& key) {
  if (key.size() != 1) return -1;
  return static_cast<unsigned char>(key[0]);
}

bool Is(int code, KeyCode key) {
  return code == static_cast<int>(key);
}

}  // namespace

bool Terminal::IsHotKey(const std::string& key) const {
  return IsExtendedKey(key) && static_cast<unsigned char>(key[1]) == settings.HotKey;
}

KeyRead Terminal::ReadKeys(bool hotKey) {
  std::string local = ReadLocalKey();
  int16_t code = serial_.SerialReadByte();
  if (hotKey && IsHotKey(local)) EndProgram();
  // The caller's key wins; a local key read in the same poll is dropped.
  if (code != 0) return {std::string(1, static_cast<char>(code)), KeySide::kCaller};
  if (local.empty()) return {};
  return {std::move(local), KeySide::kLocal};
}

std::string Terminal::PollKey() {
  return ReadKeys(true).key;
}

std::string Terminal::GetKey(bool echo) {
  Wait wait(*this, {.keys = KeyWatch::kKeys, .minute = true});
  std::string key;
  for (;;) {
    WaitEvent event = wait.Next();
    if (event.kind == WaitEventKind::kMinute) {
      IdleMinute();
      continue;
    }
    if (event.kind != WaitEventKind::kKey) return "";
    key = std::move(event.key);
    break;
  }
  ResetIdle();
  if (echo) PutText(key);
  return key;
}

void Terminal::ClearCarryOver() {
  settings.CarryOver.clear();
}

void Terminal::InputLine(std::string& text, KeyCode endKeyCode, int16_t maxLen, int16_t minLen,
                         LineMode mode) {
  if (mode != LineMode::kAnyByte && mode != LineMode::kPrintableWithWrap) {
    mode = LineMode::kPrintable;
  }
  const int endKey = static_cast<int>(endKeyCode);
  const int max = std::max<int>(maxLen, 0);
  const int lowest = mode == LineMode::kAnyByte ? 0 : 32;
  const int highest = mode == LineMode::kAnyByte ? 255 : 126;
  const bool wrap = mode == LineMode::kPrintableWithWrap;
  const int wrapDistance = max * 3 / 10;

  // Positions 1 to max; index 0 is unused so the positions read as counted.
  std::string buffer(static_cast<size_t>(max) + 1, ' ');
  int count = 0;
  int wordStart = 0;
  bool wordSeen = false;
  auto echo = [&](std::string_view shown, OutputMode echoMode) {
    if (settings.EchoOn) PutText(shown, echoMode);
  };
  auto positions = [&](int first, int last) {
    return last < first
               ? std::string()
               : buffer.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
  };

  if (wrap) {
    // The word carried from the previous line starts this one; it does not count as a
    // word being typed.
    for (char c : settings.CarryOver) {
      if (count >= max) break;
      buffer[static_cast<size_t>(++count)] = c;
      echo(std::string_view(&c, 1), OutputMode::kPlain);
    }
  }
  settings.CarryOver.clear();

  Wait wait(*this, {.keys = KeyWatch::kKeysAndHotKey, .minute = true});
  for (;;) {
    WaitEvent event = wait.Next();
    while (event.kind == WaitEventKind::kMinute) {
      IdleMinute();
      event = wait.Next();
    }
    // A key read as the line was lost or the time ran out is still taken.
    const std::string key = std::move(event.key);
    ResetIdle();

    const int code = CharacterCode(key);
    if (mode == LineMode::kAnyByte) {
      if (code == endKey) {
        if (count >= minLen) {
          text += positions(1, count);
          return;
        }
      } else if (code >= 0 && count < max) {
        buffer[static_cast<size_t>(++count)] = key[0];
      }
    } else if (code >= lowest && code <= highest && code != endKey) {
      const char c = key[0];
      if (c != ' ' && wrap && wordStart > 0 && count + 1 > max &&
          count - wordStart <= wrapDistance) {
        // Word wrap: the word being typed moves to the next line with this key.
        for (int i = 0; i < count - wordStart + 1; ++i) echo("", OutputMode::kEraseCharFirst);
        settings.CarryOver = positions(wordStart, count) + c;
        text += positions(1, wordStart - 1);
        return;
      }
      ++count;
      if (count <= max) {
        buffer[static_cast<size_t>(count)] = c;
        if (c == ' ') {
          wordStart = 0;
        } else if (wordStart == 0) {
          wordStart = count;
        }
        echo(key, OutputMode::kPlain);
      }
      if (count > max) {
        count = max;
        if (wrap && wordStart == 0) {
          // The line is full and no word is in progress: break here; the next call
          // starts with this key and echoes it.
          settings.CarryOver = key;
          text += positions(1, max);
          return;
        }
      }
    } else if (code >= lowest && code <= highest) {
      // A printable endKey: ignored.
    } else if (Is(code, KeyCode::kBackspace)) {
      wordStart = 0;
      --count;
      if (count >= 0) {
        echo("", OutputMode::kEraseCharFirst);
        if (wrap) {
          for (int i = count; i >= 1; --i) {
            if (buffer[static_cast<size_t>(i)] != ' ') {
              wordSeen = true;
            } else if (wordSeen) {
              wordStart = i + 1;
              break;
            }
          }
        }
      } else {
        count = 0;
      }
    } else if (Is(code, KeyCode::kTab)) {
      if (wrap) wordStart = 0;
      const int blanks = std::min(kTabWidth, max - count);
      for (int i = 0; i < blanks; ++i) {
        buffer[static_cast<size_t>(++count)] = ' ';
        echo(" ", OutputMode::kPlain);
      }
    } else if (code == endKey && code >= 0) {
      if (count >= minLen) {
        text += positions(1, count);
        return;
      }
    }
    // Anything else (code 127, other control codes, local two-character keys): ignored.

    if (CarrierLost() || TimeExpired()) return;
  }
}

}  // namespace tac
