#include "door/door_info_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "records/failure.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

// Lines 1 to 21 of a door information file of a remote ANSI caller; `changes` replaces
// single lines (number, text).
std::vector<std::string> DoorLines(std::vector<std::pair<size_t, std::string>> changes = {}) {
  std::vector<std::string> lines(22);
  lines[2] = "JOHN SMITH";
  lines[5] = "2400";
  lines[6] = "1";
  lines[7] = "30";
  lines[10] = "TRUE";
  lines[11] = "50";
  lines[21] = "FALSE";
  for (auto& [number, text] : changes) lines[number] = text;
  return lines;
}

TEST(ParseDoorInfo, TakesTheSevenValues) {
  DoorInfo info = ParseDoorInfo(DoorLines({{21, "TRUE"}}));
  EXPECT_EQ(info.CallerName, "JOHN SMITH");
  EXPECT_EQ(info.LocalFlag, 0);
  EXPECT_EQ(info.ComPort, 1);
  EXPECT_EQ(info.MinutesLeft, 30);
  EXPECT_EQ(info.AnsiFlag, 1);
  EXPECT_EQ(info.SecurityLevel, 50);
  EXPECT_EQ(info.HardwareFlow, 2);
}

TEST(ParseDoorInfo, OnlyTheExactWordTrueCounts) {
  for (const char* text : {"true", "True", "TRUE ", " TRUE", "YES", "1", ""}) {
    DoorInfo info = ParseDoorInfo(DoorLines({{10, text}, {21, text}}));
    EXPECT_EQ(info.AnsiFlag, 0) << '"' << text << '"';
    EXPECT_EQ(info.HardwareFlow, 0) << '"' << text << '"';
  }
}

TEST(ParseDoorInfo, LocalFlagComparesBeforeRounding) {
  struct Case {
    const char* line5;
    int16_t local;
  } cases[] = {
      {"0", 1},   {"0.0", 1},  {"", 1},  {"LOCAL", 1}, {"  0", 1},    {"-0", 1},
      {"0.4", 0}, {"-0.4", 0}, {"1", 0}, {"2400", 0},  {" 0.001", 0}, {".5", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDoorInfo(DoorLines({{5, c.line5}})).LocalFlag, c.local) << '"' << c.line5 << '"';
  }
}

TEST(ParseDoorInfo, NumbersAreTheLeadingNumberRoundedHalfToEven) {
  struct Case {
    const char* line;
    int16_t value;
  } cases[] = {
      {"44.5", 44},
      {"45.5", 46},
      {"30 minutes", 30},
      {"  12", 12},
      {"-7", -7},
      {"+8", 8},
      {"3.49", 3},
      {"3.51", 4},
      {"-2.5", -2},
      {"5.", 5},
      {"1e3", 1},
      {"12abc", 12},
      {"COM1", 0},
      {"minutes 30", 0},
      {"", 0},
      {"- 5", 0},
      {"40000", 32767},
      {"-40000", -32768},
      {"32767.4", 32767},
      {"-32768", -32768},
      {"99999999999999999999999999999999999999999999", 32767},
  };
  // Far too small for a double: a fraction all the same, so it rounds to 0 and still
  // counts as not zero on line 5.
  const std::string tiny = "0." + std::string(400, '0') + "1";
  EXPECT_EQ(ParseDoorInfo(DoorLines({{7, tiny}})).MinutesLeft, 0);
  EXPECT_EQ(ParseDoorInfo(DoorLines({{11, "-" + tiny}})).SecurityLevel, 0);
  EXPECT_EQ(ParseDoorInfo(DoorLines({{5, tiny}})).LocalFlag, 0);
  EXPECT_EQ(ParseDoorInfo(DoorLines({{6, "1" + std::string(400, '0') + ".5"}})).ComPort, 32767);
  for (const Case& c : cases) {
    DoorInfo info = ParseDoorInfo(DoorLines({{6, c.line}, {7, c.line}, {11, c.line}}));
    EXPECT_EQ(info.ComPort, c.value) << '"' << c.line << '"';
    EXPECT_EQ(info.MinutesLeft, c.value) << '"' << c.line << '"';
    EXPECT_EQ(info.SecurityLevel, c.value) << '"' << c.line << '"';
  }
}

TEST(ParseDoorInfo, ALevelOutsideSixteenBitsIsMarked) {
  struct Case {
    const char* line;
    bool fits;
  } cases[] = {
      {"32767", true},
      {"32767.4", true},
      {"-32768", true},
      {"-32768.5", true},
      {"32767.5", false},
      {"32768", false},
      {"40000", false},
      {"-32769", false},
      {"99999999999999999999999999999999999999999999", false},
      {"", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDoorInfo(DoorLines({{11, c.line}})).SecurityLevelFits, c.fits)
        << '"' << c.line << '"';
  }
}

TEST(ParseDoorInfo, MissingLinesReadAsEmptyText) {
  // Only lines 1 to 4: the name is there, everything after reads as empty.
  std::vector<std::string> lines = {"", "first", "ANN LEE", "x", "y"};
  DoorInfo info = ParseDoorInfo(lines);
  EXPECT_EQ(info.CallerName, "ANN LEE");
  EXPECT_EQ(info.LocalFlag, 1);  // empty line 5 holds no number
  EXPECT_EQ(info.MinutesLeft, 0);
  EXPECT_EQ(info.AnsiFlag, 0);
  EXPECT_EQ(info.HardwareFlow, 0);

  DoorInfo none = ParseDoorInfo({});
  EXPECT_EQ(none.CallerName, "");
  EXPECT_EQ(none.SecurityLevel, 0);
}

TEST(ParseDoorInfo, EmptyNameLineAndBlanksKept) {
  EXPECT_EQ(ParseDoorInfo(DoorLines({{2, ""}})).CallerName, "");
  EXPECT_EQ(ParseDoorInfo(DoorLines({{2, " Ann Lee  "}})).CallerName, " Ann Lee  ");
}

std::string FileOf(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string bytes;
  for (size_t i = 1; i < lines.size(); ++i) bytes += lines[i] + end;
  return bytes;
}

TEST(DoorInfoFile, CountAndReadATwentyOneLineFile) {
  testing::TempDir dir;
  testing::WriteFileBytes("gvmain.dat", FileOf(DoorLines()));
  // The command line arrives upper-cased.
  ASSERT_EQ(CountLines("GVMAIN.DAT"), 21);
  std::vector<std::string> lines(22);
  ReadLines("GVMAIN.DAT", lines);
  EXPECT_EQ(lines, DoorLines());
  EXPECT_EQ(ParseDoorInfo(lines).CallerName, "JOHN SMITH");
}

TEST(DoorInfoFile, LineEndsOfEveryKind) {
  testing::TempDir dir;
  struct Case {
    std::string bytes;
    int16_t count;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", 2, {"", "a", "b"}},
      {"a\nb", 2, {"", "a", "b"}},
      {"a\rb\r", 2, {"", "a", "b"}},
      {"\r\n\r\n", 2, {"", "", ""}},
      {"x", 1, {"", "x"}},
      {"a\r\r\nb", 3, {"", "a", "", "b"}},
  };
  for (const Case& c : cases) {
    testing::WriteFileBytes("info.dat", c.bytes);
    EXPECT_EQ(CountLines("info.dat"), c.count);
    std::vector<std::string> lines(static_cast<size_t>(c.count) + 1);
    ReadLines("info.dat", lines);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(DoorInfoFile, ReadStopsAtTheEndOfTheList) {
  testing::TempDir dir;
  testing::WriteFileBytes("info.dat", "1\r\n2\r\n3\r\n4\r\n");
  std::vector<std::string> lines(3);
  ReadLines("info.dat", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "1", "2"}));
}

TEST(DoorInfoFile, NothingToCountGivesZero) {
  testing::TempDir dir;
  testing::WriteFileBytes("empty.dat", "");
  mkdir("folder.dat", 0755);
  testing::WriteFileBytes("secret.dat", "a\r\n");
  chmod("secret.dat", 0);
  EXPECT_EQ(CountLines("MISSING.DAT"), 0);
  EXPECT_EQ(CountLines("EMPTY.DAT"), 0);
  EXPECT_EQ(CountLines("FOLDER.DAT"), 0);
  EXPECT_EQ(CountLines("/dev/null"), 0);
  // A device that never ends is not read.
  EXPECT_EQ(CountLines("/dev/zero"), 0);
  // A second word makes the whole line the file name.
  testing::WriteFileBytes("gvmain.dat", FileOf(DoorLines()));
  EXPECT_EQ(CountLines("GVMAIN.DAT EXTRA"), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(CountLines("SECRET.DAT"), 0);
  }
  std::vector<std::string> lines(2);
  EXPECT_THROW(ReadLines("MISSING.DAT", lines), Failure);
}

}  // namespace
}  // namespace tac
