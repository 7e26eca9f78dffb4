// gvhost echomail receive: the point's queue in the BSO outbound taken under the busy
// flag, the highest message given to the board, everything a stranger could plant there
// refused, and what was taken deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <string>
#include <vector>

#include "board/history_entry.h"
#include "board/operations.h"
#include "host/echomail/echomail_receive.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/host/echomail/echomail_fixture.h"

namespace tac::host {
namespace {

using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

constexpr const char* kQueue = "out/00010065.pnt";

class EchomailReceive : public EchomailBoard {
 protected:
  void SetUp() override {
    EchomailBoard::SetUp();
    mkdir(kQueue, 0755);
    char* real = realpath("out", nullptr);
    outbound = real;
    free(real);
  }

  // The queue's files, and what the board shows.
  static std::vector<std::string> Queue() { return ListDirectory(kQueue); }
  static std::string Shown() { return ReadFileBytes("gvtacbrd.txt"); }

  std::string outbound;  // its absolute path, as the tosser's flow files name it
};

TEST_F(EchomailReceive, TheHighestOfEveryQueuedMessageStandsAndWhatWasTakenIsDeleted) {
  // Packets of every kind the tosser leaves: .out and .hut packets, and a flow file
  // listing packets to delete and one to cut to nothing.
  WriteFileBytes(std::string(kQueue) + "/00000009.out",
                 PacketFor({FarMessage(now - 50, 1, "older"), FarMessage(now - 10, 3, "best")}));
  WriteFileBytes(std::string(kQueue) + "/00000009.HUT", PacketFor({FarMessage(now - 40, 2, "b")}));
  WriteFileBytes(std::string(kQueue) + "/a1.pkt", PacketFor({FarMessage(now - 30, 4, "c")}));
  WriteFileBytes(std::string(kQueue) + "/a2.pkt", PacketFor({FarMessage(now - 20, 5, "d")}));
  WriteFileBytes(std::string(kQueue) + "/00000009.flo",
                 "^" + outbound + "/00010065.pnt/a1.pkt\r\n#" + outbound +
                     "/00010065.pnt/a2.pkt\r\n~" + outbound + "/00010065.pnt/gone.pkt\r\n");
  // Another point's queue stays as it is.
  WriteFileBytes(std::string(kQueue) + "/0000000a.out", "not ours");

  const ReceiveOutcome outcome = TakeInQueued(settings, now);
  EXPECT_EQ(outcome.packets, 4u);
  EXPECT_EQ(outcome.refused, 0u);
  ASSERT_TRUE(outcome.takenIn);
  EXPECT_EQ(outcome.takenIn->outcome, board::TakeInOutcome::kStands);
  EXPECT_EQ(Shown(), "best\r\n");
  const board::HistoryEntry last = board::ReadMessageHistory().Entries.back();
  ASSERT_TRUE(last.Origin);
  EXPECT_EQ(last.Origin->Serial, 3u);
  EXPECT_EQ(last.Origin->BbsName, "Far Away BBS");
  // The truncated packet stays, empty; the busy flag is gone.
  EXPECT_EQ(Queue(), (std::vector<std::string>{"0000000a.out", "a2.pkt"}));
  EXPECT_EQ(ReadFileBytes(std::string(kQueue) + "/a2.pkt"), "");

  // The same message queued again changes nothing.
  WriteFileBytes(std::string(kQueue) + "/00000009.out",
                 PacketFor({FarMessage(now - 10, 3, "best")}));
  const std::string history = ReadFileBytes("gvtacbrd.his");
  EXPECT_EQ(TakeInQueued(settings, now).takenIn->outcome, board::TakeInOutcome::kAlreadyTaken);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.his"), history);
}

struct BadCase {
  const char* what;
  std::string bytes;
  bool keptAside;  // renamed .bad (no packet for the point); else taken and deleted
};

TEST_F(EchomailReceive, WhatIsNoMessageForThisPointChangesNothing) {
  ftn::EchoMessage foreign = FarMessage(now - 5, 1, "other area");
  foreign.area = "OTHERAREA";
  ftn::Packet fromElsewhere;
  fromElsewhere.header = {{21, 1, 102, 0}, kPoint, "SECRET", now};
  fromElsewhere.messages.push_back(ftn::EncodeEchoMessage(FarMessage(now - 5, 2, "x"), kPoint));
  ftn::Packet toAnotherPoint = fromElsewhere;
  toAnotherPoint.header = {kBoss, {21, 1, 101, 10}, "SECRET", now};
  ftn::PackedMessage garbled = ftn::EncodeEchoMessage(FarMessage(now - 5, 3, "x"), kPoint);
  garbled.text = "AREA:TACBOARD\rjust text\r";
  ftn::Packet garbledPacket;
  garbledPacket.header = {kBoss, kPoint, "SECRET", now};
  garbledPacket.messages.push_back(garbled);
  const std::vector<BadCase> cases = {
      {"a wrong password", PacketFor({FarMessage(now - 5, 4, "x")}, "GUESS"), true},
      {"from another node", ftn::EncodePacket(fromElsewhere), true},
      {"to another point", ftn::EncodePacket(toAnotherPoint), true},
      {"garbage", std::string(200, '\x07'), true},
      {"a truncated packet", PacketFor({FarMessage(now - 5, 5, "x")}).substr(0, 80), true},
      {"a foreign area", PacketFor({foreign}), false},
      {"a date two days ahead", PacketFor({FarMessage(now + 2 * 86400, 6, "future")}), false},
      {"no Tacboard message", ftn::EncodePacket(garbledPacket), false},
  };
  const std::string shown = Shown();
  const std::string history = ReadFileBytes("gvtacbrd.his");
  const std::string packet = std::string(kQueue) + "/00000009.out";
  const utimbuf settled{now - 120, now - 120};
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(packet, c.bytes);
    ASSERT_EQ(utime(packet.c_str(), &settled), 0);
    const ReceiveOutcome outcome = TakeInQueued(settings, now);
    EXPECT_GE(outcome.refused, 1u);
    EXPECT_FALSE(outcome.best);
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.his"), history);
    EXPECT_EQ(Queue(), c.keptAside ? std::vector<std::string>{"00000009.out.bad"}
                                   : std::vector<std::string>{});
    unlink((std::string(kQueue) + "/00000009.out.bad").c_str());
  }
  // A packet cut short that its tosser wrote a moment ago may still be being written: it
  // is left for the next pass, which takes it once whole.
  const std::string whole = PacketFor({FarMessage(now - 5, 7, "written in two goes")});
  WriteFileBytes(packet, whole.substr(0, whole.size() / 2));
  const ReceiveOutcome early = TakeInQueued(settings, now);
  EXPECT_EQ(early.refused, 0u);
  EXPECT_EQ(Queue(), std::vector<std::string>{"00000009.out"});
  WriteFileBytes(packet, whole);
  EXPECT_EQ(TakeInQueued(settings, now).takenIn->outcome, board::TakeInOutcome::kStands);
  EXPECT_EQ(Shown(), "written in two goes\r\n");
}

TEST_F(EchomailReceive, LinksFifosAndPathsOutsideTheOutboundAreRefusedNeverFollowed) {
  // A good packet outside the outbound, and ways to it: a flow file line naming it, one
  // climbing out with "..", one through a link, one whose ".." a NUL would end early, a
  // link in the queue; and a FIFO in the queue.
  const std::string outside = dir.path() + "/elsewhere.pkt";
  const std::string bytes = PacketFor({FarMessage(now - 5, 9, "planted")});
  WriteFileBytes(outside, bytes);
  ASSERT_EQ(symlink(outside.c_str(), (std::string(kQueue) + "/00000009.out").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (std::string(kQueue) + "/link.pkt").c_str()), 0);
  ASSERT_EQ(mkfifo((std::string(kQueue) + "/00000009.cut").c_str(), 0644), 0);
  ASSERT_EQ(mkdir("out/sub", 0755), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), "out/linkdir"), 0);
  WriteFileBytes(std::string(kQueue) + "/00000009.flo",
                 "^" + outside + "\n^" + outbound + "/sub/../../elsewhere.pkt\n^" + outbound +
                     "/00010065.pnt/link.pkt\n^" + outbound + "/linkdir/elsewhere.pkt\n" +
                     "^elsewhere.pkt\n^" + outbound + "/00010065.pnt/00000009.cut\n^" + outbound +
                     "/" + std::string("..\0x", 4) + "/elsewhere.pkt\n");
  const std::string shown = Shown();
  const ReceiveOutcome outcome = TakeInQueued(settings, now);
  EXPECT_EQ(outcome.packets, 0u);
  EXPECT_EQ(outcome.refused, 9u);
  EXPECT_EQ(Shown(), shown);
  EXPECT_EQ(ReadFileBytes(outside), bytes);
  // Every line was handled, so the flow file is gone; what a stranger planted stays.
  EXPECT_EQ(Queue(), (std::vector<std::string>{"00000009.cut", "00000009.out", "link.pkt"}));
}

TEST_F(EchomailReceive, ABusyFlagHeldLeavesEverythingAndAStaleOneIsTakenOver) {
  const std::string packet = std::string(kQueue) + "/00000009.out";
  const std::string flag = std::string(kQueue) + "/00000009.bsy";
  WriteFileBytes(packet, PacketFor({FarMessage(now - 5, 1, "queued")}));
  WriteFileBytes(flag, "1234\n");
  const std::string shown = Shown();
  ReceiveOutcome outcome = TakeInQueued(settings, now);
  EXPECT_TRUE(outcome.busy);
  EXPECT_EQ(Shown(), shown);
  EXPECT_EQ(Queue(), (std::vector<std::string>{"00000009.bsy", "00000009.out"}));
  EXPECT_EQ(ReadFileBytes(flag), "1234\n");

  // Left by a mailer that died two hours ago.
  const utimbuf old{now - 7200, now - 7200};
  ASSERT_EQ(utime(flag.c_str(), &old), 0);
  outcome = TakeInQueued(settings, now);
  EXPECT_FALSE(outcome.busy);
  EXPECT_EQ(Shown(), "queued\r\n");
  EXPECT_TRUE(Queue().empty());
}

TEST_F(EchomailReceive, AFailureBeforeTheBoardsChangeLeavesTheQueueForTheNextPass) {
  WriteFileBytes(std::string(kQueue) + "/00000009.out",
                 PacketFor({FarMessage(now - 5, 1, "kept")}));
  // The history is a FIFO someone planted: the board refuses to change the message.
  ASSERT_EQ(chmod(".", 0775), 0);
  unlink("gvtacbrd.his");
  ASSERT_EQ(mkfifo("gvtacbrd.his", 0644), 0);
  EXPECT_THROW(TakeInQueued(settings, now), Failure);
  EXPECT_EQ(Queue(), std::vector<std::string>{"00000009.out"});
  unlink("gvtacbrd.his");
  EXPECT_EQ(TakeInQueued(settings, now).takenIn->outcome, board::TakeInOutcome::kStands);
  EXPECT_EQ(Shown(), "kept\r\n");
  EXPECT_TRUE(Queue().empty());
}

}  // namespace
}  // namespace tac::host
