#include "console/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/end_signals.h"
#include "tests/support/pty_pair.h"

namespace tac::testing {
namespace {

std::string Extended(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

// Reads keys until `count` came or the deadline passed.
std::vector<std::string> ReadKeys(PosixConsole& console, std::size_t count) {
  std::vector<std::string> keys;
  WaitUntil([&] {
    if (std::string key = console.ReadKey(); !key.empty()) keys.push_back(key);
    return keys.size() >= count;
  });
  return keys;
}

// The local console on a pty's slave, as a program started in a terminal would have it.
class ConsoleOnPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    slave_ = ::open(pty.slaveName().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override { ::close(slave_); }
  struct termios Settings() const {
    struct termios t {};
    tcgetattr(slave_, &t);
    return t;
  }

  PtyPair pty;
  int slave_ = -1;
  struct termios before_ {};
};

TEST_F(ConsoleOnPtyTest, RawWhileOpenAndRestoredExactlyAfter) {
  {
    PosixConsole console(slave_, slave_);
    struct termios open = Settings();
    EXPECT_EQ(open.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(open.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(open.c_oflag & OPOST, 0u);
    EXPECT_EQ(console.WaitDescriptor(), slave_);
    console.Write("hi");
  }
  struct termios after = Settings();
  EXPECT_EQ(std::memcmp(&before_, &after, sizeof after), 0);
  // The picture was set up and torn down: scroll region, the text, then the reset.
  const std::string ending = "\033[0m\033[?25h\033[r\033[1;3H\r\n";
  std::string shown;
  WaitUntil([&] { return (shown += pty.Receive(1, 0.01)).ends_with(ending); });
  EXPECT_TRUE(shown.starts_with("\033[1;25r"));
  EXPECT_NE(shown.find("hi"), std::string::npos);
  EXPECT_TRUE(shown.ends_with(ending));
}

TEST_F(ConsoleOnPtyTest, TypedKeysAndSequencesArrive) {
  PosixConsole console(slave_, slave_);
  pty.Type("a\r");
  pty.Type("\033[24~");
  pty.Type("\033OP\x7f");
  // 127, the pty's erase character, is the PC's Backspace.
  EXPECT_EQ(ReadKeys(console, 5),
            (std::vector<std::string>{"a", "\r", Extended(134), Extended(59), "\b"}));
  auto start = std::chrono::steady_clock::now();
  pty.Type("\033");
  EXPECT_EQ(ReadKeys(console, 1), std::vector<std::string>{"\033"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

TEST_F(ConsoleOnPtyTest, TheTerminalsEraseCharacterIsBackspace) {
  struct Case {
    cc_t erase;
    std::vector<std::string> keys;  // for 127, then 8
  } cases[] = {{127, {"\b", "\b"}}, {8, {"\x7f", "\b"}}};
  for (const Case& c : cases) {
    struct termios settings = before_;
    settings.c_cc[VERASE] = c.erase;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
    PosixConsole console(slave_, slave_);
    pty.Type("\x7f\b");
    EXPECT_EQ(ReadKeys(console, 2), c.keys) << int{c.erase};
  }
}

// Everything the terminal received until the console ended.
std::string ReceivedUntilEnd(PtyPair& pty, std::unique_ptr<PosixConsole> console) {
  console.reset();
  return pty.Receive(1 << 16, 0.2);
}

TEST_F(ConsoleOnPtyTest, OwnScreenIsTheAlternateOneAndLeavesNothingBehind) {
  // Never drawn on: the terminal gets no byte at all.
  EXPECT_EQ(ReceivedUntilEnd(
                pty, std::make_unique<PosixConsole>(slave_, slave_, PosixConsole::ScreenUse::kOwn)),
            "");

  auto console = std::make_unique<PosixConsole>(slave_, slave_, PosixConsole::ScreenUse::kOwn);
  console->Write("hi");
  const std::string shown = ReceivedUntilEnd(pty, std::move(console));
  EXPECT_TRUE(shown.starts_with("\033[?1049h\033[1;25r")) << shown;
  EXPECT_NE(shown.find("hi"), std::string::npos) << shown;
  // The picture is cleared (for a terminal without an alternate screen), then left.
  EXPECT_TRUE(shown.ends_with("\033[0m\033[?25h\033[r\033[2J\033[H\033[?1049l")) << shown;
}

TEST_F(ConsoleOnPtyTest, TerminalSmallerThanThePcScreenGetsOneLine) {
  struct Case {
    unsigned short rows, cols;
    bool picture;
  } cases[] = {{24, 80, false}, {25, 79, false}, {20, 70, false}, {25, 80, true}, {50, 132, true}};
  for (const Case& c : cases) {
    winsize size{c.rows, c.cols, 0, 0};
    ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &size), 0);
    auto console = std::make_unique<PosixConsole>(slave_, slave_, PosixConsole::ScreenUse::kOwn);
    console->ClearScreen();
    console->Write("the picture");
    const std::string shown = ReceivedUntilEnd(pty, std::move(console));
    if (c.picture) {
      EXPECT_NE(shown.find("the picture"), std::string::npos) << c.cols << "x" << c.rows;
    } else {
      EXPECT_EQ(shown, "Tacboard needs a terminal of 80 x 25; this one is " +
                           std::to_string(c.cols) + " x " + std::to_string(c.rows) + ".\r\n");
    }
  }
}

TEST_F(ConsoleOnPtyTest, LastWordsStayOnTheTerminalsOwnScreen) {
  auto console = std::make_unique<PosixConsole>(slave_, slave_, PosixConsole::ScreenUse::kOwn);
  console->Write("the picture");
  console->LeaveOwnScreen();
  console->SetColour(PcColour::kLightGrey, PcColour::kDarkGrey);
  console->Write("Error  53 ");
  console->NewLine();
  const std::string shown = ReceivedUntilEnd(pty, std::move(console));
  // Off the alternate screen first, then the report as a plain line; nothing after it.
  EXPECT_TRUE(shown.ends_with("\033[?1049lError  53 \r\n")) << shown;
  struct termios after = Settings();
  EXPECT_EQ(std::memcmp(&before_, &after, sizeof after), 0);
}

// The terminal goes away under the program: keys end, waits get nothing to spin on, and
// the end neither hangs nor fails.
TEST_F(ConsoleOnPtyTest, HungUpTerminalEndsQuietly) {
  auto console = std::make_unique<PosixConsole>(slave_, slave_);
  pty.CloseMaster();
  EXPECT_TRUE(WaitUntil([&] {
    console->ReadKey();
    return console->WaitDescriptor() == -1;
  }));
  EXPECT_EQ(console->ReadKey(), "");
  console->Write("nobody sees this");
  console.reset();
}

// Keys from a pipe (a script): LF is Enter, and at the end of the input nothing is
// offered to wait on.
TEST(ConsoleOnPipesTest, ScriptedKeysAndPlainOutput) {
  int keysPipe[2], screenPipe[2];
  ASSERT_EQ(pipe(keysPipe), 0);
  ASSERT_EQ(pipe(screenPipe), 0);
  const std::string script = "Joe\nY\033[24~\033";
  ASSERT_EQ(write(keysPipe[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(keysPipe[1]);
  {
    PosixConsole console(keysPipe[0], screenPipe[1]);
    EXPECT_EQ(ReadKeys(console, 7),
              (std::vector<std::string>{"J", "o", "e", "\r", "Y", Extended(134), "\033"}));
    EXPECT_EQ(console.ReadKey(), "");
    EXPECT_EQ(console.WaitDescriptor(), -1);
    console.SetColour(PcColour::kYellow, PcColour::kBlue);
    console.ClearScreen();
    console.Write("Name: Joe");
    console.NewLine();
    console.MoveCursor(10, 10);
    console.Write("\aDone");
    EXPECT_EQ(console.Screen().RowText(10), "         Done");
  }
  close(screenPipe[1]);
  char buffer[256];
  ssize_t n = read(screenPipe[0], buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
            "Name: Joe\nDone\n");
  close(screenPipe[0]);
  close(keysPipe[0]);
}

// A program whose console is the pty, ended by SIGTERM while it waits: the signal only
// sets the flag, the wait ends, and the unwinding hands the terminal back as found.
TEST_F(ConsoleOnPtyTest, EndSignalRestoresTheTerminal) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(slave_, 0);
    dup2(slave_, 1);
    InstallEndSignals();
    {
      PosixConsole console;
      console.Write("waiting");
      while (!EndSignalReceived()) {
        console.ReadKey();
        pollfd p{console.WaitDescriptor(), POLLIN, 0};
        poll(&p, 1, 100);
      }
    }
    _exit(0);
  }
  std::string shown;
  ASSERT_TRUE(WaitUntil([&] { return (shown += pty.Receive(1, 0.01)).ends_with("waiting"); }));
  EXPECT_EQ(Settings().c_lflag & (ECHO | ICANON), 0u);
  kill(child, SIGTERM);
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct termios after = Settings();
  EXPECT_EQ(std::memcmp(&before_, &after, sizeof after), 0);
  ASSERT_TRUE(WaitUntil([&] { return (shown += pty.Receive(1, 0.01)).ends_with("\r\n"); }));
  EXPECT_TRUE(shown.ends_with("\033[0m\033[?25h\033[r\033[1;8H\r\n"));
}

}  // namespace
}  // namespace tac::testing
