#include "console/end_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tac::testing {
namespace {

// One test: once an end signal has come the flag stays for the rest of the process.
TEST(EndSignalsTest, SignalsSetTheFlagWakeAWaitAndPipesDoNotKill) {
  InstallEndSignals();
  InstallEndSignals();  // twice is harmless

  // A write into a pipe nobody reads fails instead of ending the program.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
  EXPECT_FALSE(EndSignalReceived());
  ASSERT_GE(EndSignalDescriptor(), 0);
  pollfd wake{EndSignalDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 0);

  // SIGTERM arriving while the program sleeps in poll() ends the sleep at once.
  ASSERT_EQ(pipe(fds), 0);
  pthread_t waiter = pthread_self();
  std::thread sender([waiter] {
    poll(nullptr, 0, 50);
    pthread_kill(waiter, SIGTERM);
  });
  auto start = std::chrono::steady_clock::now();
  pollfd p{fds[0], POLLIN, 0};
  int result = poll(&p, 1, 5000);
  int error = errno;
  sender.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(EndSignalReceived());
  // A wait that only starts now still ends at once: the descriptor stays readable.
  EXPECT_EQ(poll(&wake, 1, 0), 1);
  EXPECT_EQ(poll(&wake, 1, 0), 1);
  close(fds[0]);
  close(fds[1]);

  struct sigaction hup {};
  sigaction(SIGHUP, nullptr, &hup);
  EXPECT_EQ(hup.sa_flags & SA_RESTART, 0);
  raise(SIGHUP);  // handled, not fatal
  EXPECT_TRUE(EndSignalReceived());

  struct sigaction interrupt {};
  sigaction(SIGINT, nullptr, &interrupt);
  EXPECT_EQ(interrupt.sa_handler, hup.sa_handler);
  raise(SIGINT);  // handled too, not fatal
}

}  // namespace
}  // namespace tac::testing
