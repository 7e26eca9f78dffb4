// A real tosser reads what Tacboard writes: crashmail tosses a packet of the point
// 21:1/101.9 into the area and sends the message on to the area's other links, and
// Tacboard reads the packets crashmail wrote back as the message it sent. A packet with
// a wrong password goes nowhere. Skipped where crashmail is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ftn/echo_message.h"
#include "ftn/packet.h"
#include "tests/support/temp_dir.h"

namespace tac::ftn {
namespace {

const FtnAddress kPoint{21, 1, 101, 9};
const FtnAddress kNode{21, 1, 101, 0};

class CrashmailToss : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v crashmail >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "crashmail is not installed";
    }
    const std::string root = dir_.path();
    ASSERT_EQ(std::system("mkdir -p inb outb tmp pkt msg/netmail msg/bad msg/tacboard"), 0);
    testing::WriteFileBytes("crashmail.prefs", "LOGFILE \"" + root +
                                                   "/log\"\n"
                                                   "LOGLEVEL 6\n"
                                                   "DUPEFILE \"" +
                                                   root +
                                                   "/dupes\" 200\n"
                                                   "DUPEMODE KILL\n"
                                                   "DEFAULTZONE 21\n"
                                                   "INBOUND \"" +
                                                   root +
                                                   "/inb\"\n"
                                                   "OUTBOUND \"" +
                                                   root +
                                                   "/outb\"\n"
                                                   "TEMPDIR \"" +
                                                   root +
                                                   "/tmp\"\n"
                                                   "CREATEPKTDIR \"" +
                                                   root +
                                                   "/tmp\"\n"
                                                   "PACKETDIR \"" +
                                                   root +
                                                   "/pkt\"\n"
                                                   "CHECKSEENBY\nIMPORTSEENBY\nCHECKPKTDEST\n"
                                                   "AKA 21:1/101.0\n"
                                                   "NODE 21:1/101.9 \"\" \"PASSWORD\"\n"
                                                   "NODE 21:1/101.8 \"\" \"OTHER\"\n"
                                                   "NODE 21:1/100.0 \"\" \"HUBPASS\"\n"
                                                   "NETMAIL \"NETMAIL\" 21:1/101.0 MSG \"" +
                                                   root +
                                                   "/msg/netmail\"\n"
                                                   "AREA \"BAD\" 21:1/101.0 MSG \"" +
                                                   root +
                                                   "/msg/bad\"\n"
                                                   "AREA \"TACBOARD\" 21:1/101.0 MSG \"" +
                                                   root +
                                                   "/msg/tacboard\"\n"
                                                   "EXPORT 21:1/101.9 21:1/101.8 21:1/100.0\n");
  }

  static EchoMessage Message(bool anonymous) {
    EchoMessage message;
    message.area = "TACBOARD";
    message.origin = kPoint;
    message.serial = anonymous ? 0x1234abce : 0x1234abcd;  // the dupe ring keeps MSGIDs
    message.utcTime = 1799010245;
    message.anonymous = anonymous;
    message.author = "J\x94rg Example";  // for an anonymous author, in no packet
    message.bbsName = "Gavelin \x84 BBS";
    message.lines = {"Hello from 101 \x82", "---", " * Origin: not this one", "SEEN-BY: 1/1"};
    return message;
  }

  void Toss(const EchoMessage& message, const std::string& password) {
    Packet packet;
    packet.header = {kPoint, kNode, password, 1799010245};
    packet.messages.push_back(EncodeEchoMessage(message, kNode));
    testing::WriteFileBytes("inb/00000001.pkt", EncodePacket(packet));
    ASSERT_EQ(std::system("crashmail SETTINGS crashmail.prefs TOSS >toss.out 2>&1"), 0)
        << testing::ReadFileBytes("toss.out");
  }

  testing::TempDir dir_;
};

TEST_F(CrashmailToss, SendsTheMessageOnToTheOtherLinksOnly) {
  for (const bool anonymous : {false, true}) {
    ASSERT_EQ(std::system("rm -f pkt/* inb/*"), 0);
    const EchoMessage sent = Message(anonymous);
    Toss(sent, "PASSWORD");
    std::vector<FtnAddress> reached;
    for (const std::string& name : testing::ListDirectory("pkt")) {
      const std::string bytes = testing::ReadFileBytes("pkt/" + name);
      std::string why;
      const std::optional<Packet> packet = DecodePacket(bytes, &why);
      ASSERT_TRUE(packet) << name << ": " << why;
      EXPECT_EQ(packet->header.from, kNode);
      reached.push_back(packet->header.to);
      ASSERT_EQ(packet->messages.size(), 1u);
      const std::optional<EchoMessage> read = DecodeEchoMessage(packet->messages[0], &why);
      ASSERT_TRUE(read) << why;
      EXPECT_EQ(read->origin, sent.origin);
      EXPECT_EQ(read->serial, sent.serial);
      EXPECT_EQ(read->utcTime, sent.utcTime);
      EXPECT_EQ(read->anonymous, sent.anonymous);
      EXPECT_EQ(read->author, anonymous ? "" : sent.author);
      EXPECT_EQ(read->bbsName, sent.bbsName);
      EXPECT_EQ(read->lines, sent.lines);
      EXPECT_EQ(bytes.find("Example"),
                anonymous ? std::string::npos : bytes.find("rg Example") + 3);
    }
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, (std::vector<FtnAddress>{{21, 1, 100, 0}, {21, 1, 101, 8}}))
        << testing::ReadFileBytes("toss.out");
  }
}

TEST_F(CrashmailToss, WrongPasswordSendsNothing) {
  Toss(Message(false), "WRONG");
  EXPECT_EQ(testing::ListDirectory("pkt"), std::vector<std::string>{});
  EXPECT_EQ(testing::ListDirectory("inb"), std::vector<std::string>{"00000001.pkt.bad"});
}

}  // namespace
}  // namespace tac::ftn
