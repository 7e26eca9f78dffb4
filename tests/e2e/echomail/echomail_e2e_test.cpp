// Tacboard's message across a network of BBSes: real binkd and crashmail on three
// loopback nodes (tests/e2e/echomail/echo_network.h), a Tacboard point on each leaf.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ftn/echo_message.h"
#include "ftn/ftn_address.h"
#include "ftn/packet.h"
#include "tests/e2e/echomail/echo_network.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using e2e::EchoNetwork;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

ftn::FtnAddress Address(const std::string& text) {
  return ftn::ParseFtnAddress(text).value();
}

// A packet of the point of `node`, addressed to its boss with the point's password.
std::string PointPacket(const e2e::EchoNode& node, const ftn::EchoMessage& message,
                        const std::string& password) {
  ftn::Packet packet;
  packet.header.from = Address(node.PointAddress());
  packet.header.to = Address(node.Address());
  packet.header.password = password;
  packet.header.created = std::time(nullptr);
  packet.messages.push_back(ftn::EncodeEchoMessage(message, packet.header.to));
  return ftn::EncodePacket(packet);
}

ftn::EchoMessage Message(const e2e::EchoNode& from, uint32_t serial,
                         std::vector<std::string> lines) {
  ftn::EchoMessage message;
  message.area = "TACBOARD";
  message.origin = Address(from.PointAddress());
  message.serial = serial;
  message.utcTime = std::time(nullptr);
  message.author = "Ann Caller";
  message.bbsName = "Night Owl BBS";
  message.lines = std::move(lines);
  return message;
}

// A packet put in a tosser's inbound as a point puts it: written under another name,
// then renamed to *.pkt.
void Drop(const std::string& inbound, const std::string& name, const std::string& bytes) {
  WriteFileBytes(inbound + "/" + name + ".tmp", bytes);
  std::filesystem::rename(inbound + "/" + name + ".tmp", inbound + "/" + name + ".pkt");
}

// The packets a BSO flow file lists ("^/path" lines: sent, then deleted).
std::vector<std::string> FlowPackets(const std::string& flow) {
  std::vector<std::string> packets;
  std::string text = ReadFileBytes(flow);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (line[0] == '^' || line[0] == '#' || line[0] == '~')) line.erase(0, 1);
    if (!line.empty()) packets.push_back(line);
    start = end + 1;
  }
  return packets;
}

class EchomailE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = e2e::MissingPeers();
    if (!missing.empty()) {
      GTEST_SKIP() << missing << " not installed (apt-get install binkd crashmail)";
    }
    e2e::EchoNetworkOptions options;
    options.root = dir.path();
    net = std::make_unique<EchoNetwork>(options);
    net->StartAll();
  }

  testing::TempDir dir;
  std::unique_ptr<EchoNetwork> net;
};

// The harness itself: a packet of 101's point, tossed on 101, goes through the hub and
// waits for 102's point in the outbound crashmail keeps for it, once, and never goes
// back to the point it came from.
TEST_F(EchomailE2e, APointPacketOn101WaitsForThePointOf102) {
  const e2e::EchoNode& leaf = net->Node(101);
  const e2e::EchoNode& far = net->Node(102);
  Drop(leaf.Inbound(), "0000abcd",
       PointPacket(leaf, Message(leaf, 0x1234abcd, {"Hello from 101"}), leaf.PointPassword()));
  ASSERT_TRUE(net->Toss(101)) << net->Logs();
  ASSERT_TRUE(EchoNetwork::WaitUntil([&] { return !net->PointQueueFiles(102).empty(); }, 5s))
      << net->Logs();
  ASSERT_TRUE(net->WaitForRounds(102, 1, 5s)) << net->Logs();

  const std::vector<std::string> queued = net->PointQueueFiles(102);
  ASSERT_EQ(queued.size(), 1u) << net->Logs();
  EXPECT_EQ(queued[0], "00000009.flo");
  const std::vector<std::string> packets = FlowPackets(far.PointQueue() + "/" + queued[0]);
  ASSERT_EQ(packets.size(), 1u);
  std::string why;
  const auto packet = ftn::DecodePacket(ReadFileBytes(packets[0]), &why);
  ASSERT_TRUE(packet) << why;
  EXPECT_EQ(ftn::FormatFtnAddress(packet->header.from), far.Address());
  EXPECT_EQ(ftn::FormatFtnAddress(packet->header.to), far.PointAddress());
  EXPECT_EQ(packet->header.password, far.PointPassword());
  ASSERT_EQ(packet->messages.size(), 1u);
  const auto message = ftn::DecodeEchoMessage(packet->messages[0], &why);
  ASSERT_TRUE(message) << why;
  EXPECT_EQ(message->serial, 0x1234abcdu);
  EXPECT_EQ(ftn::FormatFtnAddress(message->origin), leaf.PointAddress());
  EXPECT_EQ(message->author, "Ann Caller");
  EXPECT_EQ(message->lines, std::vector<std::string>{"Hello from 101"});
  EXPECT_TRUE(net->PointQueueFiles(101).empty()) << net->Logs();
}

}  // namespace
}  // namespace tac
