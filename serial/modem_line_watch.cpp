#include "serial/modem_line_watch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace tac {
namespace {

// Interrupts the thread's blocking wait so it can see that it should stop.
int WakeSignal() {
  return SIGRTMIN + 2;
}

void OnWake(int) {}

void InstallWakeHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = OnWake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the blocked call returns with EINTR
    sigaction(WakeSignal(), &action, nullptr);
  });
}

// How often the stop signal is sent again while the thread has not ended: a signal that
// came just before the thread blocked is otherwise lost.
constexpr int kStopRetryMs = 10;

}  // namespace

ModemLineWatch::ModemLineWatch(WaitForChange waitForChange)
    : waitForChange_(std::move(waitForChange)),
      changed_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      ended_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  InstallWakeHandler();
  if (!changed_.valid() || !ended_.valid()) {
    unsupported_ = true;
    return;
  }
  thread_ = std::thread([this] { Run(); });
}

ModemLineWatch::~ModemLineWatch() {
  if (!thread_.joinable()) return;
  stop_ = true;
  for (;;) {
    pthread_kill(thread_.native_handle(), WakeSignal());
    pollfd ended{ended_.get(), POLLIN, 0};
    if (poll(&ended, 1, kStopRetryMs) > 0) break;
  }
  thread_.join();
}

void ModemLineWatch::Acknowledge() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t n = read(changed_.get(), &count, sizeof count);
}

void ModemLineWatch::Notify() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(changed_.get(), &one, sizeof one);
}

void ModemLineWatch::Run() {
  // Only the wake signal reaches this thread; the program's own signals go to the others.
  sigset_t only;
  sigfillset(&only);
  sigdelset(&only, WakeSignal());
  pthread_sigmask(SIG_SETMASK, &only, nullptr);
  while (!stop_) {
    const int result = waitForChange_();
    if (stop_) break;
    if (result == 0) {
      Notify();
    } else if (errno != EINTR) {
      // No such wait on this driver, or the line is gone: the owner falls back to looking.
      unsupported_ = true;
      Notify();
      break;
    }
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(ended_.get(), &one, sizeof one);
}

}  // namespace tac
