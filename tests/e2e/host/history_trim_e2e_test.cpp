// A long history cut back by a real change (gvhost message revive), stopped and killed at
// each step of the cut: the history left reads whole and loses no entry, and the next
// change finishes the cut; lines added while the copy is made are kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/history_file.h"
#include "records/file_replacement.h"
#include "records/shared_files_lock.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::EncodeHistoryLine;
using board::HistoryEntry;
using board::ParseHistory;
using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::vector<std::string> kSharedFiles = {"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.his",
                                               "gvtacbrd.hsz", "gvtacbrd.lck", "gvtacbrd.txt"};

HistoryEntry Entry(int64_t id, const std::string& by) {
  HistoryEntry entry;
  entry.Id = id;
  entry.Time = "2026-12-25T21:04:00Z";
  entry.Node = 1;
  entry.Program = "gvtacbrd";
  entry.By = entry.Author = by;
  entry.Lines = {"message " + std::to_string(id)};
  return entry;
}

std::string Entries(int64_t from, int64_t to) {
  std::string bytes;
  for (int64_t id = from; id <= to; ++id) bytes += EncodeHistoryLine(Entry(id, "Ann Caller"));
  return bytes;
}

std::vector<int64_t> Ids(const std::string& bytes) {
  std::vector<int64_t> ids;
  for (const HistoryEntry& entry : ParseHistory(bytes).Entries) ids.push_back(entry.Id);
  return ids;
}

std::vector<int64_t> Range(int64_t from, int64_t to) {
  std::vector<int64_t> ids;
  for (int64_t id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}

// 16 kept, 18 entries: the next change cuts the history to the newest 15, then enters
// its own.
class HistoryTrimE2e : public ::testing::Test {
 protected:
  HistoryTrimE2e() {
    std::filesystem::create_directory("shared");
    e2e::WriteBoard("shared");
    e2e::WriteMessage("shared", "a line");
    WriteFileBytes("shared/gvtacbrd.hsz", "16\r\n");
    WriteFileBytes("shared/gvtacbrd.his", Entries(1, 18));
  }

  // gvhost message revive, stopped at `step`.
  std::unique_ptr<e2e::E2eSession> StoppedRevive(const std::string& step) {
    e2e::E2eOptions options;
    options.program = "gvhost";
    options.args = {"message", "revive", "--dir", "shared"};
    options.work_dir = dir.path();
    options.env = {"TACBOARD_STOP_AT=" + step};
    auto s = std::make_unique<e2e::E2eSession>(options);
    EXPECT_TRUE(s->WaitForLocal("[stopped at " + step + "]")) << s->Dump();
    return s;
  }

  testing::TempDir dir;
};

TEST_F(HistoryTrimE2e, AKillAtEachStepLeavesAWholeHistoryAndTheNextChangeCutsIt) {
  struct Step {
    const char* step;
    bool renamed;  // the cut history in place
  };
  for (const Step& c :
       {Step{"trim-copied", false}, Step{"trim-flushed", false}, Step{"trim-renamed", true}}) {
    SCOPED_TRACE(c.step);
    WriteFileBytes("shared/gvtacbrd.his", Entries(1, 18));
    {
      auto revive = StoppedRevive(c.step);
      revive->Kill(SIGKILL);
      ASSERT_TRUE(revive->WaitExit().has_value());
    }
    EXPECT_EQ(ReadFileBytes("shared/gvtacbrd.his"), c.renamed ? Entries(4, 18) : Entries(1, 18));
    const e2e::Outcome revived = e2e::RunGvhost({"message", "revive", "--dir", "shared"});
    EXPECT_TRUE(e2e::ExitedWith(revived.status, 0)) << revived.err;
    const std::string after = ReadFileBytes("shared/gvtacbrd.his");
    EXPECT_TRUE(after.starts_with(Entries(4, 18)));
    EXPECT_EQ(Ids(after), Range(4, 19));
    EXPECT_EQ(ParseHistory(after).BrokenLines, 0u);
    EXPECT_EQ(ListDirectory("shared"), kSharedFiles);
  }
}

// Another node's change entered while the copy is made without the lock: the cut copies
// it under the lock, and the revive's own entry follows it.
TEST_F(HistoryTrimE2e, AnEntryAddedWhileTheCopyIsMadeIsKept) {
  auto revive = StoppedRevive("trim-copied");
  {
    std::filesystem::current_path("shared");
    const SharedFilesLock lock;
    board::ReplaceFilesWithEntry(lock, {}, Entry(19, "Bob Other"));
    std::filesystem::current_path(dir.path());
  }
  revive->Kill(SIGCONT);
  EXPECT_TRUE(e2e::ExitedWith(revive->WaitExit(), 0)) << revive->Dump();
  const std::string after = ReadFileBytes("shared/gvtacbrd.his");
  EXPECT_TRUE(after.starts_with(Entries(4, 18) + EncodeHistoryLine(Entry(19, "Bob Other"))));
  const std::vector<HistoryEntry> entries = ParseHistory(after).Entries;
  EXPECT_EQ(Ids(after), Range(4, 20));
  ASSERT_EQ(entries.size(), 17u);
  EXPECT_EQ(entries[15].By, "Bob Other");
  EXPECT_EQ(entries[16].Change, board::MessageChange::kRevive);
  EXPECT_EQ(ParseHistory(after).BrokenLines, 0u);
  EXPECT_EQ(ListDirectory("shared"), kSharedFiles);
}

}  // namespace
}  // namespace tac
