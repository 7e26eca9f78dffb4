#include "door/door_startup.h"

#include <gtest/gtest.h>

#include "records/byte_fields.h"
#include "records/failure.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

TEST(LoadConfiguration, MissingFilesCreateNothing) {
  testing::TempDir dir;
  ConfigRecord config;
  StatusRecord status;
  EXPECT_FALSE(LoadConfiguration(config, status));
  testing::WriteFileBytes("gvtacbrd.cfg", std::string(237, 'c'));
  EXPECT_FALSE(LoadConfiguration(config, status));
  EXPECT_EQ(testing::ListDirectory(dir.path()), std::vector<std::string>{"gvtacbrd.cfg"});
}

TEST(LoadConfiguration, ShortAndEmptyFilesReadAsZeros) {
  testing::TempDir dir;
  testing::WriteFileBytes("gvtacbrd.cfg", "");
  testing::WriteFileBytes("GVTACBRD.DAT", std::string("Ann", 3));
  ConfigRecord config;
  StatusRecord status;
  ASSERT_TRUE(LoadConfiguration(config, status));
  EXPECT_EQ(config.MaxLines, 0);
  EXPECT_EQ(config.BbsName, std::string(60, '\0'));
  EXPECT_EQ(status.Author.substr(0, 4), std::string("Ann\0", 4));
  EXPECT_EQ(status.MsgPresent, 0);
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), "");
}

TEST(LoadCurrentMessage, FillsExactlyTheSlotsItHas) {
  testing::TempDir dir;
  testing::WriteFileBytes("gvtacbrd.txt", "one\r\ntwo\r\nthree\r\nfour\r\n");
  std::vector<std::string> lines(3);  // LineCount 2
  LoadCurrentMessage(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "one", "two"}));

  testing::WriteFileBytes("gvtacbrd.txt", "only\n");
  std::vector<std::string> more(4);
  LoadCurrentMessage(more);
  EXPECT_EQ(more, (std::vector<std::string>{"", "only", "", ""}));
}

TEST(LoadCurrentMessage, MissingFileIsAFailure) {
  testing::TempDir dir;
  std::vector<std::string> lines(2);
  try {
    LoadCurrentMessage(lines);
    FAIL();
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), 53);
  }
}

TEST(DoorStartup, CommandLineAndMessageSlots) {
  const char* argv[] = {"gvtacbrd", "c:\\gv\\gvmain.dat", "extra"};
  EXPECT_EQ(DoorCommandLine(3, argv), "C:\\GV\\GVMAIN.DAT EXTRA");
  EXPECT_EQ(DoorCommandLine(1, argv), "");
  EXPECT_EQ(EmptyMessageLines(4).size(), 5u);
  EXPECT_EQ(EmptyMessageLines(-3).size(), 0u);
}

}  // namespace
}  // namespace tac
