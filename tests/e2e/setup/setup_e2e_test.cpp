// gvtacset as the sysop runs it: on a terminal, and scripted from a pipe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/history_file.h"
#include "records/byte_fields.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::HistoryContents;
using board::MessageChange;
using board::ReadHistory;

std::string Text(std::string_view value, size_t width) {
  std::string out(value);
  out.resize(width, ' ');
  return out;
}

// The record the answers below give, laid out by hand.
std::string ExpectedRecord() {
  return Text("Ann Sysop", 40) + std::string("\xFF\x00", 2) + Text("Night Owl, \"the\" BBS", 60) +
         std::string("\x05\x00\x02\x00", 4) + "Y" + std::string("\x05\x00\x03\x00\x04\x00", 6) +
         "N" + "Y" + "Y" + Text("C:\\GV\\WORK\\", 60) + Text("/srv/bbs/display\\", 60) +
         std::string(1, '\0');
}

// Each prompt to wait for, and the keys that answer it ("\r" is Enter).
const std::vector<std::pair<std::string, std::string>> kAnswers = {
    {"Sysops name", "Ann Sysop\r"},
    {"BBS name", "Night Owl, \"the\" BBS\r"},
    {"default post?", "0\r"},
    {"Cannot = 0", "5\r"},
    {"what comport", "7"},
    {"You must specify 1,2,3 or 4", "2"},
    {"Comport is set to  2", ""},
    {"without adding names", "y"},
    {"Time allowed in door", "5"},
    {"Inactivity limit", "3"},
    {"Number of lines allowed", "4"},
    {"Replace expired post", "n"},
    {"Sysops Security Level ?", "255\r"},
    {"Local display (Y/N)?", "Y"},
    {"Activate telegram sending?", "y"},
    {"work directory.", "\r"},
    {"display directory.", "/srv/bbs/display\r"},
};

e2e::E2eOptions Options(const testing::TempDir& dir, std::vector<std::string> args = {}) {
  e2e::E2eOptions options;
  options.program = "gvtacset";
  options.args = std::move(args);
  options.work_dir = dir.path();
  return options;
}

TEST(GvtacsetE2e, FullRunOnATerminal) {
  testing::TempDir dir;
  e2e::E2eSession s(Options(dir));
  ASSERT_TRUE(s.WaitForLocal("Sysops name")) << s.Dump();
  // The title in its colours: "Gavelin " and "board]..." in 1, "Tac" in 4, then 15.
  const e2e::VtScreen& screen = s.LocalScreen();
  EXPECT_EQ(screen.RowText(1), "Gavelin Tacboard]----------- Configuration");
  EXPECT_EQ(e2e::PcForeground(screen.Cell(1, 1)), 1);
  EXPECT_EQ(e2e::PcForeground(screen.Cell(1, 9)), 4);
  EXPECT_EQ(e2e::PcForeground(screen.Cell(1, 12)), 1);
  EXPECT_EQ(e2e::PcForeground(screen.Cell(2, 1)), 15);

  for (const auto& [prompt, keys] : kAnswers) {
    ASSERT_TRUE(s.WaitForLocal(prompt)) << "waiting for " << prompt << "\n" << s.Dump();
    if (!keys.empty()) {
      ASSERT_TRUE(s.TypeLocal(keys));
    }
  }
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  EXPECT_TRUE(screen.Contains("Set to C:\\GV\\WORK\\")) << s.Dump();
  EXPECT_TRUE(screen.Contains("Set to /srv/bbs/display\\")) << s.Dump();
  EXPECT_TRUE(screen.Contains("Writing Message Data:")) << s.Dump();
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), ExpectedRecord());
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.dat"), std::string(39, '\0'));

  const auto now = s.ConsoleTermios();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->c_lflag, s.ConsoleTermiosAtStart().c_lflag);
}

// A script: a line for each line entry, one character for each one-key answer.
TEST(GvtacsetE2e, ScriptedFromAPipe) {
  testing::TempDir dir;
  e2e::E2eOptions options = Options(dir);
  options.stdin_pipe = true;
  e2e::E2eSession s(options);
  std::string script;
  for (const auto& answer : kAnswers) script += answer.second;
  for (char& c : script) {
    if (c == '\r') c = '\n';
  }
  ASSERT_TRUE(s.TypeLocal(script));
  s.CloseLocalInput();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), ExpectedRecord());
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.dat"), std::string(39, '\0'));
}

// A script that stops short ends the program instead of leaving it waiting; no
// configuration is left behind, only the lock file the run took at its start.
TEST(GvtacsetE2e, ScriptEndingEarlyEndsCleanly) {
  testing::TempDir dir;
  e2e::E2eOptions options = Options(dir);
  options.stdin_pipe = true;
  e2e::E2eSession s(options);
  ASSERT_TRUE(s.TypeLocal("Ann Sysop\nNight Owl\n5\n2"));
  s.CloseLocalInput();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 1)) << s.Dump();
  EXPECT_TRUE(s.LocalScreen().Contains("Comport is set to  2")) << s.Dump();
  EXPECT_EQ(testing::ListDirectory(dir.path()), std::vector<std::string>{"gvtacbrd.lck"});
}

TEST(GvtacsetE2e, SwitchChangesOneByte) {
  testing::TempDir dir;
  std::string old = ExpectedRecord();
  testing::WriteFileBytes("gvtacbrd.cfg", old);
  {
    e2e::E2eSession s(Options(dir, {"off"}));
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
    EXPECT_EQ(s.LocalScreen().RowText(1), "Messages Saving Turned Off");
  }
  old[236] = 1;
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), old);
  {
    e2e::E2eSession s(Options(dir, {"ON"}));
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
    EXPECT_EQ(s.LocalScreen().RowText(1), "Message Saving Turned On");
  }
  old[236] = 0;
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"), old);
}

// A small file system of its own, unmounted again at the end; only root can make one.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    std::filesystem::create_directory(path_);
    mounted_ = geteuid() == 0 && mount("tacboard-test", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount(path_.c_str());
  }
  bool mounted() const { return mounted_; }
  // Writes a file that takes every block left.
  void Fill() const {
    std::ofstream filler(path_ + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// The full set-up on a terminal, its writing refused: the old files stay whole, the
// failure's number is shown and the terminal is handed back.
class RefusedWrite : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedWrite, OldConfigurationStaysWhole) {
  testing::TempDir dir;
  const std::string how = GetParam();
  e2e::E2eOptions options = Options(dir);
  std::unique_ptr<SmallDisk> disk;
  std::vector<std::string> left = {"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck"};
  if (how == "FullDisk") {
    disk = std::make_unique<SmallDisk>(dir.path() + "/disk");
    if (!disk->mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    options.work_dir = dir.path() + "/disk";
    left.insert(left.begin(), "filler");
  } else {
    // SIGXFSZ as the system leaves it: gvtacset itself makes the write an ordinary failure.
    options.program = "/usr/bin/prlimit";
    options.args = {"--fsize=100", e2e::ProgramPath("gvtacset")};
  }
  const std::string oldConfig = std::string(237, 'c');
  const std::string oldStatus = std::string(39, 'd') + "tail";
  testing::WriteFileBytes(options.work_dir + "/gvtacbrd.cfg", oldConfig);
  testing::WriteFileBytes(options.work_dir + "/gvtacbrd.dat", oldStatus);
  testing::WriteFileBytes(options.work_dir + "/gvtacbrd.lck", "");
  if (disk) disk->Fill();

  e2e::E2eSession s(options);
  for (const auto& [prompt, keys] : kAnswers) {
    ASSERT_TRUE(s.WaitForLocal(prompt)) << "waiting for " << prompt << "\n" << s.Dump();
    if (!keys.empty()) {
      ASSERT_TRUE(s.TypeLocal(keys));
    }
  }
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 1)) << s.Dump();
  const e2e::VtScreen& screen = s.LocalScreen();
  const int writing = screen.FindRow("Writing Message Data:");
  ASSERT_NE(writing, 0) << s.Dump();
  EXPECT_EQ(TrimTrailingBlanks(screen.RowText(writing + 1)), " 61") << s.Dump();
  EXPECT_EQ(testing::ReadFileBytes(options.work_dir + "/gvtacbrd.cfg"), oldConfig);
  EXPECT_EQ(testing::ReadFileBytes(options.work_dir + "/gvtacbrd.dat"), oldStatus);
  EXPECT_EQ(testing::ListDirectory(options.work_dir), left);
  const auto now = s.ConsoleTermios();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->c_lflag, s.ConsoleTermiosAtStart().c_lflag);
  EXPECT_EQ(now->c_iflag, s.ConsoleTermiosAtStart().c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Ways, RefusedWrite, ::testing::Values("FileSizeLimit", "FullDisk"),
                         [](const auto& param) { return std::string(param.param); });

// gvtacset killed while it replaces both files, then "gvtacset ON": the old pair or the
// new one, whole, and no scratch file.
struct SetupKill {
  const char* step;
  bool newPair;
};

class KilledSetup : public ::testing::TestWithParam<SetupKill> {};

TEST_P(KilledSetup, LeavesTheOldOrTheNewPair) {
  testing::TempDir dir;
  std::string oldConfig(237, 'c');
  oldConfig[236] = 0;
  const std::string oldStatus = std::string(39, 'd') + "tail";
  testing::WriteFileBytes("gvtacbrd.cfg", oldConfig);
  testing::WriteFileBytes("gvtacbrd.dat", oldStatus);
  {
    e2e::E2eOptions options = Options(dir);
    options.stdin_pipe = true;
    options.env = {std::string("TACBOARD_STOP_AT=") + GetParam().step};
    e2e::E2eSession s(options);
    std::string script;
    for (const auto& answer : kAnswers) script += answer.second;
    std::replace(script.begin(), script.end(), '\r', '\n');
    ASSERT_TRUE(s.TypeLocal(script));
    ASSERT_TRUE(s.WaitForLocalRaw(std::string("[stopped at ") + GetParam().step + "]")) << s.Dump();
    s.Kill(SIGKILL);
    ASSERT_TRUE(s.WaitExit().has_value());
  }
  e2e::E2eSession on(Options(dir, {"ON"}));
  EXPECT_TRUE(e2e::ExitedWith(on.WaitExit(), 0)) << on.Dump();
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.cfg"),
            GetParam().newPair ? ExpectedRecord() : oldConfig);
  EXPECT_EQ(testing::ReadFileBytes("gvtacbrd.dat"),
            GetParam().newPair ? std::string(39, '\0') : oldStatus);
  // The reset is entered in the history exactly when it landed.
  if (GetParam().newPair) {
    const HistoryContents history = ReadHistory("gvtacbrd.his");
    ASSERT_EQ(history.Entries.size(), 1u);
    EXPECT_EQ(history.Entries[0].Change, MessageChange::kReset);
    EXPECT_EQ(history.Entries[0].Program, "gvtacset");
  }
  std::vector<std::string> expected = {"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck"};
  if (GetParam().newPair) expected.insert(expected.begin() + 2, "gvtacbrd.his");
  EXPECT_EQ(testing::ListDirectory(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledSetup,
                         ::testing::Values(SetupKill{"save-scratch", false},
                                           SetupKill{"save-marked", false},
                                           SetupKill{"save-history-written", true},
                                           SetupKill{"save-renamed-one", true}),
                         [](const auto& param) {
                           std::string name = param.param.step;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace tac
