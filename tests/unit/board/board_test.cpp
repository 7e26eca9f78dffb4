// The board: the snapshot (as a writer and as a reader without write rights) and the
// operations that change the message, on real files in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/history_file.h"
#include "board/message_rules.h"
#include "board/operations.h"
#include "board/snapshot.h"
#include "records/failure.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using testing::BoardFiles;
using testing::ListDirectory;
using testing::PresentMessage;
using testing::ReadFileBytes;
using testing::ReadStatusFile;
using testing::WriteFileBytes;

ConfigRecord Config(int16_t showLimit) {
  ConfigRecord config;
  config.ShowLimit = showLimit;
  config.UseDefault = 'Y';
  config.MaxLines = 5;
  return config;
}

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BoardFiles()
        .Config(Config(2))
        .Status(PresentMessage("ANN LEE", true, 2))
        .Text({"first line", "second line"});
    WriteFileBytes("gvtacbrd.dft", "the sysop's word\r\n");
  }

  testing::TempDir dir;
};

TEST_F(BoardTest, SnapshotReadsConfigurationStatusTextAndDefaultTogether) {
  const board::Snapshot snapshot = board::TakeSnapshot({.defaultMessage = true});
  EXPECT_EQ(snapshot.config.ShowLimit, 2);
  EXPECT_EQ(snapshot.status.Author, "ANN LEE" + std::string(23, ' '));
  EXPECT_EQ(snapshot.text, (std::vector<std::string>{"first line", "second line"}));
  EXPECT_FALSE(snapshot.textFailure);
  EXPECT_EQ(snapshot.defaultMessage, std::vector<std::string>{"the sysop's word"});
  EXPECT_FALSE(snapshot.unfinishedChange);

  // A message that is gone is reported where it would be shown, not thrown here.
  ASSERT_EQ(unlink("gvtacbrd.txt"), 0);
  const board::Snapshot missing = board::TakeSnapshot();
  EXPECT_TRUE(missing.text.empty());
  EXPECT_TRUE(missing.textFailure);
}

TEST_F(BoardTest, ReadOnlySnapshotWorksWhereTheReaderCannotWriteAndFinishesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  struct Case {
    const char* name;
    bool lockFile;
    bool marker;
  };
  for (Case c : {Case{"never locked", false, false}, Case{"locked before", true, false},
                 Case{"a change left half done", true, true}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir scratch;
    BoardFiles().Config(Config(2)).Status(PresentMessage("ANN LEE", true, 1)).Text({"shown"});
    if (c.lockFile) WriteFileBytes("gvtacbrd.lck", "");
    if (c.marker) {
      WriteFileBytes("gvtacbrd.sav", "4242\n" + scratch.path() + "/gvtacbrd.txt\n");
      WriteFileBytes("gvtacbrd.txt.new-4242", "the new text\r\n");
    }
    const std::vector<std::string> before = ListDirectory(scratch.path());
    ASSERT_EQ(chmod(scratch.path().c_str(), 0555), 0);

    // The writer's snapshot needs the right it lacks to make the lock file or finish the
    // change; the reader's needs none.
    if (!c.lockFile || c.marker) {
      EXPECT_THROW(board::TakeSnapshot({.access = board::Access::kWrite}), Failure);
    }
    const board::Snapshot snapshot = board::TakeSnapshot({.access = board::Access::kReadOnly});
    EXPECT_EQ(snapshot.config.ShowLimit, 2);
    EXPECT_EQ(snapshot.status.LineCount, 1);
    EXPECT_EQ(snapshot.text, std::vector<std::string>{"shown"});
    EXPECT_EQ(snapshot.unfinishedChange, c.marker);
    EXPECT_EQ(board::TakeSnapshot({.access = board::Access::kWriteIfAble}).text,
              std::vector<std::string>{"shown"});
    EXPECT_EQ(ListDirectory(scratch.path()), before);  // nothing made, finished or undone
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
  }
}

TEST_F(BoardTest, SaveRemoveAndRestoreLandOnDiskWithTheirEntries) {
  WriteFileBytes("gvtacbrd.dat", ReadFileBytes("gvtacbrd.dat") + "tail");

  // The caller's copy is stale: the save reads the record again under the lock and keeps
  // the spare byte the file holds.
  std::string withSpare = ReadFileBytes("gvtacbrd.dat");
  withSpare[35] = '\x33';
  WriteFileBytes("gvtacbrd.dat", withSpare);
  StatusRecord session = ReadStatusFile();
  session.Spare = 0x44;
  const StatusRecord saved =
      board::SavePublic(session, "BOB", false, {"new one", "new two", "new three"});
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "new one\r\nnew two\r\nnew three\r\n");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat").substr(39), "tail");
  const StatusRecord stored = ReadStatusFile();
  EXPECT_EQ(stored.Author, "BOB" + std::string(27, ' '));
  EXPECT_EQ(stored.NameShown, 0);
  EXPECT_EQ(stored.LineCount, 3);
  EXPECT_EQ(stored.MsgPresent, 1);
  EXPECT_EQ(stored.Spare, 0x33);
  EXPECT_EQ(EncodeStatus(saved), EncodeStatus(stored));

  const std::optional<StatusRecord> removed = board::Remove();
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->LineCount, 3);
  EXPECT_EQ(ReadStatusFile().MsgPresent, 0);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "new one\r\nnew two\r\nnew three\r\n");
  // With no message there is nothing to take down, and nothing changes.
  const std::string removedStatus = ReadFileBytes("gvtacbrd.dat");
  const std::string twoEntries = ReadFileBytes("gvtacbrd.his");
  EXPECT_FALSE(board::Remove());
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), removedStatus);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.his"), twoEntries);

  // The restore reads the entry under the lock; the spare byte as the file holds it stays.
  withSpare = ReadFileBytes("gvtacbrd.dat");
  withSpare[35] = '\x5a';
  WriteFileBytes("gvtacbrd.dat", withSpare);
  const board::Restored restored = board::Restore(1);
  ASSERT_TRUE(restored.entry);
  EXPECT_EQ(restored.refused, "");
  EXPECT_EQ(restored.entry->Author, "BOB");
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "new one\r\nnew two\r\nnew three\r\n");
  EXPECT_EQ(ReadStatusFile().Spare, 0x5a);
  EXPECT_EQ(ReadStatusFile().MsgPresent, 1);
  EXPECT_EQ(ReadStatusFile().NameShown, 0);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat").substr(39), "tail");

  // Each change entered in the history, with the message it concerned.
  const board::HistoryContents history = board::ReadMessageHistory();
  ASSERT_EQ(history.Entries.size(), 3u);
  EXPECT_EQ(history.Entries[0].Change, board::MessageChange::kSave);
  EXPECT_FALSE(history.Entries[0].NameShown);
  EXPECT_EQ(history.Entries[1].Change, board::MessageChange::kRemove);
  EXPECT_EQ(history.Entries[1].Author, "BOB");
  EXPECT_EQ(history.Entries[1].Lines,
            (std::vector<std::string>{"new one", "new two", "new three"}));
  EXPECT_EQ(history.Entries[2].Change, board::MessageChange::kRestore);
  EXPECT_EQ(history.Entries[2].Id, 3);
  EXPECT_EQ(history.Entries[2].Lines, history.Entries[0].Lines);
}

TEST_F(BoardTest, RestoreFindsOnlyAWholeEntryWithLinesAndPutsBackOnlyACallersMessage) {
  const std::string status = ReadFileBytes("gvtacbrd.dat");
  const std::string text = ReadFileBytes("gvtacbrd.txt");
  board::HistoryEntry reset;
  reset.Id = 1;
  reset.Change = board::MessageChange::kReset;
  board::HistoryEntry tooLong;
  tooLong.Id = 2;
  tooLong.Author = "EVE";
  tooLong.Lines = std::vector<std::string>(6, "a line");  // the configuration allows 5
  WriteFileBytes("gvtacbrd.his", board::EncodeHistoryLine(reset) + "not an entry\n" +
                                     board::EncodeHistoryLine(tooLong));
  const std::string history = ReadFileBytes("gvtacbrd.his");
  for (const int64_t id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    const board::Restored restored = board::Restore(id);
    EXPECT_EQ(restored.entry.has_value(), id == 2);
    EXPECT_EQ(restored.refused.empty(), id != 2);
    EXPECT_EQ(restored.brokenNote, "gvtacbrd.his: 1 broken line skipped (the first is line 2)");
    EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), status);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), text);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.his"), history);
  }
}

TEST_F(BoardTest, TheSwitchRewritesTheConfigurationAloneAndEntersNothing) {
  WriteFileBytes("gvtacbrd.cfg", ReadFileBytes("gvtacbrd.cfg") + "beyond");
  {
    board::ConfigEdit edit;
    ConfigRecord config = edit.config();
    EXPECT_EQ(config.SavingOff, 0);
    config.SavingOff = 1;
    edit.Write(config);
  }
  const std::string stored = ReadFileBytes("gvtacbrd.cfg");
  EXPECT_EQ(stored.substr(stored.size() - 6), "beyond");
  EXPECT_EQ(board::TakeSnapshot().config.SavingOff, 1);
  EXPECT_FALSE(std::filesystem::exists("gvtacbrd.his"));
}

TEST_F(BoardTest, ShowingsCountOnlyTheSameMessageAndExpireItPastTheLimit) {
  const board::Snapshot shown = board::TakeSnapshot();
  const board::Showing showing{shown.status, shown.text};
  struct Expect {
    int16_t timesShown;
    uint8_t expired;
  };
  for (Expect e : {Expect{1, 0}, Expect{2, 0}, Expect{3, 1}}) {
    SCOPED_TRACE(e.timesShown);
    board::CountShowing(showing, 2);
    const StatusRecord stored = ReadStatusFile();
    EXPECT_EQ(stored.TimesShown, e.timesShown);
    EXPECT_EQ(stored.Expired, e.expired);
    EXPECT_EQ(stored.FirstSeen, 1);
  }

  // A message saved since the showing stays as its door wrote it.
  board::SavePublic(ReadStatusFile(), "ANN LEE", true, {"first line", "other line"});
  const std::string saved = ReadFileBytes("gvtacbrd.dat");
  board::CountShowing(showing, 2);
  board::CountShowing(std::nullopt, 2);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), saved);

  // The sysop's revival shows it from its first time again.
  const StatusRecord revived = board::Revive();
  EXPECT_EQ(revived.TimesShown, 1);
  EXPECT_EQ(ReadStatusFile().Expired, 0);
}

// The sysop's revival is one rule for the door's ! and gvhost: the count set to 1 and the
// expiry cleared on the record as it is in the file, every other byte kept, a message
// present or not; only a message revived is entered in the history.
TEST_F(BoardTest, RevivalSetsTheCountOnEveryStatusAndEntersOnlyAMessage) {
  struct Case {
    const char* name;
    uint8_t msgPresent, expired;
    int16_t timesShown;
    bool entered;
  } cases[] = {
      {"expired message", 1, 1, 12, true},
      {"current message", 1, 0, 0, true},
      {"no message, counts left over", 0, 1, 12, false},
      {"no message, all zero", 0, 0, 0, false},
      {"a garbled presence byte", 2, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir scratch;
    StatusRecord status = PresentMessage("ANN LEE", false, 1);
    status.MsgPresent = c.msgPresent;
    status.Expired = c.expired;
    status.TimesShown = c.timesShown;
    status.FirstSeen = 1;
    status.Spare = 0x77;
    BoardFiles().Config(Config(2)).Status(status).Text({"kept"});
    const std::string before = ReadFileBytes("gvtacbrd.dat");
    WriteFileBytes("gvtacbrd.dat", before + "tail");

    const StatusRecord revived = board::Revive();
    std::string expected = before;
    expected[31] = 0;  // Expired
    expected[32] = 1;  // TimesShown, low byte first
    expected[33] = 0;
    EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), expected + "tail");
    EXPECT_EQ(board::HoldsMessage(revived), c.entered);
    EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), "kept\r\n");
    const board::HistoryContents history = board::ReadHistory("gvtacbrd.his");
    ASSERT_EQ(history.Entries.size(), c.entered ? 1u : 0u);
    if (c.entered) {
      EXPECT_EQ(history.Entries[0].Change, board::MessageChange::kRevive);
      EXPECT_EQ(history.Entries[0].Author, "ANN LEE");
      EXPECT_EQ(history.Entries[0].Lines, std::vector<std::string>{"kept"});
    }
  }
}

}  // namespace
}  // namespace tac
