// Each program started in an empty directory, as a sysop might before the set-up: only
// the full set-up may make gvtacbrd.cfg, so every other run leaves the directory empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/directory_snapshot.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

TEST(WithoutConfiguration, EveryRunButTheFullSetUpLeavesTheDirectoryEmpty) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string shown;  // on the local screen; empty: nothing at all
  };
  const std::string setUpFirst =
      "You must run GVTACSET.EXE before running GVTACBRD.EXE or TACSHOWR.EXE";
  const std::vector<Case> cases = {
      {"tacshowr", {}, 1, ""},
      {"gvtacbrd", {}, 1, setUpFirst},
      {"gvtacbrd", {"DOOR.SYS"}, 1, setUpFirst},
      {"gvtacbrd", {"--help", "me"}, 0, "Usage: gvtacbrd"},  // an option, never a file's name
      {"gvtacset", {"ON"}, 1, " 53 "},
      {"gvtacset", {"off"}, 1, " 53 "},
      {"tgrsweep", {}, 0, "NO *.BBS FILES FOUND!  NOTHING TO DO!"},
  };
  for (const Case& c : cases) {
    std::string what = c.program;
    for (const std::string& arg : c.args) what += " " + arg;
    SCOPED_TRACE(what);
    testing::TempDir dir;
    const testing::DirectorySnapshot before = testing::SnapshotDirectory(dir.path());
    e2e::E2eOptions options;
    options.program = c.program;
    options.args = c.args;
    options.work_dir = dir.path();
    e2e::E2eSession s(options);
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), c.status)) << s.Dump();
    if (c.shown.empty()) {
      for (int row = 1; row <= e2e::VtScreen::kRows; ++row) {
        EXPECT_EQ(s.LocalScreen().RowText(row).find_first_not_of(' '), std::string::npos)
            << s.Dump();
      }
    } else {
      EXPECT_TRUE(s.WaitForLocal(c.shown)) << s.Dump();
    }
    EXPECT_EQ(testing::DescribeChanges(before, testing::SnapshotDirectory(dir.path())), "");
  }
}

}  // namespace
}  // namespace tac
