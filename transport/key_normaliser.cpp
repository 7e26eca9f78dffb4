#include "transport/key_normaliser.h"

namespace tac::transport {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kDelete = '\x7f';
constexpr char kBackspace = '\b';

bool IsParameter(char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinal(char c) {
  return c >= 0x40 && c <= 0x7E;
}

}  // namespace

std::string KeyNormaliser::Normalise(std::string_view typed, Clock::time_point now) {
  std::string out;
  out.reserve(typed.size());
  for (char byte : typed) Take(byte, out, now);
  return out;
}

void KeyNormaliser::Take(char byte, std::string& out, Clock::time_point now) {
  switch (state_) {
    case State::kText:
      break;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        held_ = 2;
        return;
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        held_ = 2;
        return;
      }
      out.push_back(kEsc);  // a lone ESC, and then an ordinary key
      state_ = State::kText;
      break;
    case State::kCsi:
      ++held_;
      // "ESC [ [ A" is the Linux console's F1: one more byte ends it.
      if (held_ == 3 && byte == '[') {
        state_ = State::kSs3;
        return;
      }
      if (IsFinal(byte)) {
        state_ = State::kText;
        return;
      }
      if (IsParameter(byte) || IsIntermediate(byte)) {
        if (held_ >= kLongestSequence) state_ = State::kText;  // no key: dropped as it is
        return;
      }
      state_ = State::kText;  // no key after all: what was held goes, this byte stays
      break;
    case State::kSs3:
      state_ = State::kText;
      if (IsFinal(byte)) return;
      break;
  }
  if (afterCr_ && (byte == '\n' || byte == '\0')) {
    afterCr_ = false;
    return;
  }
  afterCr_ = byte == '\r';
  if (byte == kEsc) {
    state_ = State::kEscape;
    held_ = 1;
    heldSince_ = now;
    return;
  }
  out.push_back(byte == kDelete ? kBackspace : byte);
}

std::optional<KeyNormaliser::Clock::time_point> KeyNormaliser::HeldUntil() const {
  if (state_ == State::kText) return std::nullopt;
  return heldSince_ + kEscapeWait;
}

std::string KeyNormaliser::Release(Clock::time_point now) {
  std::optional<Clock::time_point> until = HeldUntil();
  if (!until || now < *until) return {};
  bool lone = state_ == State::kEscape;
  state_ = State::kText;
  return lone ? std::string(1, kEsc) : std::string();
}

}  // namespace tac::transport
