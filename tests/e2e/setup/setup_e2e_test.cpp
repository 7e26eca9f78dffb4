// gvtacset as the sysop runs it: on a terminal, and scripted from a pipe.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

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

}  // namespace
}  // namespace tac
