#pragma once
// An address of a FidoNet-technology network: zone:net/node.point. Tacboard is a point of
// the sysop's own node; the numbers order messages that bear the same time, compared
// number by number.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tac::ftn {

struct FtnAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;  // 0: the node itself
  auto operator<=>(const FtnAddress&) const = default;
};

// "21:1/101" or "21:1/101.9" (a domain, "@fidonet", is allowed and dropped); nothing for
// any other text, a number past 65535 or a zone of 0.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

// "21:1/101.9", or "21:1/101" for the node itself.
std::string FormatFtnAddress(const FtnAddress& address);

}  // namespace tac::ftn
