// The README's first command, scripts/demo.sh, run on a terminal with the programs built:
// the local logon a newcomer meets, from the first screen to the end of the door.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

const std::string kPressEnter = "Press Enter to log on.";
const std::string kViewerPrompt = "Press any key to continue...";
const std::string kMenu = "E]  Enter a message";

e2e::E2eOptions DemoOptions(const testing::TempDir& dir) {
  e2e::E2eOptions options;
  options.program = TACBOARD_SOURCE_DIR "/scripts/demo.sh";
  options.work_dir = dir.path();
  options.env = {"TACBOARD_BIN_DIR=" TACBOARD_BIN_DIR, "TACBOARD_DEMO_DIR=" + dir.path() + "/demo"};
  return options;
}

// The demo up to the door's first screen: its own first screen with the sysop's keys, the
// logon viewer with the demo's default message, then the door for the sysop.
void LogOnToTheDoor(e2e::E2eSession& s) {
  ASSERT_TRUE(s.WaitForLocal(kPressEnter)) << s.Dump();
  const e2e::VtScreen& screen = s.LocalScreen();
  EXPECT_TRUE(screen.Contains("O     allow public saving for the rest of this call")) << s.Dump();
  EXPECT_TRUE(screen.Contains("!     revive an expired message")) << s.Dump();
  EXPECT_TRUE(screen.Contains("F12   end the door at once")) << s.Dump();
  s.TypeLocal("\r");

  ASSERT_TRUE(s.WaitForLocal(kViewerPrompt)) << s.Dump();
  EXPECT_TRUE(screen.Contains("Tacboard for Gavelin BBS!]---")) << s.Dump();
  EXPECT_TRUE(screen.Contains("\u2551 Welcome to the Tacboard demo BBS!    \u2551")) << s.Dump();
  EXPECT_FALSE(screen.Contains("\u2190[")) << "an ANSI sequence shown as text\n" << s.Dump();
  s.TypeLocal("x");

  // The time left is the last thing the door's first screen draws.
  ASSERT_TRUE(s.WaitForLocal("TL:60")) << s.Dump();
  EXPECT_TRUE(screen.Contains(kMenu)) << s.Dump();
  EXPECT_TRUE(screen.Contains("No Message Available")) << s.Dump();
}

// Each way out of the door: the keys, and a text on the last screen ("" for none).
struct WayOut {
  const char* name;
  const char* keys;
  const char* lastScreen;
};

void PrintTo(const WayOut& way, std::ostream* out) {
  *out << way.name;
}

class DemoLogon : public ::testing::TestWithParam<WayOut> {};

TEST_P(DemoLogon, ShowsTheSysopKeysThenTheViewerThenTheDoorForTheSysop) {
  testing::TempDir dir;
  e2e::E2eSession s(DemoOptions(dir));
  LogOnToTheDoor(s);
  if (HasFatalFailure()) return;
  // The door was started for the sysop, at the level gvtacset was given.
  const std::string doorInfo = testing::ReadFileBytes(dir.path() + "/demo/GVDOORS.DAT");
  EXPECT_NE(doorInfo.find("\r\nSysop\r\n"), std::string::npos) << e2e::Printable(doorInfo);
  EXPECT_NE(doorInfo.find("\r\n100\r\n"), std::string::npos) << e2e::Printable(doorInfo);

  s.TypeLocal(GetParam().keys);
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  // The door draws on a screen of its own and leaves it at its end, so its last screen is
  // looked for in what it sent.
  const std::string last = GetParam().lastScreen;
  const std::string sent = s.LocalRaw();
  if (last.empty()) {
    EXPECT_EQ(sent.find("Returning you to"), std::string::npos) << s.Dump();
  } else {
    EXPECT_NE(sent.find(last), std::string::npos) << s.Dump();
  }
}

// The README's second terminal: scripts/demo.sh --remote while the sysop's local logon
// runs reaches the door as Ann Lee on another node, and a message saved there is the one
// the sysop's door shows next.
TEST(DemoRemote, CallsWhileTheSysopIsLoggedOn) {
  testing::TempDir dir;
  e2e::E2eSession local(DemoOptions(dir));
  LogOnToTheDoor(local);
  if (HasFatalFailure()) return;

  e2e::E2eOptions options = DemoOptions(dir);
  options.args = {"--remote"};
  e2e::E2eSession remote(options);
  ASSERT_TRUE(remote.WaitForLocal(kViewerPrompt)) << remote.Dump();
  remote.TypeLocal("x");
  ASSERT_TRUE(remote.WaitForLocal(kMenu)) << remote.Dump();
  EXPECT_FALSE(remote.LocalScreen().Contains("in use on another line")) << remote.Dump();
  const std::string doorInfo = testing::ReadFileBytes(dir.path() + "/demo/nodes/2/GVDOORS.DAT");
  EXPECT_NE(doorInfo.find("Ann Lee"), std::string::npos) << e2e::Printable(doorInfo);

  ASSERT_TRUE(remote.PressLocalAtMenu("E", "Line 1:")) << remote.Dump();
  remote.TypeLocal("Hello from node 2\r");
  ASSERT_TRUE(remote.WaitForLocal("Line 2:")) << remote.Dump();
  remote.TypeLocal("/M\r");
  ASSERT_TRUE(remote.WaitForLocal("S]  Save message")) << remote.Dump();
  ASSERT_TRUE(remote.PressLocalAtMenu("S", "(Y/N)")) << remote.Dump();
  remote.TypeLocal("Y");
  ASSERT_TRUE(remote.WaitForLocal("do you wish to do so? (Y/N)")) << remote.Dump();
  remote.TypeLocal("N");
  ASSERT_TRUE(remote.WaitForLocal("Hello from node 2")) << remote.Dump();
  EXPECT_EQ(testing::ReadFileBytes(dir.path() + "/demo/gvtacbrd.txt"), "Hello from node 2\r\n");
  ASSERT_TRUE(remote.PressLocalAtMenu("Q", "Returning you to")) << remote.Dump();
  EXPECT_TRUE(e2e::ExitedWith(remote.WaitExit(std::chrono::seconds(30)), 0)) << remote.Dump();
  local.TypeLocal("q");
  EXPECT_TRUE(e2e::ExitedWith(local.WaitExit(std::chrono::seconds(30)), 0)) << local.Dump();
}

INSTANTIATE_TEST_SUITE_P(Ways, DemoLogon,
                         ::testing::Values(WayOut{"Quit", "q",
                                                  "Returning you to Tacboard Demo BBS"},
                                           WayOut{"SysopHotKeyF12", "\x1b[24~", ""}),
                         [](const auto& way) { return std::string(way.param.name); });

}  // namespace
}  // namespace tac
