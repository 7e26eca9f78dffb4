#include "door/door_startup.h"

#include <gtest/gtest.h>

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

TEST(DoorStartup, CommandLineJoinedAndUpperCased) {
  const char* argv[] = {"gvtacbrd", "c:\\gv\\gvmain.dat", "extra"};
  EXPECT_EQ(DoorCommandLine(3, argv), "C:\\GV\\GVMAIN.DAT EXTRA");
  EXPECT_EQ(DoorCommandLine(1, argv), "");
}

}  // namespace
}  // namespace tac
