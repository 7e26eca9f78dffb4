// tgrsweep run in a directory of telegram files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

const char* const kBanner =
    "TGRSWEEP - Tacboard telegram sweeper. Please do not modify this program.";

struct SweepRun {
  bool ended = false;
  bool exitedWith0 = false;
  bool exitedWith1 = false;
  std::vector<std::string> rows;  // the screen's rows down to the last one with text
  std::string dump;
};

SweepRun Sweep(const testing::TempDir& dir) {
  e2e::E2eOptions options;
  options.program = "tgrsweep";
  options.work_dir = dir.path();
  e2e::E2eSession s(options);
  const auto status = s.WaitExit();
  SweepRun run;
  run.ended = status.has_value();
  run.exitedWith0 = e2e::ExitedWith(status, 0);
  run.exitedWith1 = e2e::ExitedWith(status, 1);
  int last = 0;
  for (int row = 1; row <= e2e::VtScreen::kRows; ++row) {
    if (!s.LocalScreen().RowText(row).empty()) last = row;
  }
  for (int row = 1; row <= last; ++row) {
    std::string text = s.LocalScreen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    run.rows.push_back(text);
  }
  run.dump = s.Dump();
  return run;
}

void Make(std::initializer_list<const char*> names) {
  for (const char* name : names) testing::WriteFileBytes(name, "telegram\r\n");
}

TEST(TgrsweepE2e, RemovesTheNumberedFilesOnly) {
  testing::TempDir dir;
  Make({"12.BBS", "345.bbs", "GUEST.BBS", "012.BBS", "0.BBS", "12A.BBS", "1E2.BBS", "-5.BBS",
        "9E99.BBS"});
  const SweepRun run = Sweep(dir);
  EXPECT_TRUE(run.exitedWith0) << run.dump;
  EXPECT_EQ(run.rows, (std::vector<std::string>{kBanner, "Removing 12.BBS", "Removing 1E2.BBS",
                                                "Removing 345.bbs", "All Done!"}))
      << run.dump;
  EXPECT_EQ(
      testing::ListDirectory(dir.path()),
      (std::vector<std::string>{"-5.BBS", "0.BBS", "012.BBS", "12A.BBS", "9E99.BBS", "GUEST.BBS"}));
}

TEST(TgrsweepE2e, OnlyAName) {
  testing::TempDir dir;
  Make({"GUEST.BBS"});
  const SweepRun run = Sweep(dir);
  EXPECT_TRUE(run.exitedWith0) << run.dump;
  EXPECT_EQ(run.rows,
            (std::vector<std::string>{kBanner, "All Done!", "No <X>.BBS files found to remove"}))
      << run.dump;
  EXPECT_EQ(testing::ListDirectory(dir.path()), std::vector<std::string>{"GUEST.BBS"});
}

TEST(TgrsweepE2e, NoBbsFiles) {
  testing::TempDir dir;
  Make({"notes.txt"});
  const SweepRun run = Sweep(dir);
  EXPECT_TRUE(run.exitedWith0) << run.dump;
  EXPECT_EQ(run.rows, (std::vector<std::string>{kBanner, "NO *.BBS FILES FOUND!  NOTHING TO DO!"}))
      << run.dump;
}

TEST(TgrsweepE2e, ReadOnlyFileStopsTheSweep) {
  testing::TempDir dir;
  Make({"12.BBS", "345.BBS", "7.BBS"});
  ASSERT_EQ(chmod("345.BBS", 0444), 0);
  const SweepRun run = Sweep(dir);
  EXPECT_TRUE(run.exitedWith1) << run.dump;
  EXPECT_EQ(run.rows,
            (std::vector<std::string>{kBanner, "Removing 12.BBS", "Removing 345.BBS", "Error  70"}))
      << run.dump;
  EXPECT_EQ(testing::ListDirectory(dir.path()), (std::vector<std::string>{"345.BBS", "7.BBS"}));
}

}  // namespace
}  // namespace tac
