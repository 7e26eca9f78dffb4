#pragma once
// The property both echomail targets check of a packed message that reads as a Tacboard
// message: written again and read back, it is the same message (its author's name at
// most cut on a whole character to fit From), and it fits a packet.
#include <optional>
#include <string>

#include "ftn/echo_message.h"
#include "ftn/packet.h"
#include "fuzz/fuzz_check.h"

namespace tac::fuzz {

inline void CheckEchoMessage(const ftn::PackedMessage& packed) {
  const std::optional<ftn::EchoMessage> read = ftn::DecodeEchoMessage(packed);
  if (!read) return;
  FUZZ_CHECK(read->anonymous == read->author.empty());
  FUZZ_CHECK(read->lines.size() <= ftn::kMostEchoLines);
  FUZZ_CHECK(read->bbsName.size() <= ftn::kLongestBbsName);
  const ftn::FtnAddress boss{read->origin.zone, read->origin.net, read->origin.node, 0};
  const ftn::PackedMessage again = ftn::EncodeEchoMessage(*read, boss);
  FUZZ_CHECK(again.text.size() <= ftn::kLargestMessageText);
  FUZZ_CHECK(again.from.size() <= 35);
  std::string why;
  const std::optional<ftn::EchoMessage> back = ftn::DecodeEchoMessage(again, &why);
  if (!back) CheckFailed(why.c_str(), __FILE__, __LINE__);
  FUZZ_CHECK(back->area == read->area);
  FUZZ_CHECK(back->origin == read->origin);
  FUZZ_CHECK(back->serial == read->serial);
  FUZZ_CHECK(back->utcTime == read->utcTime);
  FUZZ_CHECK(back->anonymous == read->anonymous);
  FUZZ_CHECK(back->bbsName == read->bbsName);
  FUZZ_CHECK(back->lines == read->lines);
  FUZZ_CHECK(read->author.starts_with(back->author));
  if (!read->anonymous) FUZZ_CHECK(!back->author.empty());
}

}  // namespace tac::fuzz
