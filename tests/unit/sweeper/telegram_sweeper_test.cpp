#include "sweeper/telegram_sweeper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/fakes/fake_console.h"
#include "tests/fakes/transcript_console.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using testing::TranscriptConsole;

const std::string kBanner = std::string("<clear>") + kSweeperBanner + "\n";

class SweeperTest : public ::testing::Test {
 protected:
  void Make(std::initializer_list<const char*> names) {
    for (const char* name : names) testing::WriteFileBytes(name, "telegram\r\n");
  }
  std::vector<std::string> Left() { return testing::ListDirectory(dir.path()); }

  testing::TempDir dir;
  TranscriptConsole console;
};

TEST_F(SweeperTest, RemovesExactlyTheNumberedFiles) {
  Make({"12.BBS", "345.bbs", "GUEST.BBS", "012.BBS", "0.BBS", "12A.BBS", "1E2.BBS", "-5.BBS",
        "9E99.BBS", "+7.BBS", "8.Bbs", "12", "12.TXT", "3.X.BBS"});
  ASSERT_EQ(mkdir("5.BBS", 0755), 0);  // a directory is not a telegram
  EXPECT_EQ(RunSweeper(console), 0);
  EXPECT_EQ(console.transcript, kBanner +
                                    "Removing 12.BBS\n"
                                    "Removing 1E2.BBS\n"
                                    "Removing 3.X.BBS\n"
                                    "Removing 345.bbs\n"
                                    "Removing 8.Bbs\n"
                                    "All Done!\n");
  EXPECT_EQ(Left(),
            (std::vector<std::string>{"+7.BBS", "-5.BBS", "0.BBS", "012.BBS", "12", "12.TXT",
                                      "12A.BBS", "5.BBS", "9E99.BBS", "GUEST.BBS"}));
}

TEST_F(SweeperTest, ListedNameIsDeletedAsTheEntryItIs) {
  // Backslashes are ordinary letters of a Linux file name. Read as a DOS path, the first
  // name leads through the directory 1.bbs to the parent's victim.bbs, and the second
  // leads nowhere; the sweep must delete exactly the two entries and go on.
  testing::WriteFileBytes("victim.bbs", "kept\r\n");
  ASSERT_EQ(mkdir("telegrams", 0755), 0);
  ASSERT_EQ(chdir("telegrams"), 0);
  ASSERT_EQ(mkdir("1.bbs", 0755), 0);
  Make({"1.bbs\\..\\..\\victim.bbs", "2.bbs\\nowhere.bbs", "7.BBS"});
  EXPECT_EQ(RunSweeper(console), 0);
  EXPECT_EQ(console.transcript, kBanner +
                                    "Removing 1.bbs\\..\\..\\victim.bbs\n"
                                    "Removing 2.bbs\\nowhere.bbs\n"
                                    "Removing 7.BBS\n"
                                    "All Done!\n");
  EXPECT_EQ(testing::ListDirectory("."), (std::vector<std::string>{"1.bbs"}));
  EXPECT_EQ(Left(), (std::vector<std::string>{"telegrams", "victim.bbs"}));
}

TEST_F(SweeperTest, NothingQualifies) {
  Make({"GUEST.BBS", "012.bbs"});
  EXPECT_EQ(RunSweeper(console), 0);
  EXPECT_EQ(console.transcript, kBanner + "All Done!\nNo <X>.BBS files found to remove\n");
  EXPECT_EQ(Left(), (std::vector<std::string>{"012.bbs", "GUEST.BBS"}));
}

TEST_F(SweeperTest, NoBbsFilesAtAll) {
  Make({"12.TXT", "BBS", "12.BBSX"});
  EXPECT_EQ(RunSweeper(console), 0);
  EXPECT_EQ(console.transcript, kBanner + "NO *.BBS FILES FOUND!  NOTHING TO DO!\n");
  EXPECT_EQ(Left().size(), 3u);
}

TEST_F(SweeperTest, ReadOnlyFileEndsWithTheErrorReport) {
  Make({"12.BBS", "345.bbs", "7.BBS"});
  ASSERT_EQ(chmod("345.bbs", 0444), 0);
  EXPECT_EQ(RunSweeper(console), 1);
  EXPECT_EQ(console.transcript, kBanner + "Removing 12.BBS\nRemoving 345.bbs\nError  70 \n");
  // The file removed before it stays removed; nothing after it is touched.
  EXPECT_EQ(Left(), (std::vector<std::string>{"345.bbs", "7.BBS"}));
}

TEST_F(SweeperTest, BannerIsOneLine) {
  EXPECT_LE(std::string(kSweeperBanner).size(), 80u);
  RunSweeper(console);
  EXPECT_EQ(console.Screen().RowText(1), kSweeperBanner);
  EXPECT_EQ(console.Screen().RowText(2), "NO *.BBS FILES FOUND!  NOTHING TO DO!");
}

}  // namespace
}  // namespace tac
