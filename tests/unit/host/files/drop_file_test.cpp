// DOOR32.SYS and DOOR.SYS as BBSes really write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/files/drop_file.h"
#include "host/host_error.h"
#include "tests/support/temp_dir.h"

namespace tac::host {
namespace {

using tac::testing::TempDir;
using tac::testing::WriteFileBytes;

std::vector<std::string> Door32(const std::string& type, const std::string& realName,
                                const std::string& alias, const std::string& level,
                                const std::string& minutes, const std::string& emulation) {
  return {type,  "-1",  "38400", "Some BBS 3.1", "7", realName,
          alias, level, minutes, emulation,      "3"};
}

TEST(Door32Sys, OddValuesReadSensibly) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string name;
    int16_t level;
    int16_t minutes;
    bool ansi;
    bool local;
  };
  const std::vector<Case> cases = {
      {"plain telnet caller", Door32("2", "Ann Lee", "annie", "50", "45", "1"), "annie", 50, 45,
       true, false},
      {"alias of -1 falls back to the real name", Door32("2", "Ann Lee", "-1", "50", "45", "1"),
       "Ann Lee", 50, 45, true, false},
      {"empty alias", Door32("2", "Ann Lee", "", "50", "45", "1"), "Ann Lee", 50, 45, true, false},
      {"more than a day is a day", Door32("2", "A", "B", "10", "2700", "1"), "B", 10, 1440, true,
       false},
      {"a whole day stays minutes", Door32("2", "A", "B", "10", "1440", "1"), "B", 10, 1440, true,
       false},
      {"negative minutes mean unknown", Door32("2", "A", "B", "10", "-1", "1"), "B", 10,
       kDefaultMinutes, true, false},
      {"blank minutes and level", Door32("2", "A", "B", "", "", "1"), "B", 0, kDefaultMinutes, true,
       false},
      {"level out of range", Door32("2", "A", "B", "99999", "30", "1"), "B", 32767, 30, true,
       false},
      {"ASCII caller", Door32("1", "A", "B", "10", "30", "0"), "B", 10, 30, false, false},
      {"RIP counts as ANSI", Door32("1", "A", "B", "10", "30", "3"), "B", 10, 30, true, false},
      {"emulation as a word", Door32("1", "A", "B", "10", "30", "ansi"), "B", 10, 30, true, false},
      {"local console", Door32("0", "A", "B", "10", "30", "1"), "B", 10, 30, true, true},
      {"values padded with blanks", Door32(" 2 ", " A ", "  ", " 20 ", " 30 ", " 1 "), "A", 20, 30,
       true, false},
  };
  for (const Case& c : cases) {
    DropInfo info = ParseDoor32(c.lines);
    EXPECT_EQ(info.Name, c.name) << c.what;
    EXPECT_EQ(info.Level, c.level) << c.what;
    EXPECT_EQ(info.Minutes, c.minutes) << c.what;
    EXPECT_EQ(info.Ansi, c.ansi) << c.what;
    EXPECT_EQ(info.Local, c.local) << c.what;
    EXPECT_EQ(info.Node, 3) << c.what;
  }
}

std::vector<std::string> DoorSys() {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM1:";
  lines[3] = "2";
  lines[9] = "Ann Lee";
  lines[14] = "110";
  lines[17] = "7560";
  lines[18] = "126";
  lines[19] = "GR";
  lines[35] = "annie";
  return lines;
}

TEST(DoorSysFile, OddValuesReadSensibly) {
  struct Case {
    const char* what;
    size_t line;  // 1-based line to change, 0 for none
    std::string value;
    std::string name;
    std::string alias;
    int16_t minutes;
    bool ansi;
    bool local;
  };
  // Line 10 is the name; line 36 (on some BBSes a short chat handle) only the alias.
  const std::vector<Case> cases = {
      {"as written", 0, "", "Ann Lee", "annie", 126, true, false},
      {"local port", 1, "COM0:", "Ann Lee", "annie", 126, true, true},
      {"no alias", 36, "", "Ann Lee", "Ann Lee", 126, true, false},
      {"alias of -1", 36, "-1", "Ann Lee", "Ann Lee", 126, true, false},
      {"no name: the alias", 10, "", "annie", "annie", 126, true, false},
      {"minutes as seconds", 19, "7560", "Ann Lee", "annie", 126, true, false},
      {"minutes missing: seconds line", 19, "", "Ann Lee", "annie", 126, true, false},
      {"no graphics", 20, "NG", "Ann Lee", "annie", 126, false, false},
      {"seven-bit caller", 20, "7E", "Ann Lee", "annie", 126, false, false},
      {"graphics in lower case", 20, "gr", "Ann Lee", "annie", 126, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = DoorSys();
    if (c.line != 0) lines[c.line - 1] = c.value;
    DropInfo info = ParseDoorSys(lines);
    EXPECT_EQ(CallerNameOf(info, false), c.name) << c.what;
    EXPECT_EQ(CallerNameOf(info, true), c.alias) << c.what;
    EXPECT_EQ(info.Level, 110) << c.what;
    EXPECT_EQ(info.Minutes, c.minutes) << c.what;
    EXPECT_EQ(info.Ansi, c.ansi) << c.what;
    EXPECT_EQ(info.Local, c.local) << c.what;
    EXPECT_EQ(info.Node, 2) << c.what;
  }
}

// The node as written, so that gvhost can refuse one outside its nodes; none for no
// number, which is not node 0.
TEST(DropFileNode, TheNodeLineIsReadAsAWholeNumberOrNone) {
  const std::vector<std::pair<std::string, std::optional<long>>> cases = {
      {"4", 4},
      {" 12 ", 12},
      {"250", 250},
      {"0", 0},
      {"-3", -3},
      {"99999", 99999},
      {"32768", 32768},
      {"text", std::nullopt},
      {"", std::nullopt},
      {"2.5", std::nullopt},
      {"4x", std::nullopt},
      {"12345678901234", 999999999L},
  };
  for (const auto& [text, node] : cases) {
    std::vector<std::string> door32 = Door32("2", "Ann Lee", "annie", "50", "45", "1");
    door32[10] = text;
    EXPECT_EQ(ParseDoor32(door32).Node, node) << "DOOR32.SYS: \"" << text << "\"";
    std::vector<std::string> doorSys = DoorSys();
    doorSys[3] = text;
    EXPECT_EQ(ParseDoorSys(doorSys).Node, node) << "DOOR.SYS: \"" << text << "\"";
  }
}

TEST(DoorSysFile, AShortOldStyleFileStillGivesItsValues) {
  std::vector<std::string> lines = DoorSys();
  lines.resize(20);  // no alias line at all
  lines[18] = "";
  lines[17] = "600";
  DropInfo info = ParseDoorSys(lines);
  EXPECT_EQ(info.Name, "Ann Lee");
  EXPECT_EQ(info.Minutes, 10);
}

TEST(DropFileReading, TheKindComesFromTheNameOrElseTheContent) {
  TempDir dir;
  // LF-only line ends, a byte-order mark and blank lines at the end.
  WriteFileBytes("door32.sys",
                 "\xEF\xBB\xBF"
                 "2\n-1\n38400\nBBS\n1\nAnn\n-1\n30\n20\n1\n1\n\n\n");
  DropInfo door32 = ReadDropFile("door32.sys");
  EXPECT_EQ(door32.Kind, DropKind::kDoor32);
  EXPECT_EQ(door32.Name, "Ann");
  EXPECT_EQ(door32.Minutes, 20);
  EXPECT_FALSE(door32.Local);

  std::string doorSys;
  for (const std::string& line : DoorSys()) doorSys += line + "\r\n";
  WriteFileBytes("node1.drop", doorSys);
  EXPECT_EQ(ReadDropFile("node1.drop").Kind, DropKind::kDoorSys);
  WriteFileBytes("other.drop", "2\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn\r\n");
  EXPECT_EQ(ReadDropFile("other.drop").Kind, DropKind::kDoor32);
}

// DOOR32.SYS with `bbs` on line 4 and `timeLeft` on line 9, lines ended by `end`.
std::string Door32File(const std::string& end, const std::string& bbs,
                       const std::string& timeLeft) {
  const std::vector<std::string> lines = {"2",     "-1", "38400",  bbs, "1", "Ann Lee",
                                          "annie", "10", timeLeft, "1", "1"};
  std::string file;
  for (const std::string& line : lines) file += line + end;
  return file;
}

// DOOR32.SYS as each BBS writes it. Line 9 is minutes in the format's table, and so from
// Synchronet (LF line ends) and ENiGMA½ (its board's name on line 4, in CP437, and a fixed
// 546); WWIV writes seconds there. Which it is comes from the BBS named on line 4, never
// from the value's size: 540 is nine minutes from WWIV and nine hours by the table.
TEST(DropFileReading, TimeLeftIsReadInTheUnitTheBbsWritesIt) {
  const std::string synchronet = "Synchronet BBS for Linux Version 3.22a";
  struct Case {
    const char* what;
    std::string file;
    int16_t minutes;
  };
  const std::vector<Case> cases = {
      {"WWIV 5.9, nine minutes left", Door32File("\r\n", "WWIV 5.9.0", "540"), 9},
      {"WWIV 5.9, 25 minutes left", Door32File("\r\n", "WWIV 5.9.0", "1500"), 25},
      {"WWIV in lower case, 179 seconds", Door32File("\r\n", "wwiv", "179"), 2},
      {"WWIV giving no time", Door32File("\r\n", "WWIV 5.9.0", ""), kDefaultMinutes},
      {"Synchronet 3.22a, nine minutes left", Door32File("\n", synchronet, "9"), 9},
      {"Synchronet 3.22a, 1500 minutes left", Door32File("\n", synchronet, "1500"), 1440},
      {"ENiGMA\u00bd 0.5.0", Door32File("\r\n", "Another Fine ENiGMA\xAB System", "546"), 546},
      {"the format's table, nine minutes", Door32File("\r\n", "Night Owl BBS 1.0", "9"), 9},
      {"the format's table, nine hours", Door32File("\r\n", "Night Owl BBS 1.0", "540"), 540},
      {"a name that only begins like WWIV's", Door32File("\r\n", "WWIVnet Gate", "540"), 540},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFileBytes("DOOR32.SYS", c.file);
    const DropInfo info = ReadDropFile("DOOR32.SYS");
    EXPECT_EQ(info.Minutes, c.minutes) << c.what;
    EXPECT_EQ(info.Name, "annie") << c.what;
  }
}

TEST(DropFileReading, UnusableFilesGiveAClearError) {
  TempDir dir;
  WriteFileBytes("DOOR32.SYS", "\r\n\r\n");
  WriteFileBytes("DOOR.SYS", "COM1:\r\n38400\r\n8\r\n1\r\n");  // names nobody
  WriteFileBytes("notes.txt", "hello\r\nthere\r\n");
  // A real drop file padded past any sensible size, and a device that never ends.
  WriteFileBytes("big.sys", "2\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn\r\n" +
                                std::string(kMaxDropFileBytes, ' ') + "\r\n");
  for (const char* name :
       {"DOOR32.SYS", "DOOR.SYS", "notes.txt", "missing.sys", "big.sys", "/dev/zero"}) {
    EXPECT_THROW(ReadDropFile(name), HostError) << name;
  }
}

}  // namespace
}  // namespace tac::host
