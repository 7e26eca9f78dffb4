// A lone --help or --version, typed at a terminal in a directory that holds telegrams,
// a line and no configuration: each program answers and leaves everything as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/call/pty_pair.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/programs/console_bytes.h"
#include "tests/support/directory_snapshot.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

const char* const kPrograms[] = {"gvtacbrd", "tacshowr", "gvtacset", "tgrsweep", "gvhost"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Telegrams, the sysop's default message, the host's files and a line linked as COM1.
struct BoardWithoutConfiguration {
  BoardWithoutConfiguration() {
    testing::WriteFileBytes("1.BBS", "From: Raven\r\nhello\r\n");
    testing::WriteFileBytes("22.bbs", "From: Sysop\r\nwelcome\r\n");
    testing::WriteFileBytes("gvtacbrd.dft", "The default message\r\n");
    testing::WriteFileBytes("callers.tmp", "ANSI\r\n");
    testing::WriteFileBytes("GVDOORS.DAT", "COM1:\r\n");
    line.LinkAs(dir.path(), "COM1");
    tcgetattr(LineSlave(), &lineAtStart);
  }
  ~BoardWithoutConfiguration() {
    if (slave >= 0) close(slave);
  }
  int LineSlave() {
    if (slave < 0) slave = line.OpenSlave(O_RDWR | O_NOCTTY);
    return slave;
  }
  // Whatever the program sent down the line.
  std::string SentOnLine() {
    std::string bytes;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(line.master(), buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
    return bytes;
  }

  testing::TempDir dir;
  host::PtyPair line;
  int slave = -1;
  termios lineAtStart{};
};

struct Answer {
  bool exitedWith0 = false;
  std::string output;
  std::string dump;
};

Answer Ask(const std::string& program, const std::string& request, const std::string& dir) {
  e2e::E2eOptions options;
  options.program = program;
  options.args = {request};
  options.work_dir = dir;
  e2e::E2eSession s(options);
  Answer answer;
  answer.exitedWith0 = e2e::ExitedWith(s.WaitExit(), 0);
  answer.output = e2e::Written(s.LocalRaw());
  answer.dump = s.Dump();
  return answer;
}

TEST(InfoRequests, AnswerOnStandardOutputAndTouchNothing) {
  for (const char* program : kPrograms) {
    for (const std::string request : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + request);
      BoardWithoutConfiguration board;
      const testing::DirectorySnapshot before = testing::SnapshotDirectory(board.dir.path());

      const Answer answer = Ask(program, request, board.dir.path());

      EXPECT_TRUE(answer.exitedWith0) << answer.dump;
      const std::vector<std::string> lines = Lines(answer.output);
      if (request == "--version") {
        EXPECT_EQ(answer.output, std::string(program) + " " + TACBOARD_VERSION + "\n");
      } else {
        ASSERT_GE(lines.size(), 4u) << answer.output;
        // What the program does, in the two lines below its first, and its manual page.
        EXPECT_TRUE(lines[0].starts_with("Usage: " + std::string(program)) ||
                    lines[0].starts_with(std::string(program) + ": "))
            << lines[0];
        EXPECT_FALSE(lines[1].empty());
        EXPECT_EQ(lines.back(), "Manual: man " + std::string(program));
        EXPECT_EQ(answer.output.find('\x1b'), std::string::npos) << e2e::Printable(answer.output);
      }
      EXPECT_EQ(testing::DescribeChanges(before, testing::SnapshotDirectory(board.dir.path())), "");
      EXPECT_EQ(board.SentOnLine(), "");
      termios lineNow{};
      ASSERT_EQ(tcgetattr(board.LineSlave(), &lineNow), 0);
      EXPECT_EQ(lineNow.c_lflag, board.lineAtStart.c_lflag);
      EXPECT_EQ(lineNow.c_iflag, board.lineAtStart.c_iflag);
      EXPECT_EQ(cfgetospeed(&lineNow), cfgetospeed(&board.lineAtStart));
    }
  }
}

}  // namespace
}  // namespace tac
