#include "door/message.h"

#include <algorithm>

namespace tac {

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

}  // namespace tac
