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

TEST(LoadCurrentMessage, TakesTheSmallestOfTheCountTheFileAndMaxLines) {
  testing::TempDir dir;
  testing::WriteFileBytes("gvtacbrd.txt", "one\r\ntwo\r\nthree\r\nfour\r\n");
  using Lines = std::vector<std::string>;
  struct Case {
    int16_t lineCount;
    int16_t maxLines;
    Lines table;
  } cases[] = {
      {2, 9, {"", "one", "two"}},                           // the count
      {4, 9, {"", "one", "two", "three", "four"}},          // all of it
      {32767, 9, {"", "one", "two", "three", "four"}},      // the file
      {32767, 32767, {"", "one", "two", "three", "four"}},  // the file
      {9, 3, {"", "one", "two", "three"}},                  // MaxLines
      {0, 9, {""}},
      {-5, 9, {""}},
      {4, -1, {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadCurrentMessage(c.lineCount, c.maxLines), c.table)
        << c.lineCount << " / " << c.maxLines;
  }
}

TEST(LoadCurrentMessage, MissingFileIsAFailure) {
  testing::TempDir dir;
  try {
    LoadCurrentMessage(2, 9);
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
