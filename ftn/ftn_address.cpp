#include "ftn/ftn_address.h"

#include <charconv>

namespace tac::ftn {
namespace {

// One number of the address, ended by `stop` (or by the text's end when `stop` is 0).
bool ReadNumber(std::string_view& text, char stop, uint16_t& out) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first == last || *first < '0' || *first > '9') return false;
  auto [end, error] = std::from_chars(first, last, out);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - first));
  if (stop == 0) return text.empty();
  if (text.empty() || text.front() != stop) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  if (size_t at = text.find('@'); at != std::string_view::npos) {
    std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.size() > 8) return std::nullopt;
    for (char c : domain) {
      bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!letter) return std::nullopt;
    }
    text = text.substr(0, at);
  }
  FtnAddress address;
  if (!ReadNumber(text, ':', address.zone) || !ReadNumber(text, '/', address.net)) {
    return std::nullopt;
  }
  if (text.find('.') == std::string_view::npos) {
    if (!ReadNumber(text, 0, address.node)) return std::nullopt;
  } else if (!ReadNumber(text, '.', address.node) || !ReadNumber(text, 0, address.point)) {
    return std::nullopt;
  }
  if (address.zone == 0) return std::nullopt;
  return address;
}

std::string FormatFtnAddress(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

}  // namespace tac::ftn
