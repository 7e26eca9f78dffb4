// The message shared with other BBSes: which message stands whatever the order of
// arrival, a local save dated past it, what is refused or ignored, and the history's
// fields of a message taken in, on real files in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "board/history_file.h"
#include "board/network_message.h"
#include "board/operations.h"
#include "board/snapshot.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac::board {
namespace {

using testing::BoardFiles;
using testing::PresentMessage;
using testing::ReadFileBytes;
using testing::ReadStatusFile;
using testing::WriteFileBytes;

const ftn::FtnAddress kOwn{21, 1, 101, 9};

ftn::FtnAddress Address(const char* text) {
  return *ftn::ParseFtnAddress(text);
}

NetworkMessage Message(std::time_t time, const char* origin, uint32_t serial,
                       std::vector<std::string> lines) {
  NetworkMessage message;
  message.key = {time, Address(origin), serial};
  message.bbsName = "Far Away BBS";
  message.author = "ZOE FAR";
  message.lines = std::move(lines);
  return message;
}

// The shared files as bytes: what "nothing changed" compares.
std::array<std::string, 3> Disk() {
  return {ReadFileBytes("gvtacbrd.dat"), ReadFileBytes("gvtacbrd.txt"),
          ReadFileBytes("gvtacbrd.his")};
}

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class NetworkMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  static void Fresh() {
    ConfigRecord config = testing::SampleConfig();
    config.MaxLines = 4;
    config.ShowLimit = 2;
    BoardFiles().Config(config).Status(PresentMessage("ANN LEE", true, 1)).Text({"local"});
  }

  testing::TempDir dir;
  const std::time_t now = std::time(nullptr);
};

TEST_F(NetworkMessageTest, TheHighestKeyStandsWhateverTheOrderOfArrival) {
  // Of one time: B beats A on the origin compared number by number (1/100 after 1/99,
  // though "99" sorts after "100" as text) despite its lower serial; C beats B on its
  // serial alone. (The time comes first: see the local save's test below.)
  const std::vector<NetworkMessage> messages = {
      Message(now - 60, "21:1/99", 900, {"from A"}),
      Message(now - 60, "21:1/100", 1, {"from B"}),
      Message(now - 60, "21:1/100", 2, {"from C"}),
  };
  std::array<size_t, 3> order = {0, 1, 2};
  do {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
    testing::TempDir scratch;
    Fresh();
    size_t highest = 0;
    for (size_t step = 0; step < order.size(); ++step) {
      const size_t i = order[step];
      const TakenIn taken = TakeInNetworkMessage(messages[i], kOwn, now);
      const bool stands = step == 0 || i > highest;
      EXPECT_EQ(taken.outcome, stands ? TakeInOutcome::kStands : TakeInOutcome::kOlder);
      highest = std::max(highest, i);
    }
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "from C\r\n");
    const std::optional<HistoryEntry> standing = StandingSave("gvtacbrd.his");
    ASSERT_TRUE(standing && standing->Origin);
    EXPECT_EQ(*standing->Origin, (NetworkOrigin{Address("21:1/100"), 2, "Far Away BBS"}));
    EXPECT_EQ(SaveKey(*standing, kOwn), messages[2].key);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(NetworkMessageTest, ALocalSaveIsDatedPastANewerNetworkMessageAndStands) {
  // From a BBS whose clock runs an hour ahead.
  ASSERT_EQ(TakeInNetworkMessage(Message(now + 3600, "21:1/102", 7, {"ahead"}), kOwn, now).outcome,
            TakeInOutcome::kStands);
  SavePublic(ReadStatusFile(), "BOB", true, {"mine"});
  SavePublic(ReadStatusFile(), "BOB", true, {"mine again"});
  const HistoryContents history = ReadMessageHistory();
  ASSERT_EQ(history.Entries.size(), 3u);
  EXPECT_EQ(history.Entries[1].Time, UtcTimestamp(now + 3601));
  EXPECT_FALSE(history.Entries[1].Origin);
  // A save in the same second still comes after: its time, and so its serial, differ.
  EXPECT_EQ(history.Entries[2].Time, UtcTimestamp(now + 3602));
  EXPECT_NE(LocalSerial(history.Entries[2]), LocalSerial(history.Entries[1]));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "mine again\r\n");

  // Newer than the clock, older than the local save (though from a higher origin, 1/102
  // after 1/101.9: the time comes first): nothing changes.
  const auto before = Disk();
  EXPECT_EQ(TakeInNetworkMessage(Message(now + 3601, "21:1/102", 8, {"late"}), kOwn, now).outcome,
            TakeInOutcome::kOlder);
  // This BBS's own save echoed back is the standing message itself.
  const NetworkMessage echoed =
      Message(now + 3602, "21:1/101.9", LocalSerial(history.Entries[2]), {"mine again"});
  EXPECT_EQ(TakeInNetworkMessage(echoed, kOwn, now).outcome, TakeInOutcome::kAlreadyTaken);
  EXPECT_EQ(Disk(), before);
}

TEST_F(NetworkMessageTest, AMessageTakenTwiceIsIgnoredAndARemovedOneIsReplacedOnlyByANewer) {
  const NetworkMessage first = Message(now - 10, "21:1/102", 41, {"first"});
  ASSERT_EQ(TakeInNetworkMessage(first, kOwn, now).outcome, TakeInOutcome::kStands);
  Revive();
  ASSERT_TRUE(Remove());
  // The sysop's revive and removal of it name where it came from, as its entry does.
  const HistoryContents sysops = ReadMessageHistory();
  ASSERT_EQ(sysops.Entries.size(), 3u);
  for (const HistoryEntry& entry : sysops.Entries) {
    EXPECT_EQ(entry.Origin, sysops.Entries[0].Origin) << ChangeName(entry.Change);
  }
  ASSERT_TRUE(sysops.Entries[0].Origin);
  const auto removed = Disk();
  // Passed on twice, or once more under another date: still the message taken, and the
  // sysop's removal stands.
  NetworkMessage redated = first;
  redated.key.utcTime += 5;
  for (const NetworkMessage& again : {first, redated}) {
    EXPECT_EQ(TakeInNetworkMessage(again, kOwn, now).outcome, TakeInOutcome::kAlreadyTaken);
    EXPECT_EQ(Disk(), removed);
  }
  // A newer message replaces the removed one.
  ASSERT_EQ(TakeInNetworkMessage(Message(now - 9, "21:1/102", 42, {"second"}), kOwn, now).outcome,
            TakeInOutcome::kStands);
  EXPECT_EQ(ReadStatusFile().MsgPresent, 1);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "second\r\n");
}

TEST_F(NetworkMessageTest, ARefusedMessageChangesNothingOnDisk) {
  struct Case {
    const char* name;
    void (*change)(NetworkMessage&);
    const char* refused;
  };
  const Case cases[] = {
      {"more than a day ahead", [](NetworkMessage& m) { m.key.utcTime += 24 * 3600 + 1; },
       "more than a day ahead of this BBS's clock"},
      {"more lines than the configuration's",
       [](NetworkMessage& m) { m.lines.assign(5, "a line"); }, "it holds 5 lines"},
      {"no line", [](NetworkMessage& m) { m.lines.clear(); }, "it holds no line"},
      {"a line too long", [](NetworkMessage& m) { m.lines[0] = std::string(71, 'x'); },
       "its line 1 holds 71 characters"},
      {"an escape in a line", [](NetworkMessage& m) { m.lines[0] = "\x1b[2J"; },
       "its line 1 holds the control code 27"},
      {"a shown author without a name", [](NetworkMessage& m) { m.author.clear(); },
       "it shows its author but names none"},
      {"an author's name too long", [](NetworkMessage& m) { m.author = std::string(36, 'A'); },
       "its author's name holds 36 characters"},
      {"an escape in the BBS's name", [](NetworkMessage& m) { m.bbsName = "Far\x1b[2J"; },
       "its BBS's name holds the control code 27"},
  };
  const auto before = Disk();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkMessage message = Message(now, "21:1/102", 1, {"fine"});
    c.change(message);
    const TakenIn taken = TakeInNetworkMessage(message, kOwn, now);
    EXPECT_EQ(taken.outcome, TakeInOutcome::kRefused);
    EXPECT_NE(taken.refused.find(c.refused), std::string::npos) << taken.refused;
    EXPECT_EQ(Disk(), before);
  }
  // A day ahead exactly may stand; an anonymous author's name is never asked for.
  NetworkMessage anonymous = Message(now + 24 * 3600, "21:1/102", 1, {"fine"});
  anonymous.author.clear();
  anonymous.nameShown = false;
  EXPECT_EQ(TakeInNetworkMessage(anonymous, kOwn, now).outcome, TakeInOutcome::kStands);
}

TEST_F(NetworkMessageTest, AMessageTakenInStartsUnseenUnderTheLocalLimitWithItsOriginEntered) {
  StatusRecord shownOut = ReadStatusFile();
  shownOut.TimesShown = 9;
  shownOut.Expired = 1;
  shownOut.FirstSeen = 1;
  shownOut.Spare = 0x33;
  testing::WriteStatusFile("gvtacbrd.dat", shownOut);
  WriteFileBytes("gvtacbrd.dat", ReadFileBytes("gvtacbrd.dat") + "tail");

  NetworkMessage anonymous = Message(now, "21:1/102", 0xCAFE, {"one", "two"});
  anonymous.author = "";
  anonymous.nameShown = false;
  ASSERT_EQ(TakeInNetworkMessage(anonymous, kOwn, now).outcome, TakeInOutcome::kStands);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), Text({"one", "two"}));
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat").substr(StatusRecord::kSize), "tail");
  const StatusRecord status = ReadStatusFile();
  EXPECT_EQ(status.Author, std::string(30, ' '));
  EXPECT_EQ(status.NameShown, 0);
  EXPECT_EQ(status.Expired, 0);
  EXPECT_EQ(status.TimesShown, 0);
  EXPECT_EQ(status.FirstSeen, 0);
  EXPECT_EQ(status.Spare, 0x33);
  EXPECT_EQ(status.MsgPresent, 1);
  EXPECT_EQ(status.LineCount, 2);

  // Shown past this BBS's own limit of 2, it expires here.
  const Showing shown{status, {"one", "two"}};
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(CountShowing(shown, 2).status.Expired, i > 2 ? 1 : 0);

  const std::string line = EncodeHistoryLine(*StandingSave("gvtacbrd.his"));
  EXPECT_NE(line.find("\"change\":\"save\",\"node\":null,\"program\":\"gvhost\","
                      "\"by\":\"Far Away BBS\",\"author\":\"\",\"shown\":false,"
                      "\"lines\":[\"one\",\"two\"],\"origin\":\"21:1/102\",\"serial\":51966,"
                      "\"bbs\":\"Far Away BBS\"}\n"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("\"time\":\"" + UtcTimestamp(now) + "\""), std::string::npos);
}

TEST_F(NetworkMessageTest, TheSnapshotTellsWhereTheTextItReadCameFrom) {
  auto origin = [] { return TakeSnapshot({.origin = true}).origin; };
  EXPECT_FALSE(origin());  // a board whose history has no entry
  ASSERT_EQ(TakeInNetworkMessage(Message(now, "21:1/102", 5, {"far"}), kOwn, now).outcome,
            TakeInOutcome::kStands);
  const NetworkOrigin far{Address("21:1/102"), 5, "Far Away BBS"};
  EXPECT_EQ(origin(), far);
  EXPECT_FALSE(TakeSnapshot().origin);  // only when asked for
  Revive();
  EXPECT_EQ(origin(), far);  // the same text, shown again
  SavePublic(ReadStatusFile(), "BOB", true, {"near"});
  EXPECT_FALSE(origin());
  // Put back, it still shows where it came from, and its restore's entry says so.
  ASSERT_EQ(Restore(1).refused, "");
  EXPECT_EQ(origin(), far);
  EXPECT_EQ(ReadMessageHistory().Entries.back().Origin, far);
  // The standing message is still the local save: a restore changes no key.
  EXPECT_FALSE(StandingSave("gvtacbrd.his")->Origin);
  // A text changed by hand is no longer the one that came.
  WriteFileBytes("gvtacbrd.txt", "changed\r\n");
  EXPECT_FALSE(origin());
}

TEST(NetworkHistoryEntry, TheOriginsMembersAreWrittenOnlyForANetworkMessageAndReadBack) {
  HistoryEntry local;
  local.Id = 3;
  local.Time = "2027-01-03T23:00:00Z";
  local.Program = "gvtacbrd";
  local.Lines = {"hi"};
  const std::string localLine = EncodeHistoryLine(local);
  EXPECT_EQ(localLine,
            "{\"id\":3,\"time\":\"2027-01-03T23:00:00Z\",\"change\":\"save\",\"node\":null,"
            "\"program\":\"gvtacbrd\",\"by\":\"\",\"author\":\"\",\"shown\":true,"
            "\"lines\":[\"hi\"]}\n");

  HistoryEntry taken = local;
  taken.Origin = NetworkOrigin{Address("21:1/102.3"), 4294967295u, "Caf\x82 BBS"};
  const std::string line = EncodeHistoryLine(taken);
  const std::string body = line.substr(0, line.size() - 1);
  EXPECT_EQ(line, localLine.substr(0, localLine.size() - 2) +
                      ",\"origin\":\"21:1/102.3\",\"serial\":4294967295,"
                      "\"bbs\":\"Caf\u00e9 BBS\"}\n");
  ASSERT_TRUE(ParseHistoryLine(body));
  EXPECT_EQ(ParseHistoryLine(body)->Origin, taken.Origin);
  EXPECT_EQ(MessageId(*taken.Origin), "21:1/102.3 ffffffff");

  struct Case {
    const char* name;
    std::string line;
    bool reads;
  };
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string changed = body;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  const Case cases[] = {
      {"a member this reader does not know", replaced("\"bbs\"", "\"later\":[],\"bbs\""), true},
      {"an origin without its BBS's name", replaced(",\"bbs\":\"Caf\u00e9 BBS\"", ""), true},
      {"a serial without an origin", replaced("\"origin\":\"21:1/102.3\",", ""), true},
      {"an origin without its serial", replaced("\"serial\":4294967295,", ""), false},
      {"a serial past 32 bits", replaced("4294967295", "4294967296"), false},
      {"an origin that is no address", replaced("21:1/102.3", "21:1"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseHistoryLine(c.line).has_value(), c.reads);
  }
  // A line written before origins were kept reads as this BBS's own message.
  const std::optional<HistoryEntry> old =
      ParseHistoryLine(localLine.substr(0, localLine.size() - 1));
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->Origin);
  EXPECT_EQ(SaveKey(*old, kOwn), (MessageKey{1799017200, kOwn, LocalSerial(*old)}));
}

// A local save's serial is never given twice: not for the growing times of one history,
// nor for a history started afresh that dates its first save to a second the old one had
// dated a save ahead to.
TEST(NetworkHistoryEntry, LocalSerialsDifferForEverySaveOfOneHistoryAndAcrossAFreshStart) {
  auto save = [](int64_t id, std::time_t when) {
    HistoryEntry entry;
    entry.Id = id;
    entry.Time = UtcTimestamp(when);
    return LocalSerial(entry);
  };
  const std::time_t t = 1799017200;
  std::set<uint32_t> serials;
  for (int64_t id = 1; id <= 40; ++id) serials.insert(save(499 + id, t + id));
  EXPECT_EQ(serials.size(), 40u);
  EXPECT_NE(save(1, t + 5), save(504, t + 5));
  EXPECT_EQ(save(7, t), save(7, t));  // the same entry sent again is the same message
}

TEST(NetworkHistoryEntry, TimesReadBackOnlyInTheShapeTheyAreWritten) {
  for (const std::time_t when :
       {std::time_t{0}, std::time_t{1799017200}, std::time_t{4102444799}}) {
    EXPECT_EQ(ParseUtcTimestamp(UtcTimestamp(when)), when);
  }
  for (const char* text :
       {"2027-01-03T23:00:00", "2027-13-03T23:00:00Z", "2027-02-30T23:00:00Z",
        "2027-01-03 23:00:00Z", "2027-01-03T23:00:0xZ", "1969-12-31T23:59:59Z", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseUtcTimestamp(text));
  }
}

}  // namespace
}  // namespace tac::board
