#include "tests/e2e/harness/e2e_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/temp_dir.h"

namespace tac::e2e {
namespace {

class E2eSessionTest : public ::testing::Test {
 protected:
  E2eOptions Driver() {
    E2eOptions options;
    options.program = "harness_echo_driver";
    options.work_dir = dir_.path();
    options.caller = true;
    return options;
  }
  E2eOptions Shell(const std::string& script) {
    E2eOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", script};
    options.work_dir = dir_.path();
    return options;
  }
  tac::testing::TempDir dir_;
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

TEST_F(E2eSessionTest, BothScreensShowColouredTextWhereItWasPut) {
  E2eSession s(Driver());
  ASSERT_TRUE(s.WaitForLocal("Ready")) << s.Dump();
  ASSERT_TRUE(s.WaitForRemote("Hello caller")) << s.Dump();
  EXPECT_EQ(s.LocalScreen().RowText(3), "    Ready");
  CellInfo r = s.LocalScreen().Cell(3, 5);
  EXPECT_EQ(PcForeground(r), 14);
  EXPECT_EQ(PcBackground(r), 1);
  EXPECT_EQ(s.LocalScreen().Cell(3, 4).text, " ");
  EXPECT_EQ(s.LocalScreen().CursorRow(), 4);
  EXPECT_EQ(s.RemoteScreen().RowText(1), "Hello caller");
  EXPECT_EQ(PcForeground(s.RemoteScreen().Cell(1, 1)), 11);
  EXPECT_EQ(s.RemoteRaw(), "\033[0;1;36;40mHello caller\r\n");
}

TEST_F(E2eSessionTest, KeysFromBothSidesArriveAndRawBytesAreExact) {
  E2eSession s(Driver());
  ASSERT_TRUE(s.WaitForLocal("Ready")) << s.Dump();
  std::string all_bytes;  // every byte but NUL and the driver's own q
  for (int c = 1; c < 256; ++c) all_bytes += static_cast<char>(c);
  ASSERT_TRUE(s.TypeRemote(all_bytes));
  ASSERT_TRUE(s.WaitUntil([&] { return s.RemoteRaw().size() >= 26 + all_bytes.size(); }));
  EXPECT_EQ(s.RemoteRaw(), "\033[0;1;36;40mHello caller\r\n" + all_bytes);  // echoed unchanged
  ASSERT_TRUE(s.TypeLocal("xy"));
  EXPECT_TRUE(s.WaitForLocal("key:y")) << s.Dump();
  EXPECT_TRUE(s.LocalScreen().Contains("key:x"));
  ASSERT_TRUE(s.TypeLocal("q"));
  EXPECT_TRUE(ExitedWith(s.WaitExit(), 3));
  EXPECT_TRUE(s.LocalScreen().Contains("BYE")) << s.Dump();  // the last bytes are in
}

TEST_F(E2eSessionTest, HangUpIsSeenAsLostCarrier) {
  E2eOptions options = Driver();
  options.faketime = FaketimeAvailable();  // the preload also works with the sanitizers
  E2eSession s(options);
  ASSERT_TRUE(s.WaitForRemote("Hello caller")) << s.Dump();
  s.HangUp();
  EXPECT_TRUE(s.WaitForLocal("CARRIER LOST")) << s.Dump();
  EXPECT_TRUE(ExitedWith(s.WaitExit(), 0));
  EXPECT_FALSE(s.TypeRemote("late"));
  EXPECT_FALSE(s.CallerTermios().has_value());
}

TEST_F(E2eSessionTest, TerminalSettingsAreReadBeforeDuringAndAfter) {
  E2eSession s(Driver());
  ASSERT_TRUE(s.WaitForLocal("Ready")) << s.Dump();
  auto during = s.CallerTermios();
  ASSERT_TRUE(during);
  EXPECT_EQ(cfgetospeed(&*during), B2400);
  EXPECT_FALSE(SameSettings(*during, s.CallerTermiosAtStart()));
  auto console_during = s.ConsoleTermios();
  ASSERT_TRUE(console_during);
  EXPECT_EQ(console_during->c_lflag & ICANON, 0u);
  EXPECT_NE(s.ConsoleTermiosAtStart().c_lflag & ICANON, 0u);
  ASSERT_TRUE(s.TypeLocal("q"));
  ASSERT_TRUE(s.WaitExit());
  EXPECT_TRUE(SameSettings(*s.CallerTermios(), s.CallerTermiosAtStart()));
  EXPECT_TRUE(SameSettings(*s.ConsoleTermios(), s.ConsoleTermiosAtStart()));
  char link[256] = {};
  ASSERT_GT(readlink((dir_.path() + "/COM1").c_str(), link, sizeof link - 1), 0);
  EXPECT_EQ(std::string(link), s.CallerDevice());
}

TEST_F(E2eSessionTest, ConsoleIsAControllingTerminalOf80By25WithTheTestEnvironment) {
  E2eSession s(
      Shell("printf '%s|%s|%s|' \"$(stty size)\" \"$LC_ALL\" \"$ASAN_OPTIONS\";"
            " exec 3</dev/tty && printf 'tty|%s' \"$(pwd)\""));
  ASSERT_TRUE(ExitedWith(s.WaitExit(), 0)) << s.Dump();
  char real[4096];
  ASSERT_NE(realpath(dir_.path().c_str(), real), nullptr);
  std::string text = s.LocalScreen().RowText(1) + s.LocalScreen().RowText(2);
  EXPECT_EQ(text.substr(0, text.find('|', 7) + 1), "25 80|C.UTF-8|");
  EXPECT_NE(text.find("verify_asan_link_order=0|"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("tty|") + real), std::string::npos) << text;
}

TEST_F(E2eSessionTest, TestEnvironmentIsMergedNotDoubled) {
  E2eOptions options = Shell("printf '%s|%s|%s' \"$ASAN_OPTIONS\" \"$LC_ALL\" \"$TAC_X\"");
  options.env = {"ASAN_OPTIONS=detect_leaks=0", "LC_ALL=C", "TAC_X=1"};
  E2eSession s(options);
  ASSERT_TRUE(ExitedWith(s.WaitExit(), 0)) << s.Dump();
  EXPECT_EQ(s.LocalScreen().RowText(1), "detect_leaks=0:verify_asan_link_order=0|C|1");
}

TEST_F(E2eSessionTest, ScriptedKeysComeFromAPipe) {
  E2eOptions options = Shell(
      "read a; read b; printf 'got %s/%s\\r\\n' \"$a\" \"$b\";"
      " read c || printf 'EOF\\r\\n'");
  options.stdin_pipe = true;
  E2eSession s(options);
  ASSERT_TRUE(s.TypeLocal("one\ntwo\n"));
  EXPECT_TRUE(s.WaitForLocal("got one/two")) << s.Dump();
  s.CloseLocalInput();
  EXPECT_TRUE(s.WaitForLocal("EOF")) << s.Dump();
  EXPECT_TRUE(ExitedWith(s.WaitExit(), 0));
  EXPECT_FALSE(s.LocalScreen().Contains("one\n"));  // not echoed: a pipe has no echo
  EXPECT_EQ(s.LocalScreen().RowText(1), "got one/two");
}

TEST_F(E2eSessionTest, WaitsEndEarlyWhenTheProgramHasEnded) {
  E2eSession s(Shell("printf 'done'"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.WaitForLocal("never shown", 20s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(s.WaitForLocal("done"));
  EXPECT_TRUE(s.WaitForLocalRaw("done"));
}

TEST_F(E2eSessionTest, KillEndsTheProgramWithTheSignal) {
  E2eSession s(Shell("printf 'up'; sleep 30"));
  ASSERT_TRUE(s.WaitForLocal("up"));
  s.Kill(SIGTERM);
  auto status = s.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM);
}

TEST(PrintableTest, EscapesControlsAndHighBytes) {
  EXPECT_EQ(Printable("\033[1;33mA\r\n\a\xb0\\~"), "\\e[1;33mA\\r\\n\\x07\\xB0\\\\~");
  EXPECT_EQ(Printable(std::string("\0", 1)), "\\x00");
}

TEST_F(E2eSessionTest, MissingProgramFailsToStart) {
  E2eOptions options = Driver();
  options.program = "no_such_program";
  EXPECT_THROW(E2eSession s(options), std::system_error);
}

// Under x60 a minute of the program's clock, and of its sleeps, passes in about a second.
// A wait of a minute in poll() ends after about a second, and the program's own clock
// has counted the minute meanwhile.
TEST_F(E2eSessionTest, FaketimeSpeedsUpTheClockAndPollTimeouts) {
  if (!FaketimeAvailable()) GTEST_SKIP() << "libfaketime missing: install the package faketime";
  E2eOptions options = Driver();
  options.args = {"--idle-minute"};
  options.faketime = true;
  E2eSession s(options);
  ASSERT_TRUE(s.WaitForLocal("Ready")) << s.Dump();
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.WaitForLocal("IDLE MINUTE", 10s)) << s.Dump();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  std::string report = s.LocalScreen().Text();
  size_t at = report.find("IDLE MINUTE ");
  ASSERT_NE(at, std::string::npos) << report;
  EXPECT_GE(std::stoi(report.substr(at + 12)), 59) << report;
  ASSERT_TRUE(s.TypeLocal("q"));
  EXPECT_TRUE(ExitedWith(s.WaitExit(), 3));
}

}  // namespace
}  // namespace tac::e2e
