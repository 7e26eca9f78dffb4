#include "transport/charset_probe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "transport/stdio_transport.h"

namespace tac::transport {
namespace {

using namespace std::chrono_literals;

TEST(CursorReport, IsTakenOutOfWhatTheCallerTyped) {
  struct Case {
    std::string typed;
    std::optional<int> column;
    std::string left;
  };
  const Case cases[] = {
      {"\x1b[12;2R", 2, ""},
      {"ab\x1b[1;4Rcd", 4, "abcd"},
      {"\x1b[A\x1b[3;80R", 80, "\x1b[A"},      // a cursor key before the report stays
      {"\x1b[1;2", std::nullopt, "\x1b[1;2"},  // not finished yet
      {"\x1b[;2R", std::nullopt, "\x1b[;2R"},
      {"\x1b[12345;2R", std::nullopt, "\x1b[12345;2R"},
      {"\x1b[2R", std::nullopt, "\x1b[2R"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.typed;
    std::optional<CursorReport> report = TakeCursorReport(bytes);
    EXPECT_EQ(report ? std::optional<int>(report->Column) : std::nullopt, c.column)
        << testing::PrintToString(c.typed);
    EXPECT_EQ(bytes, c.left) << testing::PrintToString(c.typed);
  }
}

TEST(CursorReport, OneCellForTheCharacterMeansUtf8) {
  EXPECT_EQ(CharsetFromReport(CursorReport{5, 2}), Charset::kUtf8);
  EXPECT_EQ(CharsetFromReport(CursorReport{5, 4}), Charset::kCp437);
  EXPECT_EQ(CharsetFromReport(CursorReport{5, 3}), Charset::kCp437);
  EXPECT_EQ(CharsetFromReport(std::nullopt), Charset::kCp437);
}

// The caller's terminal on the other end of a socket pair: what it answers to the
// probe, and when.
struct Terminal {
  int fds[2] = {-1, -1};
  Terminal() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
  ~Terminal() {
    for (int fd : fds) close(fd);
  }
  std::string Read() {
    std::string bytes;
    char buffer[256];
    pollfd wait{fds[1], POLLIN, 0};
    while (poll(&wait, 1, 100) > 0) {
      ssize_t n = read(fds[1], buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
};

TEST(CharsetProbe, TakesTheAnswerAndKeepsWhatWasTypedMeanwhile) {
  Terminal terminal;
  StdioTransport caller(terminal.fds[0], terminal.fds[0]);
  std::thread answer([&] {
    pollfd wait{terminal.fds[1], POLLIN, 0};
    poll(&wait, 1, 2000);
    char buffer[64];
    [[maybe_unused]] ssize_t n = read(terminal.fds[1], buffer, sizeof buffer);
    [[maybe_unused]] ssize_t m = write(terminal.fds[1], "x\x1b[7;2Ry", 8);
  });
  ProbeResult result = ProbeCharset(caller, -1, 2s);
  answer.join();
  EXPECT_EQ(result.Found, Charset::kUtf8);
  EXPECT_EQ(result.Typed, "xy");
  EXPECT_FALSE(result.Ended);
  EXPECT_EQ(caller.Pending(), std::string(kCharsetProbeWipe).size());
}

TEST(CharsetProbe, ATerminalThatNeverAnswersIsTakenForCp437) {
  Terminal terminal;
  StdioTransport caller(terminal.fds[0], terminal.fds[0]);
  auto start = std::chrono::steady_clock::now();
  ProbeResult result = ProbeCharset(caller, -1, 200ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(result.Found, Charset::kCp437);
  EXPECT_TRUE(caller.Flush());
  EXPECT_EQ(terminal.Read(), std::string(kCharsetProbe) + std::string(kCharsetProbeWipe));
}

// A caller who floods the line while the probe waits costs no more than the bound.
TEST(CharsetProbe, KeepsAtMostTheBoundOfWhatIsTypedMeanwhile) {
  Terminal terminal;
  StdioTransport caller(terminal.fds[0], terminal.fds[0]);
  const std::string flood(100 * 1024, 'x');
  size_t written = 0;
  while (written < flood.size()) {
    ssize_t n = send(terminal.fds[1], flood.data() + written, flood.size() - written, MSG_DONTWAIT);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ASSERT_GT(written, 2 * kMostTypedDuringProbe);
  ProbeResult result = ProbeCharset(caller, -1, 200ms);
  EXPECT_GE(result.Typed.size(), kMostTypedDuringProbe);
  EXPECT_LT(result.Typed.size(), kMostTypedDuringProbe + 4096);  // one read past it at most
  EXPECT_EQ(result.Found, Charset::kCp437);
}

}  // namespace
}  // namespace tac::transport
