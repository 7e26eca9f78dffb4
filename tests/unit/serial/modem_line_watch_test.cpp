// The thread that waits for the modem lines to change, with the driver's wait played by
// a pipe: a byte written is a change of DCD.
#include "serial/modem_line_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tac::testing {
namespace {

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// A driver whose wait ends when a byte arrives on the pipe; -1 with EINTR when woken.
class PipeLines {
 public:
  PipeLines() {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe");
  }
  ~PipeLines() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int Wait() const {
    pollfd p{fds_[0], POLLIN, 0};
    if (poll(&p, 1, -1) < 0) return -1;
    char byte;
    return read(fds_[0], &byte, 1) == 1 ? 0 : -1;
  }
  void Change() const { ASSERT_EQ(write(fds_[1], "c", 1), 1); }

 private:
  int fds_[2];
};

TEST(ModemLineWatch, AChangeWakesTheDescriptorUntilAcknowledged) {
  PipeLines lines;
  ModemLineWatch watch([&] { return lines.Wait(); });
  EXPECT_FALSE(Readable(watch.Descriptor(), 50));
  lines.Change();
  EXPECT_TRUE(Readable(watch.Descriptor(), 5000));
  watch.Acknowledge();
  EXPECT_FALSE(Readable(watch.Descriptor(), 50));
  lines.Change();  // the thread waits again after each change
  EXPECT_TRUE(Readable(watch.Descriptor(), 5000));
  EXPECT_FALSE(watch.Unsupported());
}

TEST(ModemLineWatch, ADriverWithoutTheWaitIsReportedOnce) {
  int calls = 0;
  ModemLineWatch watch([&] {
    ++calls;
    errno = EINVAL;
    return -1;
  });
  EXPECT_TRUE(Readable(watch.Descriptor(), 5000));
  EXPECT_TRUE(watch.Unsupported());
  poll(nullptr, 0, 50);
  EXPECT_EQ(calls, 1);  // not tried again and again
}

// The end comes while the thread is blocked in the driver's wait (and again and again,
// for a signal that came before it blocked would be lost): the destructor returns.
TEST(ModemLineWatch, EndsWhileTheThreadIsBlocked) {
  for (int round = 0; round < 20; ++round) {
    PipeLines lines;
    ModemLineWatch watch([&] { return lines.Wait(); });
  }
}

}  // namespace
}  // namespace tac::testing
