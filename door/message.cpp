#include "door/message.h"

#include <algorithm>
#include <charconv>

#include "records/byte_fields.h"
#include "tools/number_text.h"

namespace tac {
namespace {

int16_t CountFromText(const std::string& slot) {
  const std::string text = TrimTrailingBlanks(TrimLeadingBlanks(slot));
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return static_cast<int16_t>(std::clamp(value, 0, 32767));
}

}  // namespace

Message::Message(const std::vector<std::string>& slots) {
  if (slots.empty()) return;
  if (!slots[0].empty()) count = CountFromText(slots[0]);
  lines.assign(slots.begin() + 1, slots.end());
}

Message Message::Blank(int16_t maxLines) {
  Message message;
  message.lines.resize(static_cast<size_t>(std::max<int16_t>(maxLines, 0)));
  return message;
}

std::vector<std::string> Message::Entered() const {
  std::vector<std::string> entered(static_cast<size_t>(Count()));
  const size_t kept = std::min(entered.size(), lines.size());
  std::copy(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept), entered.begin());
  return entered;
}

const std::string Message::operator[](size_t slot) const {
  if (slot == 0) return count ? " " + IntText(*count) : std::string();
  return slot <= lines.size() ? lines[slot - 1] : std::string();
}

}  // namespace tac
