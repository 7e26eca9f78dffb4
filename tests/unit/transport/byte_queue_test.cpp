#include "transport/byte_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace tac::transport {
namespace {

TEST(ByteQueue, HandsBackWhatIsLeftInOrder) {
  ByteQueue queue;
  queue.Append("hello ");
  queue.Consume(2);
  queue.Append("world");
  EXPECT_EQ(queue.Front(), "llo world");
  queue.Consume(4);
  queue.Append("!");  // the written part is the bigger half now and goes
  EXPECT_EQ(queue.Front(), "world!");
  queue.Consume(100);
  EXPECT_TRUE(queue.Empty());
  queue.Append("again");
  EXPECT_EQ(queue.Front(), "again");
}

// A pipe that takes less than the queue holds: what it took is gone from the front,
// the rest stays for the next write, and a closed reader reports the far end gone.
TEST(ByteQueue, WritesWhatAFullPipeTakesAndKeepsTheRest) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  int capacity = fcntl(fds[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  ByteQueue queue;
  std::string bytes(static_cast<size_t>(capacity) + 1000, 'x');
  bytes.back() = 'y';
  queue.Append(bytes);
  EXPECT_TRUE(WriteQueued(fds[1], queue));
  EXPECT_EQ(queue.Size(), 1000u);
  EXPECT_EQ(queue.Front().back(), 'y');
  close(fds[0]);
  signal(SIGPIPE, SIG_IGN);  // as gvhost has it: a write to a closed reader fails with EPIPE
  EXPECT_FALSE(WriteQueued(fds[1], queue));
  close(fds[1]);
}

}  // namespace
}  // namespace tac::transport
