// gvhost's commands on a Tacboard directory that the BBS's group may write, after one of
// its members planted a symbolic link in the place of a shared file or a lock file: the
// command fails with the reason on its standard error (the sysop's), and nothing outside
// the directory is written or made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/group_member.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::EncodeHistoryLine;
using board::HistoryEntry;
using board::MessageChange;

namespace fs = std::filesystem;
using e2e::RunGvhost;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kVictimBytes = "the sysop's own file\n";

HistoryEntry Entry(int64_t id, MessageChange change, std::vector<std::string> lines) {
  HistoryEntry entry;
  entry.Id = id;
  entry.Time = "2027-01-03T21:15:33Z";
  entry.Change = change;
  entry.Program = "gvtacbrd";
  entry.By = entry.Author = "Ann Lee";
  entry.Lines = std::move(lines);
  return entry;
}

TEST(PlantedFilesE2e, ACommandMeetingAPlantedLinkFailsAndWritesNothingOutside) {
  struct Case {
    const char* name;  // planted in the Tacboard directory
    std::vector<std::string> command;
  };
  const Case cases[] = {
      {"gvtacbrd.lck", {"message", "show"}},         {"gvtacbrd.lck", {"message", "revive"}},
      {"gvtacbrd.txt", {"message", "restore", "2"}}, {"gvtacbrd.dat", {"message", "restore", "2"}},
      {"gvtacbrd.cfg", {"message", "restore", "2"}}, {"gvtacbrd.his", {"message", "restore", "2"}},
      {"GVUSERS.LCK", {"users", "add", "Carl"}},     {"GVUSERS.PTR", {"users", "add", "Carl"}},
  };
  for (const Case& c : cases) {
    for (const char* target : {"victim", "dangling"}) {
      SCOPED_TRACE(std::string(c.name) + " a link to " + target + ", gvhost " + c.command[0] + " " +
                   c.command[1]);
      testing::TempDir dir;
      const std::string board = dir.path() + "/board";
      testing::MakeGroupDirectory(board);
      e2e::WriteBoard(board, {.Users = {"Sysop", "Ann Lee"}});
      e2e::WriteMessage(board, "hello world", "Ann Lee");
      WriteFileBytes(board + "/gvtacbrd.his",
                     EncodeHistoryLine(Entry(1, MessageChange::kReset, {})) +
                         EncodeHistoryLine(Entry(2, MessageChange::kSave, {"the old message"})));
      fs::create_directory("elsewhere");
      WriteFileBytes("elsewhere/victim", kVictimBytes);
      const std::string at = board + "/" + c.name;
      const std::string outside = dir.path() + "/elsewhere/" + target;
      ASSERT_TRUE(testing::AsGroupMember([&] {
        fs::remove(at);
        fs::create_symlink(outside, at);
      }));

      std::vector<std::string> args = c.command;
      args.insert(args.begin() + 2, {"--dir", board});
      const e2e::Outcome run = RunGvhost(args);
      ASSERT_TRUE(run.status);
      EXPECT_NE(run.status->code, 0) << run.out;
      EXPECT_NE(run.err.find(std::string(c.name) + " is a symbolic link"), std::string::npos)
          << run.err;
      EXPECT_EQ(ReadFileBytes("elsewhere/victim"), kVictimBytes);
      EXPECT_EQ(testing::ListDirectory("elsewhere"), std::vector<std::string>{"victim"});
      EXPECT_TRUE(fs::is_symlink(at));
    }
  }
}

}  // namespace
}  // namespace tac
