// The files gvhost writes, read back by the door's own readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/door_info_file.h"
#include "door/user_index.h"
#include "host/files/door_info_file.h"
#include "host/files/user_index_file.h"
#include "host/host_error.h"
#include "tests/support/temp_dir.h"

namespace tac::host {
namespace {

using tac::testing::ReadFileBytes;
using tac::testing::TempDir;
using tac::testing::WriteFileBytes;

TEST(UserIndexFile, RecordsAreFoundByTheDoorUnderTheirNumbers) {
  TempDir dir;
  std::string path = UserIndexPath(".");
  EXPECT_EQ(AddUsers(path, {"Sysop", "Ann Lee"}), (std::vector<int>{1, 2}));
  EXPECT_EQ(AddUsers(path, {"  Bo  ", std::string(30, 'Z')}), (std::vector<int>{3, 4}));

  EXPECT_EQ(FindUser("./", "sysop"), 1);
  EXPECT_EQ(FindUser("./", "ANN LEE"), 2);
  EXPECT_EQ(FindUser("./", "Bo"), 3);  // the blanks around a name are not stored
  EXPECT_EQ(FindUser("./", std::string(30, 'z')), 4);
  EXPECT_EQ(FindUser("./", "Ann"), 0);

  std::string bytes = ReadFileBytes("GVUSERS.PTR");
  ASSERT_EQ(bytes.size(), 4 * kUserRecordSize);
  EXPECT_EQ(bytes.substr(31, 31), std::string("\x07") + "Ann Lee" + std::string(23, ' '));
  EXPECT_EQ(bytes[93], '\x1e');

  UserIndexContents contents = ReadUserIndex(path);
  ASSERT_EQ(contents.Users.size(), 4u);
  EXPECT_EQ(contents.Users[2].Number, 3);
  EXPECT_EQ(contents.Users[2].Name, "Bo");
  EXPECT_EQ(contents.TrailingBytes, 0u);
}

// The first user, the caller a server or a logon takes when given no name, is read from
// the first record alone.
TEST(UserIndexFile, TheFirstUserIsTheFirstFullRecord) {
  TempDir dir;
  EXPECT_EQ(FirstUserName("GVUSERS.PTR"), std::nullopt);
  WriteFileBytes("GVUSERS.PTR", std::string("\x05") + "AMY B");
  EXPECT_EQ(FirstUserName("GVUSERS.PTR"), std::nullopt);
  WriteFileBytes("GVUSERS.PTR", std::string("\x3f") + std::string(30, 'Q') + "\x03" + "BEN");
  EXPECT_EQ(FirstUserName("GVUSERS.PTR"), std::string(30, 'Q'));
}

TEST(UserIndexFile, AnExistingIndexInAnyCaseIsAppendedTo) {
  TempDir dir;
  WriteFileBytes("gvusers.ptr", std::string("\x03") + "AMY" + std::string(27, ' '));
  EXPECT_EQ(UserIndexPath("."), "./gvusers.ptr");
  EXPECT_EQ(AddUsers(UserIndexPath("."), {"Ben"}), (std::vector<int>{2}));
  EXPECT_EQ(FindUser("./", "ben"), 2);
  EXPECT_EQ(ReadFileBytes("gvusers.ptr").size(), 62u);
}

TEST(UserIndexFile, UnfitNamesLeaveTheIndexAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"already a user, other case", {"Carl", "ANN"}},
      {"given twice", {"Dora", "dora"}},
      {"31 characters", {std::string(31, 'x')}},
      {"empty after trimming", {"   "}},
      {"control character", {"Ed\tWard"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    AddUsers(UserIndexPath("."), {"Ann"});
    EXPECT_THROW(AddUsers(UserIndexPath("."), c.names), HostError) << c.what;
    EXPECT_EQ(ReadFileBytes("GVUSERS.PTR").size(), 31u) << c.what;
  }
}

TEST(UserIndexFile, APartialLastRecordIsNotAppendedAfter) {
  TempDir dir;
  WriteFileBytes("GVUSERS.PTR", std::string("\x03") + "AMY" + std::string(27, ' ') +
                                    "\x02"
                                    "BO");
  UserIndexContents contents = ReadUserIndex(UserIndexPath("."));
  EXPECT_EQ(contents.Users.size(), 1u);
  EXPECT_EQ(contents.TrailingBytes, 3u);
  EXPECT_EQ(FirstUserName(UserIndexPath(".")), "AMY");
  EXPECT_THROW(AddUsers(UserIndexPath("."), {"Ben"}), HostError);
  EXPECT_EQ(ReadFileBytes("GVUSERS.PTR").size(), 34u);
}

DoorInfo ReadBack(const std::string& file) {
  int16_t count = CountLines(file);
  std::vector<std::string> lines(static_cast<size_t>(count) + 1);
  ReadLines(file, lines);
  return ParseDoorInfo(lines);
}

// A BBS's caller joins the index once; the door finds them under the new number.
TEST(UserIndexFile, ACallerIsAddedOnceAndOnlyWhenTheIndexCanHoldTheName) {
  TempDir dir;
  std::string path = UserIndexPath(".");
  AddUsers(path, {"Ann Lee"});
  EXPECT_EQ(AddCallerIfNew(path, "Cy New"), 2);
  EXPECT_EQ(AddCallerIfNew(path, "CY NEW"), 0);  // the door compares without letter case
  EXPECT_EQ(AddCallerIfNew(path, "ann lee"), 0);
  EXPECT_EQ(AddCallerIfNew(path, std::string(31, 'x')), 0);
  EXPECT_EQ(AddCallerIfNew(path, "bell\x07"), 0);
  EXPECT_EQ(ReadFileBytes("GVUSERS.PTR").size(), 2 * kUserRecordSize);
  EXPECT_EQ(FindUser("./", "cy new"), 2);
  EXPECT_TRUE(std::filesystem::exists("GVUSERS.LCK"));

  WriteFileBytes("GVUSERS.PTR", ReadFileBytes("GVUSERS.PTR") + "part");
  EXPECT_EQ(AddCallerIfNew(path, "Di Old"), 0);  // new records would not line up
}

// "User 1" to "User <count>", users 1 to count of the index at `path`.
void AddNumberedUsers(const std::string& path, int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("User " + std::to_string(i));
  AddUsers(path, names);
}

// A caller's number in one pass over a large index, read a piece at a time: a name near
// the end (past the first pieces) is found, a new caller joins after the last user, a
// known one keeps their number, and a partial last record adds nobody.
TEST(UserIndexFile, ACallersNumberComesFromOnePassOverALargeIndex) {
  TempDir dir;
  std::string path = UserIndexPath(".");
  AddNumberedUsers(path, 5000);
  EXPECT_EQ(CallerNumber(path, "user 4097", false), 4097);
  EXPECT_EQ(CallerNumber(path, "  USER 5000 ", true), 5000);
  EXPECT_EQ(CallerNumber(path, "Cy New", false), 0);
  EXPECT_EQ(CallerNumber(path, "Cy New", true), 5001);
  EXPECT_EQ(CallerNumber(path, "cy new", true), 5001);
  EXPECT_EQ(ReadFileBytes("GVUSERS.PTR").size(), 5001 * kUserRecordSize);
  EXPECT_EQ(FindUser("./", "CY NEW"), 5001);

  WriteFileBytes("GVUSERS.PTR", ReadFileBytes("GVUSERS.PTR") + "part");
  const UserSearch search = SearchUserIndex(path, "Di Old");
  EXPECT_EQ(search.Number, 0);
  EXPECT_EQ(search.Records, 5001);
  EXPECT_EQ(search.TrailingBytes, 4u);
  EXPECT_EQ(CallerNumber(path, "Di Old", true), 0);
  EXPECT_EQ(CallerNumber(path, "User 2", true), 2);
}

// A lookup stops at the user it finds, yet finds whom a whole pass found: the first, one
// in the middle, the last before a record cut short, in any letter case, or nobody; the
// index's size comes with it all the same, and a found caller is never added again.
TEST(UserIndexFile, ALookupFindsTheSameUserWhereverTheyStand) {
  TempDir dir;
  std::string path = UserIndexPath(".");
  AddNumberedUsers(path, 3000);
  WriteFileBytes("GVUSERS.PTR", ReadFileBytes("GVUSERS.PTR") +
                                    "\x02"
                                    "Di");
  struct Case {
    std::string name;
    int number;
  };
  const Case cases[] = {
      {"User 1", 1}, {"user 1500", 1500}, {" USER 3000  ", 3000}, {"Di", 0}, {"User 3001", 0},
  };
  for (const Case& c : cases) {
    const UserSearch search = SearchUserIndex(path, c.name);
    EXPECT_EQ(search.Number, c.number) << c.name;
    EXPECT_EQ(search.Records, 3000) << c.name;
    EXPECT_EQ(search.TrailingBytes, 3u) << c.name;
    EXPECT_EQ(CallerNumber(path, c.name, true), c.number) << c.name;
  }
  EXPECT_EQ(ReadFileBytes("GVUSERS.PTR").size(), 3000 * kUserRecordSize + 3);

  size_t listed = 0;
  EXPECT_EQ(ForEachUser(path,
                        [&](const UserEntry& user) {
                          ++listed;
                          EXPECT_EQ(user.Name, "User " + std::to_string(user.Number));
                        }),
            3u);
  EXPECT_EQ(listed, 3000u);
}

TEST(DoorInfoFile, TheDoorReadsBackWhatWasWritten) {
  std::vector<CallerDetails> cases;
  CallerDetails remote;
  remote.Name = "Ann Lee";
  remote.Level = 255;
  remote.Minutes = 44;
  remote.Port = 2;
  remote.Ansi = true;
  remote.HardwareFlow = true;
  cases.push_back(remote);
  CallerDetails local;
  local.Name = " Bo ";  // the door takes line 2 unchanged
  local.Level = -3;
  local.Minutes = 0;
  local.Port = 0;
  local.Ansi = false;
  local.Local = true;
  local.HardwareFlow = false;
  cases.push_back(local);

  for (const CallerDetails& caller : cases) {
    TempDir dir;
    WriteDoorInfo("GVDOORS.DAT", caller);
    EXPECT_EQ(CountLines("GVDOORS.DAT"), 21);
    DoorInfo info = ReadBack("GVDOORS.DAT");
    EXPECT_EQ(info.CallerName, caller.Name);
    EXPECT_EQ(info.SecurityLevel, caller.Level);
    EXPECT_EQ(info.MinutesLeft, caller.Minutes);
    EXPECT_EQ(info.ComPort, caller.Port);
    EXPECT_EQ(info.AnsiFlag, caller.Ansi ? 1 : 0);
    EXPECT_EQ(info.LocalFlag, caller.Local ? 1 : 0);
    EXPECT_EQ(info.HardwareFlow, caller.HardwareFlow ? 2 : 0);

    std::string bytes = ReadFileBytes("GVDOORS.DAT");
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
  }
}

TEST(DoorInfoFile, ANameWithALineEndIsRefused) {
  TempDir dir;
  CallerDetails caller;
  caller.Name = "Ann\r\nTRUE";
  EXPECT_THROW(WriteDoorInfo("GVDOORS.DAT", caller), HostError);
  EXPECT_EQ(CountLines("GVDOORS.DAT"), 0);
}

TEST(CallersFile, HoldsAnsiAndLocalExactlyWhenTheyApply) {
  for (bool ansi : {false, true}) {
    for (bool local : {false, true}) {
      TempDir dir;
      CallerDetails caller;
      caller.Name = "LOCAL ANSI FAN";  // never copied in: it would fool the viewer
      caller.Ansi = ansi;
      caller.Local = local;
      WriteCallers(kCallersName, caller);
      std::string bytes = ReadFileBytes(kCallersName);
      EXPECT_EQ(bytes.find("ANSI") != std::string::npos, ansi) << bytes;
      EXPECT_EQ(bytes.find("LOCAL") != std::string::npos, local) << bytes;
      EXPECT_TRUE(bytes.ends_with("\r\n"));
    }
  }
}

}  // namespace
}  // namespace tac::host
