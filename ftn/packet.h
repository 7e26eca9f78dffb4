#pragma once
// A type-2+ packet (an FSC-0048 header, then FTS-0001 packed messages, then two zero
// bytes): what Tacboard writes into the tosser's inbound and takes from the BSO
// outbound. A packet comes from the network, so its reader is bounded and trusts no
// field: no name in it ever becomes a path.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/ftn_address.h"

namespace tac::ftn {

// The largest packet read: a packet beyond it is refused whole, unread.
inline constexpr size_t kLargestPacket = 1024 * 1024;
// The largest text of one packed message, and the most messages one packet may hold.
inline constexpr size_t kLargestMessageText = 64 * 1024;
inline constexpr size_t kMostMessagesInPacket = 1024;

// The header's fields a reader needs. From a type-2 packet without a valid capability
// word only the net/node numbers and the zones of the optional fields are read: its
// points read as 0.
struct PacketHeader {
  FtnAddress from;          // the point's own address (with its point number)
  FtnAddress to;            // the boss node
  std::string password;     // up to 8 bytes, no NUL; empty for none
  std::time_t created = 0;  // the header's date and time, written and read as UTC; 0 for
                            // a header whose date fields are out of range
};

// The header's size, and where its fields lie (the FSC-0048 layout).
inline constexpr size_t kPacketHeaderSize = 58;
// The product code written: "none assigned" (low byte 0xFE, high byte 0).
inline constexpr uint8_t kProductCodeLow = 0xFE;
inline constexpr uint8_t kProductCodeHigh = 0x00;
// The capability word written: type 2+ only.
inline constexpr uint16_t kCapabilityWord = 0x0001;

// One packed message as FTS-0001 holds it: the fixed fields, then the four strings.
struct PackedMessage {
  uint16_t origNode = 0;
  uint16_t destNode = 0;
  uint16_t origNet = 0;
  uint16_t destNet = 0;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  std::string dateTime;  // "03 Jan 27  21:04:00", 19 characters
  std::string to;        // at most 35 bytes
  std::string from;      // at most 35 bytes
  std::string subject;   // at most 71 bytes
  std::string text;      // the message text: lines ended by CR, no NUL
};

struct Packet {
  PacketHeader header;
  std::vector<PackedMessage> messages;
};

// The packet's bytes, as a tosser reads them. Strings longer than their field are cut to
// it and a NUL in one ends it early, so what is written always reads back.
std::string EncodePacket(const Packet& packet);

// The packet `bytes` hold; nothing, with the reason in `why`, for anything that is not a
// whole type-2 or type-2+ packet within the bounds above (a short header, a packed message
// of another type, a string without its end, a text too long, bytes after the end).
std::optional<Packet> DecodePacket(std::string_view bytes, std::string* why = nullptr);

// The FTS-0001 date and time field for `when` (UTC): "03 Jan 27  21:04:00".
std::string PackedDateTime(std::time_t when);

}  // namespace tac::ftn
