// Tacboard's message across a network of BBSes: real binkd and crashmail on three
// loopback nodes (tests/e2e/echomail/echo_network.h), a Tacboard point on each leaf whose
// callers save through the real door and see the message at logon through the real
// viewer; gvhost echomail send and receive between them and the network.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/history_entry.h"
#include "board/history_file.h"
#include "ftn/echo_message.h"
#include "ftn/ftn_address.h"
#include "ftn/packet.h"
#include "records/byte_fields.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/echomail/echo_network.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/board_files.h"
#include "tests/support/directory_snapshot.h"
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

const std::string kMenu = "Q]  Abort and quit back to BBS";
const std::string kPrompt = "Press any key to continue...";
// Long enough for a message to cross two hops, short enough for the test's minute.
constexpr auto kArrival = 5s;

// A leaf's board: the usual configuration, no message yet, the user index the door's
// hand start looks names up in (`users`), and callers.tmp for a caller with ANSI.
void WriteBoard(const e2e::EchoNode& leaf, const std::vector<std::string>& users) {
  const std::string dir = leaf.Tacboard();
  ConfigRecord config = testing::SampleConfig();
  config.WorkPath = FixedText(dir + "/", 60);
  config.DisplayPath = FixedText(dir + "/", 60);
  testing::WriteConfigFile(dir + "/gvtacbrd.cfg", config);
  testing::WriteStatusFile(dir + "/gvtacbrd.dat", StatusRecord{});
  std::string index;
  for (const std::string& name : users) {
    index += static_cast<char>(name.size());
    index += FixedText(name, 30);
  }
  WriteFileBytes(dir + "/GVUSERS.PTR", index);
  WriteFileBytes(dir + "/callers.tmp", "Dave Reader\r\nANSI\r\n");
}

// The door started by hand in a Tacboard directory, at its menu, with one message
// written and its save asked for.
class DoorCaller {
 public:
  DoorCaller(const std::string& dir, const std::string& name,
             const std::vector<std::string>& lines) {
    e2e::E2eOptions options;
    options.program = "gvtacbrd";
    options.work_dir = dir;
    s = std::make_unique<e2e::E2eSession>(options);
    EXPECT_TRUE(s->WaitForLocal("What is your name?")) << s->Dump();
    s->TypeLocal(name + "\r");
    EXPECT_TRUE(s->WaitForLocal(kMenu)) << s->Dump();
    EXPECT_TRUE(s->PressLocalAtMenu("e", "Line 1:")) << s->Dump();
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(s->WaitForLocal("Line " + std::to_string(i + 1) + ":")) << s->Dump();
      s->TypeLocal(lines[i] + "\r");
    }
    EXPECT_TRUE(s->WaitForLocal("Line " + std::to_string(lines.size() + 1) + ":")) << s->Dump();
    s->TypeLocal("/M\r");
    EXPECT_TRUE(s->WaitForLocal(kMenu)) << s->Dump();
    mark_ = s->LocalRaw().size();
    EXPECT_TRUE(s->PressLocalAtMenu("s", "Do you want to save this message?")) << s->Dump();
    EXPECT_TRUE(s->WaitForLocal("(Y/N)")) << s->Dump();
  }
  // Yes to the save, and to posting secretly or not.
  void Confirm(bool secret) {
    s->TypeLocal("y");
    ASSERT_TRUE(SentSinceMark("post secretly")) << s->Dump();
    s->TypeLocal(secret ? "y" : "n");
  }
  void WaitSaved() { ASSERT_TRUE(SentSinceMark("Message saved")) << s->Dump(); }

  std::unique_ptr<e2e::E2eSession> s;

 private:
  bool SentSinceMark(std::string_view text) {
    return s->WaitUntil([&] { return s->LocalRaw().find(text, mark_) != std::string::npos; });
  }
  size_t mark_ = 0;
};

void SaveThroughDoor(const e2e::EchoNode& leaf, const std::string& name,
                     const std::vector<std::string>& lines, bool secret = false) {
  DoorCaller caller(leaf.Tacboard(), name, lines);
  caller.Confirm(secret);
  caller.WaitSaved();
}

// A logon on a leaf through the viewer: the caller's screen at the prompt.
std::string LogonScreen(const e2e::EchoNode& leaf) {
  e2e::E2eOptions options;
  options.program = "tacshowr";
  options.work_dir = leaf.Tacboard();
  options.caller = true;
  e2e::E2eSession s(options);
  EXPECT_TRUE(s.WaitForRemote(kPrompt)) << s.Dump();
  const std::string screen = s.RemoteScreen().Text();
  s.TypeRemote("x");
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  return screen;
}

std::string Text(const e2e::EchoNode& leaf) {
  return ReadFileBytes(leaf.Tacboard() + "/gvtacbrd.txt");
}
bool Holds(const e2e::EchoNode& leaf, const std::string& line) {
  return Text(leaf).find(line + "\r\n") != std::string::npos;
}
std::vector<board::HistoryEntry> Saves(const e2e::EchoNode& leaf) {
  std::vector<board::HistoryEntry> saves;
  for (const board::HistoryEntry& entry :
       board::ReadHistory(leaf.Tacboard() + "/gvtacbrd.his").Entries) {
    if (entry.Change == board::MessageChange::kSave) saves.push_back(entry);
  }
  return saves;
}
// The board's own files: what a refused packet must leave as they were.
testing::DirectorySnapshot BoardFiles(const e2e::EchoNode& leaf) {
  testing::DirectorySnapshot board;
  for (const char* name : {"gvtacbrd.dat", "gvtacbrd.txt", "gvtacbrd.his"}) {
    board[name] = {"file", 0, 0, 0, ReadFileBytes(leaf.Tacboard() + "/" + name)};
  }
  return board;
}

// A packet queued for the point of `leaf` as its tosser queues one: the packet in the
// outbound, a flow file naming it in the point's directory.
void QueueForPoint(const e2e::EchoNode& leaf, const std::string& name, const std::string& bytes) {
  const std::string packet = leaf.Outbound() + "/" + name + ".pkt";
  WriteFileBytes(packet, bytes);
  std::filesystem::create_directories(leaf.PointQueue());
  WriteFileBytes(leaf.PointQueue() + "/00000009.flo", "^" + packet + "\n");
}

class EchoNetworkE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = e2e::MissingPeers();
    if (!missing.empty()) {
      GTEST_SKIP() << missing << " not installed (apt-get install binkd crashmail)";
    }
    e2e::EchoNetworkOptions options;
    options.root = dir.path();
    if (takeIn_) options.gvhost = e2e::ProgramPath("gvhost");
    net = std::make_unique<EchoNetwork>(options);
    WriteBoard(net->Node(101), {"ANN CALLER", "BOB SMITH", "CAROL SECRET"});
    WriteBoard(net->Node(102), {"BOB SMITH"});
    net->StartAll();
  }
  const e2e::EchoNode& Leaf(int n) const { return net->Node(n); }
  // A caller's save through the door on 101, sent, until 102's board holds its last line
  // and 102 has ended the round that took it in.
  void SaveOn101SeenOn102(const std::string& name, const std::vector<std::string>& lines,
                          bool secret = false) {
    SaveThroughDoor(Leaf(101), name, lines, secret);
    ASSERT_TRUE(net->Send(101)) << net->Logs();
    ASSERT_TRUE(Arrives(102, lines.back())) << net->Logs();
    ASSERT_TRUE(net->WaitForRounds(102, 1, kArrival)) << net->Logs();
  }
  // Until `leaf`'s message holds `line`.
  bool Arrives(int leaf, const std::string& line) {
    return EchoNetwork::WaitUntil([&] { return Holds(Leaf(leaf), line); }, kArrival);
  }

  testing::TempDir dir;
  std::unique_ptr<EchoNetwork> net;
  bool takeIn_ = true;
};

// The network alone: what the tosser queues for a point stays where it put it.
class EchoNetworkAloneE2e : public EchoNetworkE2e {
 protected:
  EchoNetworkAloneE2e() { takeIn_ = false; }
};

// The harness itself: a packet of 101's point, tossed on 101, goes through the hub and
// waits for 102's point in the outbound crashmail keeps for it, once, and never goes
// back to the point it came from.
TEST_F(EchoNetworkAloneE2e, APointPacketOn101WaitsForThePointOf102) {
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

// A caller's save on 101 is what a caller on 102 sees at logon, by its author, through
// the hub; it stands on 102 as it stands on 101, and nothing comes back to 101's point.
TEST_F(EchoNetworkE2e, ASaveOn101IsSeenAtLogonOn102) {
  SaveThroughDoor(Leaf(101), "Ann Caller", {"Pizza night on Friday", "Bring your own disks"});
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(net->Send(101)) << net->Logs();
  ASSERT_TRUE(Arrives(102, "Bring your own disks")) << net->Logs();
  std::cout << "save on 21:1/101 -> in the board of 21:1/102: "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count()
            << " s\n";

  const std::string screen = LogonScreen(Leaf(102));
  EXPECT_NE(screen.find("This message was sent by: Ann Caller"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Pizza night on Friday\nBring your own disks"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("It came from another BBS: " + Leaf(101).BbsName()), std::string::npos)
      << screen;
  EXPECT_EQ(Text(Leaf(102)), Text(Leaf(101)));
  const std::vector<board::HistoryEntry> here = Saves(Leaf(101));
  const std::vector<board::HistoryEntry> there = Saves(Leaf(102));
  ASSERT_EQ(here.size(), 1u);
  ASSERT_EQ(there.size(), 1u);
  ASSERT_TRUE(there[0].Origin);
  EXPECT_EQ(ftn::FormatFtnAddress(there[0].Origin->Address), Leaf(101).PointAddress());
  EXPECT_EQ(there[0].Origin->BbsName, Leaf(101).BbsName());
  EXPECT_EQ(there[0].Time, here[0].Time);
  EXPECT_EQ(there[0].Author, "Ann Caller");
  // 101 and the hub have ended their rounds: no copy waits for 101's own point.
  ASSERT_TRUE(net->WaitForRounds(EchoNetwork::kHub, 1, kArrival)) << net->Logs();
  EXPECT_TRUE(net->PointQueueFiles(101).empty()) << net->Logs();
  EXPECT_EQ(Saves(Leaf(101)).size(), 1u);
}

// A secret save leaves its BBS with no name: not in any packet the network carried, not
// in any file of the network or the far board; only the origin board keeps it.
TEST_F(EchoNetworkE2e, AnAnonymousSaveCarriesNoNameAnywhere) {
  ASSERT_NO_FATAL_FAILURE(SaveOn101SeenOn102("Carol Secret", {"Guess who wrote this"}, true));

  const std::string screen = LogonScreen(Leaf(102));
  EXPECT_NE(screen.find("This message was sent by: ?????"), std::string::npos) << screen;
  // Tossed on 101 (Tacboard's own), on the hub and on 102, and queued for 102's point.
  const std::vector<std::string> packets = net->SeenPackets();
  EXPECT_GE(packets.size(), 4u);
  for (const std::string& path : packets) {
    const auto packet = ftn::DecodePacket(ReadFileBytes(path));
    ASSERT_TRUE(packet) << path;
    for (const ftn::PackedMessage& message : packet->messages) EXPECT_EQ(message.from, "anonymous");
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    if (path.starts_with(Leaf(101).Tacboard() + "/")) continue;
    std::string bytes = ReadFileBytes(path);
    std::transform(bytes.begin(), bytes.end(), bytes.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(bytes.find("carol"), std::string::npos) << path;
  }
  const std::vector<board::HistoryEntry> there = Saves(Leaf(102));
  ASSERT_EQ(there.size(), 1u);
  EXPECT_FALSE(there[0].NameShown);
  EXPECT_EQ(there[0].Author, "");
  EXPECT_NE(ReadFileBytes(Leaf(101).Tacboard() + "/gvtacbrd.his").find("Carol Secret"),
            std::string::npos);
}

// The same message twice: sent again (nothing new to send), its packet tossed again on
// 101 (the hub's dupe ring drops it) and queued again for 102's point past every dupe
// ring. 102 takes it once: one entry, and the showings its callers counted stay.
TEST_F(EchoNetworkE2e, ARepeatedMessageIsTakenOnce) {
  ASSERT_NO_FATAL_FAILURE(SaveOn101SeenOn102("Bob Smith", {"Only once, please"}));
  LogonScreen(Leaf(102));
  const testing::DirectorySnapshot counted = BoardFiles(Leaf(102));
  ASSERT_EQ(testing::ReadStatusFile(Leaf(102).Tacboard() + "/gvtacbrd.dat").TimesShown, 1);
  std::vector<std::string> tossed;  // what 101's tosser read from its point: Tacboard's packet
  std::vector<std::string> queued;  // what 102's tosser queued for its point
  for (const std::string& path : net->SeenPackets()) {
    if (path.starts_with(Leaf(101).Seen())) tossed.push_back(path);
    if (path.starts_with(Leaf(102).Seen())) queued.push_back(path);
  }
  ASSERT_FALSE(tossed.empty());
  ASSERT_FALSE(queued.empty());

  ASSERT_TRUE(net->Send(101)) << net->Logs();
  std::filesystem::copy_file(tossed.front(), Leaf(101).Inbound() + "/again.pkt");
  ASSERT_TRUE(net->Toss(101)) << net->Logs();
  QueueForPoint(Leaf(102), "again", ReadFileBytes(queued.back()));
  const int rounds = net->Rounds(102);
  ASSERT_TRUE(net->Toss(102)) << net->Logs();
  ASSERT_TRUE(net->WaitForRounds(102, rounds + 1, kArrival));
  EXPECT_TRUE(net->PointQueueFiles(102).empty()) << net->Logs();
  EXPECT_EQ(BoardFiles(Leaf(102)), counted)
      << testing::DescribeChanges(counted, BoardFiles(Leaf(102)));
  EXPECT_EQ(Saves(Leaf(102)).size(), 1u);
}

// 102 down while 101's caller saves: the hub keeps the message for it, and 102, back up
// and polling its hub at start, catches up.
TEST_F(EchoNetworkE2e, ANodeDownAndBackCatchesUp) {
  net->Stop(102);
  SaveThroughDoor(Leaf(101), "Ann Caller", {"Are you there, 102?"});
  ASSERT_TRUE(net->Send(101)) << net->Logs();
  ASSERT_TRUE(net->WaitForRounds(EchoNetwork::kHub, 1, kArrival)) << net->Logs();
  EXPECT_FALSE(Holds(Leaf(102), "Are you there, 102?"));
  EXPECT_TRUE(std::filesystem::exists(net->Node(EchoNetwork::kHub).Outbound() + "/00010066.flo"))
      << net->Logs();

  net->Start(102);
  ASSERT_TRUE(net->PollUplinks(102)) << net->Logs();
  ASSERT_TRUE(Arrives(102, "Are you there, 102?")) << net->Logs();
  EXPECT_NE(LogonScreen(Leaf(102)).find("Are you there, 102?"), std::string::npos);
}

// Two callers on two BBSes save at the same moment; each message crosses the other on
// the way. Both boards end with the same message: the one of the higher (time, origin,
// serial), whatever order the packets came in.
TEST_F(EchoNetworkE2e, TwoSavesAtOnceLeaveTheSameMessageOnBoth) {
  DoorCaller ann(Leaf(101).Tacboard(), "Ann Caller", {"Ann was here"});
  DoorCaller bob(Leaf(102).Tacboard(), "Bob Smith", {"Bob was here"});
  ann.Confirm(false);
  bob.Confirm(false);
  ann.WaitSaved();
  bob.WaitSaved();
  std::thread sendAnn([&] { EXPECT_TRUE(net->Send(101)) << net->Logs(); });
  EXPECT_TRUE(net->Send(102)) << net->Logs();
  sendAnn.join();

  // Each board has taken the other's message in, or found it older than its own.
  const auto bothSeen = [&] {
    return Saves(Leaf(101)).size() + Saves(Leaf(102)).size() >= 3 &&
           Text(Leaf(101)) == Text(Leaf(102));
  };
  ASSERT_TRUE(EchoNetwork::WaitUntil(bothSeen, kArrival))
      << e2e::Printable(Text(Leaf(101))) << " / " << e2e::Printable(Text(Leaf(102))) << "\n"
      << net->Logs();
  ASSERT_TRUE(net->WaitForRounds(101, 2, kArrival)) << net->Logs();
  ASSERT_TRUE(net->WaitForRounds(102, 2, kArrival)) << net->Logs();
  EXPECT_EQ(Text(Leaf(101)), Text(Leaf(102)));
  const board::HistoryEntry annSave = Saves(Leaf(101)).front();
  const board::HistoryEntry bobSave = Saves(Leaf(102)).front();
  // Later time wins; at the same second, 21:1/102.9 is the higher origin.
  const bool bobStands = bobSave.Time >= annSave.Time;
  EXPECT_EQ(Text(Leaf(101)), bobStands ? "Bob was here\r\n" : "Ann was here\r\n");
  for (int leaf : EchoNetwork::Leaves()) {
    EXPECT_NE(LogonScreen(Leaf(leaf)).find(bobStands ? "Bob Smith" : "Ann Caller"),
              std::string::npos);
  }
}

// What a stranger or a broken tosser may put in the point's queue: a packet without the
// point's password, a message of another area, one dated two days ahead, bytes that are
// no packet, a packet cut short. None changes the board.
TEST_F(EchoNetworkE2e, ABadPacketChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(SaveOn101SeenOn102("Ann Caller", {"The standing message"}));
  const testing::DirectorySnapshot standing = BoardFiles(Leaf(102));

  const std::time_t now = std::time(nullptr);
  const auto fromHub = [&](const std::string& area, std::time_t when, const std::string& pw) {
    ftn::EchoMessage message = Message(Leaf(101), static_cast<uint32_t>(when), {"Bad news"});
    message.area = area;
    message.utcTime = when;
    ftn::Packet packet;
    packet.header.from = Address(Leaf(102).Address());
    packet.header.to = Address(Leaf(102).PointAddress());
    packet.header.password = pw;
    packet.header.created = now;
    packet.messages.push_back(ftn::EncodeEchoMessage(message, packet.header.to));
    return ftn::EncodePacket(packet);
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool reads;  // a whole packet: taken from the queue; else left for a pass to come,
                 // as one its tosser may still be writing
  };
  const Case cases[] = {
      {"wrong password", fromHub("TACBOARD", now + 60, "WRONG"), true},
      {"foreign area", fromHub("OTHERS", now + 60, Leaf(102).PointPassword()), true},
      {"two days ahead", fromHub("TACBOARD", now + 2 * 86400, Leaf(102).PointPassword()), true},
      {"garbage", std::string(200, '\x5a'), false},
      {"cut short", fromHub("TACBOARD", now + 60, Leaf(102).PointPassword()).substr(0, 90), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QueueForPoint(Leaf(102), "bad", c.bytes);
    ASSERT_TRUE(net->Toss(102)) << net->Logs();
    EXPECT_EQ(net->PointQueueFiles(102).empty(), c.reads) << net->Logs();
    EXPECT_EQ(BoardFiles(Leaf(102)), standing)
        << testing::DescribeChanges(standing, BoardFiles(Leaf(102)));
    std::filesystem::remove_all(Leaf(102).PointQueue());
  }
  // The same way in, with a packet that is good, does change it.
  QueueForPoint(Leaf(102), "good", fromHub("TACBOARD", now + 60, Leaf(102).PointPassword()));
  ASSERT_TRUE(net->Toss(102)) << net->Logs();
  EXPECT_TRUE(Holds(Leaf(102), "Bad news")) << net->Logs();
}

// Bad packets at the network's own door: a packet of 101's point without its password
// stays in 101's inbound, renamed .pkt.bad, and one dated two days ahead, which tossers
// pass on, is refused by 102's board. Neither reaches a caller on 102.
TEST_F(EchoNetworkE2e, APacketOfTheNetworkThatIsBadChangesNoBoard) {
  const e2e::EchoNode& leaf = Leaf(101);
  const std::time_t now = std::time(nullptr);
  ftn::EchoMessage ahead = Message(leaf, 0x00c0ffee, {"From the future"});
  ahead.utcTime = now + 2 * 86400;
  Drop(leaf.Inbound(), "0000beef",
       PointPacket(leaf, Message(leaf, 0x00bad000, {"No password"}), "WRONG"));
  ASSERT_TRUE(net->Toss(101)) << net->Logs();
  // crashmail keeps it aside, renamed, and sends nothing on.
  EXPECT_TRUE(std::filesystem::exists(leaf.Inbound() + "/0000beef.pkt.bad"))
      << ::testing::PrintToString(testing::ListDirectory(leaf.Inbound()));
  EXPECT_EQ(net->Rounds(EchoNetwork::kHub), 0);
  Drop(leaf.Inbound(), "0000cafe", PointPacket(leaf, ahead, leaf.PointPassword()));
  ASSERT_TRUE(net->Toss(101)) << net->Logs();
  ASSERT_TRUE(net->WaitForRounds(102, 1, kArrival)) << net->Logs();
  EXPECT_TRUE(net->PointQueueFiles(102).empty()) << net->Logs();
  EXPECT_TRUE(Saves(Leaf(102)).empty());
  EXPECT_EQ(testing::ReadStatusFile(Leaf(102).Tacboard() + "/gvtacbrd.dat").MsgPresent, 0);
  EXPECT_FALSE(std::filesystem::exists(Leaf(102).Tacboard() + "/gvtacbrd.txt"));
}

}  // namespace
}  // namespace tac
