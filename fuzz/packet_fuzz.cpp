// A packet from the network: read within its bounds or refused with a reason; a packet
// that reads is written again byte for byte as long and reads back the same, and each of
// its messages that reads as Tacboard's reads back the same once written again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ftn/packet.h"
#include "fuzz/echo_message_check.h"

namespace {

bool SameMessage(const tac::ftn::PackedMessage& a, const tac::ftn::PackedMessage& b) {
  return a.origNode == b.origNode && a.destNode == b.destNode && a.origNet == b.origNet &&
         a.destNet == b.destNet && a.attribute == b.attribute && a.cost == b.cost &&
         a.dateTime == b.dateTime && a.to == b.to && a.from == b.from && a.subject == b.subject &&
         a.text == b.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  const std::optional<tac::ftn::Packet> packet = tac::ftn::DecodePacket(bytes, &why);
  if (!packet) {
    FUZZ_CHECK(!why.empty());
    return 0;
  }
  FUZZ_CHECK(packet->messages.size() <= tac::ftn::kMostMessagesInPacket);
  const std::string again = tac::ftn::EncodePacket(*packet);
  FUZZ_CHECK(again.size() == bytes.size());
  const std::optional<tac::ftn::Packet> back = tac::ftn::DecodePacket(again, &why);
  if (!back) tac::fuzz::CheckFailed(why.c_str(), __FILE__, __LINE__);
  FUZZ_CHECK(back->header.from == packet->header.from);
  FUZZ_CHECK(back->header.to == packet->header.to);
  FUZZ_CHECK(back->header.password == packet->header.password);
  FUZZ_CHECK(back->header.created == packet->header.created);
  FUZZ_CHECK(back->messages.size() == packet->messages.size());
  for (size_t i = 0; i < packet->messages.size(); ++i) {
    FUZZ_CHECK(SameMessage(back->messages[i], packet->messages[i]));
    tac::fuzz::CheckEchoMessage(packet->messages[i]);
  }
  // Once written by the encoder, the bytes are its own: a second pass changes nothing.
  FUZZ_CHECK(tac::ftn::EncodePacket(*back) == again);
  return 0;
}
