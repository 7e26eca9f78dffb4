#include "ftn/packet.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tac::ftn {
namespace {

// Where the header's fields lie.
constexpr size_t kOrigNode = 0;
constexpr size_t kDestNode = 2;
constexpr size_t kYear = 4;  // then month (0-11), day, hour, minute, second, 2 bytes each
constexpr size_t kBaud = 16;
constexpr size_t kPacketType = 18;
constexpr size_t kOrigNet = 20;
constexpr size_t kDestNet = 22;
constexpr size_t kProductLow = 24;
constexpr size_t kRevisionMajor = 25;
constexpr size_t kPassword = 26;
constexpr size_t kPasswordSize = 8;
constexpr size_t kQOrigZone = 34;
constexpr size_t kQDestZone = 36;
constexpr size_t kAuxNet = 38;
constexpr size_t kCapabilityCopy = 40;  // the capability word, high byte first
constexpr size_t kProductHigh = 42;
constexpr size_t kRevisionMinor = 43;
constexpr size_t kCapability = 44;
constexpr size_t kOrigZone = 46;
constexpr size_t kDestZone = 48;
constexpr size_t kOrigPoint = 50;
constexpr size_t kDestPoint = 52;

// A packed message: its fixed fields, then the date and time field.
constexpr size_t kMessageFixed = 14;
constexpr size_t kDateTimeSize = 20;
// The strings' fields, their NUL included.
constexpr size_t kToSize = 36;
constexpr size_t kFromSize = 36;
constexpr size_t kSubjectSize = 72;

constexpr uint16_t kPointOrigNet = 0xFFFF;  // a point's origNet; its boss's net is in auxNet
constexpr uint8_t kRevisionMajorWritten = 1;
constexpr uint8_t kRevisionMinorWritten = 0;

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void Put16(std::string& out, size_t at, uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

void Append16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

uint16_t Get16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// `text` up to its first NUL and at most `most` bytes: what a field of that size holds.
std::string_view Fitted(std::string_view text, size_t most) {
  return text.substr(0, std::min(text.find('\0'), most));
}

// A string ended by NUL within `field` bytes (the NUL counted).
void AppendString(std::string& out, std::string_view text, size_t field) {
  out += Fitted(text, field - 1);
  out.push_back('\0');
}

// The broken-down UTC time for the header; the epoch for a time the fields cannot hold.
std::tm HeaderTime(std::time_t when) {
  std::tm tm{};
  if (when < 0 || !gmtime_r(&when, &tm) || tm.tm_year + 1900 > 0xFFFF) {
    const std::time_t epoch = 0;
    gmtime_r(&epoch, &tm);
  }
  return tm;
}

// The header's date fields as a time; 0 for fields out of range.
std::time_t ReadHeaderTime(std::string_view bytes) {
  const int year = Get16(bytes, kYear);
  const int month = Get16(bytes, kYear + 2);
  const int day = Get16(bytes, kYear + 4);
  const int hour = Get16(bytes, kYear + 6);
  const int minute = Get16(bytes, kYear + 8);
  const int second = Get16(bytes, kYear + 10);
  if (year < 1970 || month > 11 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return 0;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

std::string EncodeHeader(const PacketHeader& header) {
  std::string out(kPacketHeaderSize, '\0');
  const bool fromPoint = header.from.point != 0;
  Put16(out, kOrigNode, header.from.node);
  Put16(out, kDestNode, header.to.node);
  const std::tm tm = HeaderTime(header.created);
  const int fields[] = {tm.tm_year + 1900, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  for (size_t i = 0; i < 6; ++i) Put16(out, kYear + 2 * i, static_cast<uint16_t>(fields[i]));
  Put16(out, kBaud, 0);
  Put16(out, kPacketType, 2);
  Put16(out, kOrigNet, fromPoint ? kPointOrigNet : header.from.net);
  Put16(out, kDestNet, header.to.net);
  out[kProductLow] = static_cast<char>(kProductCodeLow);
  out[kRevisionMajor] = static_cast<char>(kRevisionMajorWritten);
  const std::string_view password = Fitted(header.password, kPasswordSize);
  out.replace(kPassword, password.size(), password);
  Put16(out, kQOrigZone, header.from.zone);
  Put16(out, kQDestZone, header.to.zone);
  Put16(out, kAuxNet, fromPoint ? header.from.net : 0);
  out[kCapabilityCopy] = static_cast<char>(kCapabilityWord >> 8);
  out[kCapabilityCopy + 1] = static_cast<char>(kCapabilityWord & 0xFF);
  out[kProductHigh] = static_cast<char>(kProductCodeHigh);
  out[kRevisionMinor] = static_cast<char>(kRevisionMinorWritten);
  Put16(out, kCapability, kCapabilityWord);
  Put16(out, kOrigZone, header.from.zone);
  Put16(out, kDestZone, header.to.zone);
  Put16(out, kOrigPoint, header.from.point);
  Put16(out, kDestPoint, header.to.point);
  return out;
}

PacketHeader DecodeHeader(std::string_view bytes) {
  PacketHeader header;
  header.from.node = Get16(bytes, kOrigNode);
  header.to.node = Get16(bytes, kDestNode);
  header.from.net = Get16(bytes, kOrigNet);
  header.to.net = Get16(bytes, kDestNet);
  header.password = std::string(Fitted(bytes.substr(kPassword, kPasswordSize), kPasswordSize));
  header.created = ReadHeaderTime(bytes);
  header.from.zone = Get16(bytes, kQOrigZone);
  header.to.zone = Get16(bytes, kQDestZone);
  // The capability word counts only when its byte-swapped copy matches it.
  const uint16_t capability = Get16(bytes, kCapability);
  const auto copy = static_cast<uint16_t>((static_cast<uint8_t>(bytes[kCapabilityCopy]) << 8) |
                                          static_cast<uint8_t>(bytes[kCapabilityCopy + 1]));
  if (capability != copy || (capability & 0x0001) == 0) return header;
  if (const uint16_t zone = Get16(bytes, kOrigZone); zone != 0) header.from.zone = zone;
  if (const uint16_t zone = Get16(bytes, kDestZone); zone != 0) header.to.zone = zone;
  header.from.point = Get16(bytes, kOrigPoint);
  header.to.point = Get16(bytes, kDestPoint);
  if (header.from.point != 0 && header.from.net == kPointOrigNet) {
    header.from.net = Get16(bytes, kAuxNet);
  }
  return header;
}

// Reads the packed messages and the end; the reason for a refusal in `why`.
class MessageReader {
 public:
  explicit MessageReader(std::string_view bytes) : bytes_(bytes), pos_(kPacketHeaderSize) {}

  bool ReadAll(std::vector<PackedMessage>& messages, std::string& why) {
    while (true) {
      if (bytes_.size() - pos_ < 2) return Refuse(why, "the packet has no end");
      const uint16_t type = Get16(bytes_, pos_);
      if (type == 0) {
        if (pos_ + 2 != bytes_.size()) return Refuse(why, "bytes after the packet's end");
        return true;
      }
      if (type != 2) {
        return Refuse(why, "a packed message of type " + std::to_string(type));
      }
      if (messages.size() == kMostMessagesInPacket) {
        return Refuse(why, "more than " + std::to_string(kMostMessagesInPacket) + " messages");
      }
      PackedMessage message;
      if (!ReadMessage(message, why)) return false;
      messages.push_back(std::move(message));
    }
  }

 private:
  static bool Refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return false;
  }

  bool ReadMessage(PackedMessage& message, std::string& why) {
    if (bytes_.size() - pos_ < kMessageFixed + kDateTimeSize) {
      return Refuse(why, "a packed message cut short");
    }
    message.origNode = Get16(bytes_, pos_ + 2);
    message.destNode = Get16(bytes_, pos_ + 4);
    message.origNet = Get16(bytes_, pos_ + 6);
    message.destNet = Get16(bytes_, pos_ + 8);
    message.attribute = Get16(bytes_, pos_ + 10);
    message.cost = Get16(bytes_, pos_ + 12);
    pos_ += kMessageFixed;
    message.dateTime = std::string(Fitted(bytes_.substr(pos_, kDateTimeSize), kDateTimeSize - 1));
    pos_ += kDateTimeSize;
    return ReadString(message.to, kToSize, "To", why) &&
           ReadString(message.from, kFromSize, "From", why) &&
           ReadString(message.subject, kSubjectSize, "Subject", why) &&
           ReadString(message.text, kLargestMessageText + 1, "text", why);
  }

  // A NUL-ended string of at most `field` bytes, its NUL counted.
  bool ReadString(std::string& out, size_t field, const char* name, std::string& why) {
    const std::string_view rest = bytes_.substr(pos_, field);
    const size_t end = rest.find('\0');
    if (end == std::string_view::npos) {
      if (rest.size() == field) {
        return Refuse(why, std::string("a message's ") + name + " longer than its field");
      }
      return Refuse(why, std::string("a message's ") + name + " without its end");
    }
    out = std::string(rest.substr(0, end));
    pos_ += end + 1;
    return true;
  }

  std::string_view bytes_;
  size_t pos_;
};

}  // namespace

std::string EncodePacket(const Packet& packet) {
  std::string out = EncodeHeader(packet.header);
  for (const PackedMessage& message : packet.messages) {
    Append16(out, 2);
    for (uint16_t field : {message.origNode, message.destNode, message.origNet, message.destNet,
                           message.attribute, message.cost}) {
      Append16(out, field);
    }
    const std::string_view dateTime = Fitted(message.dateTime, kDateTimeSize - 1);
    out += dateTime;
    out.append(kDateTimeSize - dateTime.size(), '\0');
    AppendString(out, message.to, kToSize);
    AppendString(out, message.from, kFromSize);
    AppendString(out, message.subject, kSubjectSize);
    AppendString(out, message.text, kLargestMessageText + 1);
  }
  Append16(out, 0);
  return out;
}

std::optional<Packet> DecodePacket(std::string_view bytes, std::string* why) {
  std::string reason;
  std::optional<Packet> packet;
  if (bytes.size() > kLargestPacket) {
    reason = "a packet larger than " + std::to_string(kLargestPacket) + " bytes";
  } else if (bytes.size() < kPacketHeaderSize) {
    reason = "a packet header cut short";
  } else if (Get16(bytes, kPacketType) != 2) {
    reason = "not a type-2 packet (type " + std::to_string(Get16(bytes, kPacketType)) + ")";
  } else {
    Packet read;
    read.header = DecodeHeader(bytes);
    if (MessageReader(bytes).ReadAll(read.messages, reason)) packet = std::move(read);
  }
  if (!packet && why) *why = reason;
  return packet;
}

std::string PackedDateTime(std::time_t when) {
  std::tm tm{};
  if (!gmtime_r(&when, &tm)) {
    const std::time_t epoch = 0;
    gmtime_r(&epoch, &tm);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", tm.tm_mday,
                kMonths[static_cast<size_t>(tm.tm_mon)], (tm.tm_year % 100 + 100) % 100, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace tac::ftn
