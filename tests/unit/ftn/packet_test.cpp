// Type-2+ packets: the header byte for byte at the offsets a tosser reads, packets read
// back as written, and every packet that is not a whole one refused with its reason.
#include "ftn/packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tac::ftn {
namespace {

uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

uint8_t Byte(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]);
}

// 2027-01-03 21:04:05 UTC.
constexpr std::time_t kCreated = 1799010245;

Packet PointPacket() {
  Packet packet;
  packet.header.from = {21, 1, 101, 9};
  packet.header.to = {21, 1, 101, 0};
  packet.header.password = "SECRET";
  packet.header.created = kCreated;
  PackedMessage message;
  message.origNode = 101;
  message.origNet = 1;
  message.destNode = 101;
  message.destNet = 1;
  message.dateTime = PackedDateTime(kCreated);
  message.to = "All";
  message.from = "Ann Example";
  message.subject = "Tacboard";
  message.text = "AREA:TACBOARD\rHello\r";
  packet.messages.push_back(message);
  return packet;
}

// The point's header as FSC-0048 lays it out: a point's origNet is -1 and its boss's
// net is in auxNet, the capability word 0x0001 with its byte-swapped copy.
TEST(Packet, HeaderOfAPointHasEveryFieldAtItsOffset) {
  const std::string bytes = EncodePacket(PointPacket());
  ASSERT_GE(bytes.size(), kPacketHeaderSize);
  EXPECT_EQ(Word(bytes, 0), 101);      // origNode
  EXPECT_EQ(Word(bytes, 2), 101);      // destNode
  EXPECT_EQ(Word(bytes, 4), 2027);     // year
  EXPECT_EQ(Word(bytes, 6), 0);        // month, 0 for January
  EXPECT_EQ(Word(bytes, 8), 3);        // day
  EXPECT_EQ(Word(bytes, 10), 21);      // hour
  EXPECT_EQ(Word(bytes, 12), 4);       // minute
  EXPECT_EQ(Word(bytes, 14), 5);       // second
  EXPECT_EQ(Word(bytes, 16), 0);       // baud
  EXPECT_EQ(Word(bytes, 18), 2);       // packet type
  EXPECT_EQ(Word(bytes, 20), 0xFFFF);  // origNet: -1, from a point
  EXPECT_EQ(Word(bytes, 22), 1);       // destNet
  EXPECT_EQ(Byte(bytes, 24), 0xFE);    // product code, low byte
  EXPECT_EQ(Byte(bytes, 25), 1);       // revision, major
  EXPECT_EQ(bytes.substr(26, 8), std::string("SECRET\0\0", 8));
  EXPECT_EQ(Word(bytes, 34), 21);    // qOrigZone
  EXPECT_EQ(Word(bytes, 36), 21);    // qDestZone
  EXPECT_EQ(Word(bytes, 38), 1);     // auxNet: the boss's net
  EXPECT_EQ(Byte(bytes, 40), 0x00);  // capability word's copy, high byte first
  EXPECT_EQ(Byte(bytes, 41), 0x01);
  EXPECT_EQ(Byte(bytes, 42), 0x00);                      // product code, high byte
  EXPECT_EQ(Byte(bytes, 43), 0);                         // revision, minor
  EXPECT_EQ(Word(bytes, 44), 0x0001);                    // capability word
  EXPECT_EQ(Word(bytes, 46), 21);                        // origZone
  EXPECT_EQ(Word(bytes, 48), 21);                        // destZone
  EXPECT_EQ(Word(bytes, 50), 9);                         // origPoint
  EXPECT_EQ(Word(bytes, 52), 0);                         // destPoint
  EXPECT_EQ(bytes.substr(54, 4), std::string(4, '\0'));  // product data
}

// The packed message after the header, and the two zero bytes that end the packet.
TEST(Packet, PackedMessageIsByteExact) {
  const std::string bytes = EncodePacket(PointPacket());
  const std::string expected =
      std::string("\x02\x00\x65\x00\x65\x00\x01\x00\x01\x00\x00\x00\x00\x00", 14) +
      std::string("03 Jan 27  21:04:05\0", 20) + std::string("All\0Ann Example\0Tacboard\0", 25) +
      std::string("AREA:TACBOARD\rHello\r\0", 21) + std::string(2, '\0');
  EXPECT_EQ(bytes.substr(kPacketHeaderSize), expected);
}

TEST(Packet, NodeSenderKeepsItsNetAndNoAuxNet) {
  Packet packet = PointPacket();
  packet.header.from = {21, 1, 100, 0};
  packet.header.to = {21, 1, 101, 9};
  const std::string bytes = EncodePacket(packet);
  EXPECT_EQ(Word(bytes, 20), 1);
  EXPECT_EQ(Word(bytes, 38), 0);
  EXPECT_EQ(Word(bytes, 50), 0);
  EXPECT_EQ(Word(bytes, 52), 9);
}

void ExpectSame(const Packet& read, const Packet& written) {
  EXPECT_EQ(read.header.from, written.header.from);
  EXPECT_EQ(read.header.to, written.header.to);
  EXPECT_EQ(read.header.password, written.header.password);
  EXPECT_EQ(read.header.created, written.header.created);
  ASSERT_EQ(read.messages.size(), written.messages.size());
  for (size_t i = 0; i < read.messages.size(); ++i) {
    const PackedMessage& a = read.messages[i];
    const PackedMessage& b = written.messages[i];
    EXPECT_EQ(a.origNode, b.origNode);
    EXPECT_EQ(a.destNode, b.destNode);
    EXPECT_EQ(a.origNet, b.origNet);
    EXPECT_EQ(a.destNet, b.destNet);
    EXPECT_EQ(a.attribute, b.attribute);
    EXPECT_EQ(a.cost, b.cost);
    EXPECT_EQ(a.dateTime, b.dateTime);
    EXPECT_EQ(a.to, b.to);
    EXPECT_EQ(a.from, b.from);
    EXPECT_EQ(a.subject, b.subject);
    EXPECT_EQ(a.text, b.text);
  }
}

TEST(Packet, ReadsBackWhatItWrote) {
  Packet point = PointPacket();
  Packet node = PointPacket();
  node.header.from = {2, 5020, 1, 0};
  node.header.to = {2, 5020, 1, 17};
  node.header.password = "12345678";  // the whole field, no NUL
  node.messages.push_back(node.messages.front());
  node.messages.back().attribute = 0x0100;
  node.messages.back().cost = 7;
  node.messages.back().from = std::string(35, 'x');
  node.messages.back().subject = std::string(71, 's');
  node.messages.back().text = std::string(kLargestMessageText, 't');
  Packet empty = PointPacket();
  empty.messages.clear();
  empty.header.password.clear();
  for (const Packet* packet : {&point, &node, &empty}) {
    std::string why;
    const std::optional<Packet> read = DecodePacket(EncodePacket(*packet), &why);
    ASSERT_TRUE(read) << why;
    ExpectSame(*read, *packet);
  }
}

// Fields longer than the packet holds are cut, so what is written always reads.
TEST(Packet, OverlongFieldsAreCutToFit) {
  Packet packet = PointPacket();
  packet.header.password = "ninechars";
  packet.messages[0].to = std::string(50, 'T');
  packet.messages[0].from = std::string("Ann\0Hidden", 10);
  packet.messages[0].subject = std::string(100, 'S');
  packet.messages[0].text = std::string(kLargestMessageText + 10, 'x');
  std::string why;
  const std::optional<Packet> read = DecodePacket(EncodePacket(packet), &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->header.password, "ninechar");
  EXPECT_EQ(read->messages[0].to, std::string(35, 'T'));
  EXPECT_EQ(read->messages[0].from, "Ann");
  EXPECT_EQ(read->messages[0].subject, std::string(71, 'S'));
  EXPECT_EQ(read->messages[0].text.size(), kLargestMessageText);
}

// A type-2 packet of an older writer: no capability word, so no points; the zones of the
// optional fields. And the FSC-0039 way of a point: its real net in origNet.
TEST(Packet, ReadsOlderHeaders) {
  std::string stoneAge = EncodePacket(PointPacket());
  stoneAge[44] = stoneAge[45] = stoneAge[40] = stoneAge[41] = '\0';
  std::optional<Packet> read = DecodePacket(stoneAge);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->header.from, (FtnAddress{21, 0xFFFF, 101, 0}));
  EXPECT_EQ(read->header.to, (FtnAddress{21, 1, 101, 0}));

  std::string mismatched = EncodePacket(PointPacket());
  mismatched[41] = '\x03';  // the copy says otherwise: the word is not trusted
  read = DecodePacket(mismatched);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->header.from.point, 0);

  std::string fsc39 = EncodePacket(PointPacket());
  fsc39[20] = '\x01';
  fsc39[21] = '\0';
  fsc39[38] = '\x07';  // auxNet is not looked at when origNet is not -1
  read = DecodePacket(fsc39);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->header.from, (FtnAddress{21, 1, 101, 9}));
}

TEST(Packet, DateFieldsOutOfRangeReadAsZero) {
  std::string bytes = EncodePacket(PointPacket());
  bytes[6] = 12;  // month 12: there is none
  std::optional<Packet> read = DecodePacket(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->header.created, 0);
}

TEST(Packet, RefusesWhatIsNotAWholePacket) {
  const std::string good = EncodePacket(PointPacket());
  const size_t message = kPacketHeaderSize;
  const size_t strings = message + 14 + 20;
  const auto withText = [&](const std::string& text) {
    return good.substr(0, strings) + "All" + '\0' + "Ann" + '\0' + "S" + '\0' + text;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"empty", "", "a packet header cut short"},
      {"short header", good.substr(0, kPacketHeaderSize - 1), "a packet header cut short"},
      {"wrong packet type", good.substr(0, 18) + '\x03' + good.substr(19),
       "not a type-2 packet (type 3)"},
      {"header only", good.substr(0, kPacketHeaderSize), "the packet has no end"},
      {"one end byte", good.substr(0, kPacketHeaderSize) + '\0', "the packet has no end"},
      {"wrong message type", good.substr(0, message) + '\x01' + good.substr(message + 1),
       "a packed message of type 1"},
      {"message cut short", good.substr(0, message + 20), "a packed message cut short"},
      {"To without its end", good.substr(0, strings) + "All", "a message's To without its end"},
      {"To too long", good.substr(0, strings) + std::string(36, 'T') + '\0',
       "a message's To longer than its field"},
      {"From too long", good.substr(0, strings) + "All" + '\0' + std::string(40, 'F'),
       "a message's From longer than its field"},
      {"Subject too long",
       good.substr(0, strings) + "All" + '\0' + "Ann" + '\0' + std::string(72, 'S') + '\0',
       "a message's Subject longer than its field"},
      {"text without its end", withText("AREA:X\r"), "a message's text without its end"},
      {"text too long", withText(std::string(kLargestMessageText + 1, 't') + '\0' + '\0' + '\0'),
       "a message's text longer than its field"},
      {"no end after a message", withText(std::string("x") + '\0'), "the packet has no end"},
      {"trailing garbage", good + "junk", "bytes after the packet's end"},
      {"trailing zero bytes", good + std::string(2, '\0'), "bytes after the packet's end"},
      {"too large", good + std::string(kLargestPacket, '\0'), "a packet larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(DecodePacket(c.bytes, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

TEST(Packet, RefusesMoreMessagesThanItsBound) {
  Packet packet = PointPacket();
  packet.messages.assign(kMostMessagesInPacket, packet.messages.front());
  EXPECT_TRUE(DecodePacket(EncodePacket(packet)));
  packet.messages.push_back(packet.messages.front());
  std::string why;
  EXPECT_FALSE(DecodePacket(EncodePacket(packet), &why));
  EXPECT_EQ(why, "more than 1024 messages");
}

TEST(Packet, PackedDateTimeIsTheFixedForm) {
  EXPECT_EQ(PackedDateTime(kCreated), "03 Jan 27  21:04:05");
  EXPECT_EQ(PackedDateTime(0), "01 Jan 70  00:00:00");
  EXPECT_EQ(PackedDateTime(951782400), "29 Feb 00  00:00:00");
  EXPECT_EQ(PackedDateTime(-2240524800), "01 Jan 99  00:00:00");
}

}  // namespace
}  // namespace tac::ftn
