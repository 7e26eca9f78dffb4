// gvhost logon at the BBS machine's own keyboard, on the sysop's terminal: the programs
// follow the terminal's size as they do when run alone, and a logon whose input has
// ended ends by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;

const std::string kMessage = "Hello from the last caller";
const std::string kTooSmall = "Tacboard needs a terminal of 80 x 25; this one is ";

// The BBS in its own directory, where only the logon's programs run.
std::string Bbs(const testing::TempDir& dir) {
  return dir.path() + "/bbs";
}

e2e::E2eOptions LocalLogon(const testing::TempDir& dir) {
  std::filesystem::create_directory(Bbs(dir));
  e2e::WriteBoard(Bbs(dir), {.Users = {"Sysop"}});
  e2e::WriteMessage(Bbs(dir), kMessage);
  e2e::E2eOptions options;
  options.program = "gvhost";
  options.args = {"logon", "--dir", Bbs(dir), "--name", "Sysop"};
  options.work_dir = Bbs(dir);
  return options;
}

// A program of the logon: the keys that reach it (on a terminal too small for either),
// and what its first screen shows besides the message.
struct Program {
  const char* name;
  const char* keys;
  const char* shows;
};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class LocalLogonResize : public ::testing::TestWithParam<Program> {};

// The sysop's terminal starts too small, is made big enough and then too small again:
// the program's picture comes and goes with it.
TEST_P(LocalLogonResize, FollowsTheSysopsTerminal) {
  testing::TempDir dir;
  e2e::E2eOptions options = LocalLogon(dir);
  options.console_rows = 20;
  options.console_cols = 70;
  e2e::E2eSession s(options);
  const e2e::VtScreen& screen = s.LocalScreen();
  ASSERT_TRUE(s.WaitForLocal(kTooSmall + "70 x 20.")) << s.Dump();
  if (*GetParam().keys != '\0') {
    // The viewer ends on a key, and the door says the same of the terminal.
    s.TypeLocal(GetParam().keys);
    ASSERT_TRUE(s.WaitUntil([&] { return Count(s.LocalRaw(), kTooSmall + "70 x 20.") == 2; }))
        << s.Dump();
  }

  s.ResizeConsole(25, 80);
  ASSERT_TRUE(s.WaitForLocal(GetParam().shows)) << s.Dump();
  EXPECT_TRUE(screen.Contains(kMessage)) << s.Dump();
  EXPECT_TRUE(screen.Contains("Tacboard for Gavelin BBS!")) << s.Dump();
  EXPECT_FALSE(screen.Contains(kTooSmall)) << s.Dump();

  s.ResizeConsole(18, 60);
  ASSERT_TRUE(s.WaitForLocal(kTooSmall + "60 x 18.")) << s.Dump();
  EXPECT_FALSE(screen.Contains(kMessage)) << s.Dump();

  s.Kill(SIGTERM);
  EXPECT_TRUE(s.WaitExit().has_value()) << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Programs, LocalLogonResize,
                         ::testing::Values(Program{"Viewer", "", "Press any key to continue..."},
                                           Program{"Door", "x", "E]  Enter a message"}),
                         [](const auto& program) { return std::string(program.param.name); });

// Standard input at its end (a logon started from a script, or with < /dev/null) is a
// hang-up: the logon ends cleanly by itself and leaves no program running.
TEST(LocalLogonEndOfInput, EndsLikeAHangUp) {
  testing::TempDir dir;
  e2e::E2eOptions options = LocalLogon(dir);
  options.stdin_pipe = true;
  e2e::E2eSession s(options);
  s.CloseLocalInput();
  EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(10s), 0)) << s.Dump();
  EXPECT_EQ(e2e::ProcessesIn(Bbs(dir)), 0);
  // The viewer was not left waiting: its screen was left, and the door never started.
  EXPECT_NE(s.LocalRaw().find("Press any key to continue..."), std::string::npos) << s.Dump();
  EXPECT_EQ(s.LocalRaw().find("Enter a message"), std::string::npos) << s.Dump();
}

}  // namespace
}  // namespace tac
