// gvhost echomail send: each caller's save goes out once as a packet the tosser reads,
// nothing while sharing or saving is off, and a history started afresh still sent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "board/network_message.h"
#include "board/operations.h"
#include "host/echomail/echomail_send.h"
#include "host/echomail/sent_mark.h"
#include "records/config_record.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/host/echomail/echomail_fixture.h"

namespace tac::host {
namespace {

using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The one message of the packet at `path`, read back as a tosser would.
ftn::EchoMessage SentMessage(const std::string& path, const std::string& bytes = {}) {
  std::string why;
  const std::optional<ftn::Packet> packet =
      ftn::DecodePacket(bytes.empty() ? ReadFileBytes(path) : bytes, &why);
  EXPECT_TRUE(packet) << why;
  if (!packet) return {};
  EXPECT_EQ(packet->header.from, kPoint);
  EXPECT_EQ(packet->header.to, kBoss);
  EXPECT_EQ(packet->header.password, "SECRET");
  EXPECT_EQ(packet->messages.size(), 1u);
  const std::optional<ftn::EchoMessage> message = ftn::DecodeEchoMessage(packet->messages[0], &why);
  EXPECT_TRUE(message) << why;
  return message ? *message : ftn::EchoMessage{};
}

// The lines of each message a pass sent, in the order sent.
using SentTexts = std::vector<std::vector<std::string>>;
SentTexts SentLines(const SendOutcome& outcome) {
  EXPECT_EQ(outcome.packets.size(), outcome.sent);
  SentTexts texts;
  for (const std::string& packet : outcome.packets) texts.push_back(SentMessage(packet).lines);
  return texts;
}

std::vector<board::HistoryEntry> History() {
  return board::ReadMessageHistory().Entries;
}

using EchomailSend = EchomailBoard;

TEST_F(EchomailSend, EachNewSaveGoesOutOnceAsAPacketThatReadsBackAsTheSave) {
  CallerSaves("ANN LEE", true, {"Hello from", "the Night Owl"});
  CallerSaves("BOB SECRET", false, {"who am I?"});
  SendOutcome outcome = SendNewSaves(settings, now);
  EXPECT_EQ(outcome.sent, 2u);
  std::vector<std::string> packets = Packets();
  ASSERT_EQ(packets, outcome.packets);
  ASSERT_EQ(packets.size(), 2u);
  // Nothing but the packets is left in the inbound: no scratch file.
  EXPECT_EQ(ListDirectory("in").size(), 2u);

  const std::vector<board::HistoryEntry> history = History();
  ASSERT_EQ(history.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const ftn::EchoMessage sent = SentMessage(packets[i]);
    EXPECT_EQ(sent.area, "TACBOARD");
    EXPECT_EQ(sent.origin, kPoint);
    EXPECT_EQ(sent.serial, board::LocalSerial(history[i]));
    EXPECT_EQ(sent.utcTime, *board::ParseUtcTimestamp(history[i].Time));
    EXPECT_EQ(sent.bbsName, "Night Owl BBS");
    EXPECT_EQ(sent.lines, history[i].Lines);
  }
  EXPECT_EQ(SentMessage(packets[0]).author, "ANN LEE");
  EXPECT_TRUE(SentMessage(packets[1]).anonymous);
  EXPECT_EQ(ReadFileBytes(packets[1]).find("BOB"), std::string::npos);

  // The mark names the last entry by id and time; a pass with nothing new sends nothing.
  EXPECT_EQ(ReadFileBytes(kSentMarkName), "2 " + history[1].Time + "\n");
  EXPECT_EQ(SendNewSaves(settings, now).sent, 0u);
  EXPECT_EQ(Packets().size(), 2u);

  // The tosser took the two; the next save is one packet more, named anew.
  for (const std::string& packet : packets) unlink(packet.c_str());
  CallerSaves("ANN LEE", true, {"again"});
  EXPECT_EQ(SentLines(SendNewSaves(settings, now)), SentTexts{{"again"}});
}

TEST_F(EchomailSend, OnlyTheDoorsSavesGoOutNeverAMessageTakenInOrTheSysopsChanges) {
  CallerSaves("ANN LEE", true, {"mine"});
  board::NetworkMessage far;
  far.key = {now + 10, {21, 1, 102, 9}, 77};
  far.bbsName = "Far Away BBS";
  far.author = "ZOE FAR";
  far.lines = {"from afar"};
  board::SetChangeSource({"gvhost", std::nullopt, "echomail"});
  ASSERT_EQ(board::TakeInNetworkMessage(far, kPoint, now).outcome, board::TakeInOutcome::kStands);
  board::SetChangeSource({"gvhost", std::nullopt, "THE SYSOP"});
  board::Revive();
  ASSERT_TRUE(board::Restore(1).refused.empty());
  EXPECT_EQ(SentLines(SendNewSaves(settings, now)), SentTexts{{"mine"}});
}

TEST_F(EchomailSend, NothingGoesOutWhileSharingOrSavingIsOffNorLaterWhenSwitchedOn) {
  CallerSaves("ANN LEE", true, {"while send is no"});
  EchomailSettings off = settings;
  off.send = false;
  SendOutcome outcome = SendNewSaves(off, now);
  EXPECT_EQ(outcome.sent, 0u);
  EXPECT_NE(outcome.note.find("send = no"), std::string::npos);

  ConfigRecord config = testing::SampleConfig();
  config.SavingOff = 1;  // gvtacset OFF
  testing::BoardFiles().Config(config);
  outcome = SendNewSaves(settings, now);
  EXPECT_EQ(outcome.sent, 0u);
  EXPECT_NE(outcome.note.find("gvtacset OFF"), std::string::npos);
  EXPECT_TRUE(Packets().empty());

  testing::BoardFiles().Config(testing::SampleConfig());
  EXPECT_EQ(SendNewSaves(settings, now).sent, 0u);
  CallerSaves("ANN LEE", true, {"with sending on"});
  EXPECT_EQ(SentLines(SendNewSaves(settings, now)), SentTexts{{"with sending on"}});
}

TEST_F(EchomailSend, AHistoryStartedAfreshIsToldByItsTimesAndItsSavesStillGoOut) {
  CallerSaves("ANN LEE", true, {"old one"});
  CallerSaves("ANN LEE", true, {"old two"});
  CallerSaves("ANN LEE", true, {"old three"});
  ASSERT_EQ(SendNewSaves(settings, now).sent, 3u);
  // The sysop starts the history afresh: its ids begin at 1 again, below the mark's 3.
  unlink("gvtacbrd.his");
  CallerSaves("ANN LEE", true, {"new one"});
  EXPECT_EQ(SentLines(SendNewSaves(settings, now)), SentTexts{{"new one"}});

  // A fresh history whose ids reach past the mark's: the entry with the mark's id has
  // another time, so the history is new and all its saves go out.
  WriteFileBytes(kSentMarkName, "2 2020-01-01T00:00:00Z\n");
  unlink("gvtacbrd.his");
  CallerSaves("ANN LEE", true, {"fresh 1"});
  CallerSaves("ANN LEE", true, {"fresh 2"});
  CallerSaves("ANN LEE", true, {"fresh 3"});
  EXPECT_EQ(SentLines(SendNewSaves(settings, now)),
            (SentTexts{{"fresh 1"}, {"fresh 2"}, {"fresh 3"}}));
  EXPECT_EQ(ReadFileBytes(kSentMarkName), "3 " + History().back().Time + "\n");
}

TEST_F(EchomailSend, AFirstPassSendsTheSavesMadeSinceTheSettingsWereWritten) {
  CallerSaves("ANN LEE", true, {"before sharing"});
  const utimbuf later{now + 3600, now + 3600};
  ASSERT_EQ(utime(kEchomailSettingsName, &later), 0);
  EXPECT_EQ(SendNewSaves(settings, now).sent, 0u);
  EXPECT_TRUE(Packets().empty());
  EXPECT_EQ(ReadFileBytes(kSentMarkName), "1 " + History().back().Time + "\n");

  unlink(kSentMarkName);
  const utimbuf earlier{now - 3600, now - 3600};
  ASSERT_EQ(utime(kEchomailSettingsName, &earlier), 0);
  EXPECT_EQ(SendNewSaves(settings, now).sent, 1u);
}

TEST_F(EchomailSend, TwoPassesAtOnceSendEachSaveOnce) {
  for (int i = 0; i < 20; ++i) CallerSaves("ANN LEE", true, {"save " + std::to_string(i)});
  // The path unit runs one pass at a time, but the sysop may start one by hand beside it.
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    int status = 0;
    try {
      SendNewSaves(settings, now);
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  const SendOutcome mine = SendNewSaves(settings, now);
  int status = -1;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Packets().size(), 20u);
  SentTexts texts;
  for (const std::string& packet : Packets()) texts.push_back(SentMessage(packet).lines);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
  EXPECT_LE(mine.sent, 20u);
}

TEST_F(EchomailSend, NothingIsWrittenThroughALinkInTheInboundsPlace) {
  ASSERT_EQ(rmdir("in"), 0);
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  ASSERT_EQ(symlink("elsewhere", "in"), 0);
  CallerSaves("ANN LEE", true, {"mine"});
  EXPECT_THROW(SendNewSaves(settings, now), Failure);
  EXPECT_TRUE(ListDirectory("elsewhere").empty());
  // Nothing was sent, so nothing is marked: the save goes once the inbound is right.
  EXPECT_FALSE(std::filesystem::exists(kSentMarkName));
  ASSERT_EQ(unlink("in"), 0);
  ASSERT_EQ(mkdir("in", 0755), 0);
  EXPECT_EQ(SentLines(SendNewSaves(settings, now)), SentTexts{{"mine"}});
}

TEST_F(EchomailSend, APacketNeverReplacesAFileInTheInbound) {
  // Every name the pass would try first is taken, by files and by a planted link.
  std::vector<std::string> before;
  for (uint32_t i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "in/%08x.pkt", static_cast<uint32_t>(now) + i);
    if (i == 1) {
      ASSERT_EQ(symlink("/nonexistent", name), 0);
    } else {
      WriteFileBytes(name, "someone else's");
    }
  }
  before = ListDirectory("in");
  CallerSaves("ANN LEE", true, {"mine"});
  EXPECT_EQ(SentLines(SendNewSaves(settings, now)), SentTexts{{"mine"}});
  EXPECT_EQ(ListDirectory("in").size(), before.size() + 1);
  for (const std::string& name : before) {
    if (name != before[1]) {
      EXPECT_EQ(ReadFileBytes("in/" + name), "someone else's");
    }
  }
}

}  // namespace
}  // namespace tac::host
