#include "records/telegram_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "records/dos_text.h"
#include "records/file_descriptor.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

TEST(ReadLeadingNumber, StopsAtTheFirstCharacterThatDoesNotFit) {
  struct Case {
    std::string text;
    double value;
  };
  const Case cases[] = {
      {"12", 12},   {"345", 345}, {"012", 12},    {"0", 0},     {"12A", 12}, {"1E2", 100},
      {"1e2", 100}, {"1D2", 100}, {"1d3", 1000},  {"-5", -5},   {"+7", 7},   {"GUEST", 0},
      {"", 0},      {"-", 0},     {"+", 0},       {".", 0},     {"E2", 0},   {"2.5", 2.5},
      {".5", 0.5},  {"7.", 7},    {"1.5E1", 15},  {"3E", 3},    {"3EX", 3},  {"3E-2", 3},
      {"3E+2", 3},  {"12 3", 12}, {"1E2E3", 100}, {"--5", 0},   {"4-4", 4},  {"0x1F", 0},
      {"inf", 0},   {"nan", 0},   {"1,5", 1},     {"99E0", 99}, {"5D", 5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(c.text), c.value) << "text \"" << c.text << "\"";
  }
  EXPECT_TRUE(std::isinf(ReadLeadingNumber("9E999")));
  EXPECT_DOUBLE_EQ(ReadLeadingNumber("9E99"), 9e99);
}

TEST(NameBeforeFirstDot, PartBeforeTheFirstDot) {
  EXPECT_EQ(NameBeforeFirstDot("12.BBS"), "12");
  EXPECT_EQ(NameBeforeFirstDot("3.X.BBS"), "3");
  EXPECT_EQ(NameBeforeFirstDot(".BBS"), "");
  EXPECT_EQ(NameBeforeFirstDot("NODOT"), "NODOT");
}

TEST(TelegramUser, BasesOfUserNumbersOnly) {
  struct Case {
    std::string base;
    bool telegram;
  };
  const Case cases[] = {
      {"12", true},           {"345", true},         {"7", true},
      {"1234", true},         {"2147483647", true},  {"1E2", true},
      {"1D2", true},          {"GUEST", false},      {"012", false},
      {"0", false},           {"00", false},         {"12A", false},
      {"-5", false},          {"+7", false},         {"9E99", false},
      {"9E999", false},       {"2147483648", false}, {"-2147483648", false},
      {"99999999999", false}, {"", false},           {"1E", false},
      {"5E0", false},         {"1E10", false},       {"2E9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TelegramUser(c.base + ".BBS").has_value(), c.telegram) << "base \"" << c.base << "\"";
  }
}

// The one test of a telegram file's name, for the door's name, gvhost's reading and
// passing on, and the sweeper alike.
TEST(TelegramUser, NamesOfTelegramFiles) {
  struct Case {
    const char* name;
    std::optional<int32_t> user;
  } cases[] = {
      {"1.BBS", 1},
      {"17.BBS", 17},
      {"1.bbs", 1},
      {"32767.Bbs", 32767},
      {"99999.BBS", 99999},
      {"2147483647.BBS", 2147483647},
      {"1E2.BBS", 100},  // its base reads as 100, three digits for three characters
      {"3.X.BBS", 3},    // the base ends at the first dot
      {"012.BBS", std::nullopt},
      {"0.BBS", std::nullopt},
      {"00.BBS", std::nullopt},
      {"-1.BBS", std::nullopt},
      {"+1.BBS", std::nullopt},
      {"12A.BBS", std::nullopt},
      {"GUEST.BBS", std::nullopt},
      {"9E99.BBS", std::nullopt},
      {"2147483648.BBS", std::nullopt},
      {"1.BBS.new-123", std::nullopt},  // a cut's scratch copy
      {"1.BBS ", std::nullopt},
      {"1.TXT", std::nullopt},
      {"1", std::nullopt},
      {"1BBS", std::nullopt},
      {".BBS", std::nullopt},
      {"BBS", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TelegramUser(c.name), c.user) << "name \"" << c.name << "\"";
  }
}

TEST(TelegramFileName, EveryUserNumberNamesItsOwnFile) {
  EXPECT_EQ(TelegramFileName(17), "17.BBS");
  for (int32_t user = 1; user <= INT16_MAX; ++user) {
    ASSERT_EQ(TelegramUser(TelegramFileName(user)), user);
  }
  EXPECT_EQ(TelegramUser(TelegramFileName(INT32_MAX)), INT32_MAX);
}

// A file taken away or replaced while its lock was awaited is opened again by its name.
TEST(OpenTelegramFile, OpensAgainAFileReplacedWhileItWaited) {
  testing::TempDir dir;
  testing::WriteFileBytes("5.BBS", "old\r\n");
  FileDescriptor holder = OpenTelegramFile("5.BBS", O_RDWR);
  ASSERT_TRUE(holder.valid());
  std::thread writer([] {
    FileDescriptor fd = OpenTelegramFile("5.BBS", O_WRONLY | O_CREAT | O_APPEND);
    WriteAll(fd.get(), "added\r\n", "5.BBS");
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  testing::WriteFileBytes("5.BBS.new-1", "kept\r\n");
  ASSERT_EQ(rename("5.BBS.new-1", "5.BBS"), 0);
  holder = FileDescriptor();
  writer.join();
  EXPECT_EQ(testing::ReadFileBytes("5.BBS"), "kept\r\nadded\r\n");

  // Gone with nobody to write it: no file, and none made.
  ASSERT_EQ(unlink("5.BBS"), 0);
  EXPECT_FALSE(OpenTelegramFile("5.BBS", O_RDONLY).valid());
  EXPECT_FALSE(std::filesystem::exists("5.BBS"));
}

}  // namespace
}  // namespace tac
