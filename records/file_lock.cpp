#include "records/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "records/failure.h"

namespace tac {
namespace {

using Clock = std::chrono::steady_clock;

// The signal that breaks a blocked flock() when the wait is over.
constexpr int kWakeSignal = SIGALRM;
// After the deadline the timer fires again at this interval, in case its first signal
// arrived just before flock() went to sleep.
constexpr std::chrono::milliseconds kRepeat{50};

void OnWake(int) {}

timespec ToTimespec(std::chrono::nanoseconds ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
  ts.tv_nsec = static_cast<long>(ns.count() % 1000000000);
  return ts;
}

// A one-thread timer that delivers kWakeSignal to this thread at the deadline (and then
// every kRepeat), with a handler that only interrupts. Restores the old handler on exit.
class WakeTimer {
 public:
  WakeTimer(std::chrono::milliseconds after, const std::string& path) {
    struct sigaction action {};
    action.sa_handler = OnWake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: flock() returns EINTR
    sigaction(kWakeSignal, &action, &old_);
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, kWakeSignal);
    pthread_sigmask(SIG_UNBLOCK, &wake, &oldMask_);

    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kWakeSignal;
    // glibc 2.36 names the thread-id member only in this form.
    event._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
      Restore();
      ThrowErrno("cannot time the wait for", path);
    }
    itimerspec spec{};
    spec.it_value = ToTimespec(after.count() > 0 ? after : std::chrono::milliseconds(1));
    spec.it_interval = ToTimespec(kRepeat);
    timer_settime(timer_, 0, &spec, nullptr);
  }
  ~WakeTimer() {
    timer_delete(timer_);
    Restore();
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

 private:
  void Restore() {
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    sigaction(kWakeSignal, &old_, nullptr);
  }

  struct sigaction old_ {};
  sigset_t oldMask_{};
  timer_t timer_{};
};

[[noreturn]] void GiveUp(const std::string& path, std::chrono::milliseconds bound) {
  throw LockTimeout(kPermissionDenied, path + " is locked by another program; gave up after " +
                                           std::to_string(bound.count()) + " ms");
}

}  // namespace

void LockExclusive(int fd, const std::string& path, std::chrono::milliseconds bound) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  if (errno != EWOULDBLOCK) ThrowErrno("cannot lock", path);

  const Clock::time_point deadline = Clock::now() + bound;
  WakeTimer timer(bound, path);
  for (;;) {
    // Sleeps in the kernel until the holder lets go or the timer's signal arrives.
    if (flock(fd, LOCK_EX) == 0) return;
    if (errno != EINTR) ThrowErrno("cannot lock", path);
    if (Clock::now() >= deadline) GiveUp(path, bound);
  }
}

FileLock::FileLock(const std::string& path, std::chrono::milliseconds bound) {
  // Read access is enough for flock(), so a lock file made by another user still works.
  // Non-blocking, so a FIFO in its place cannot stall the open.
  fd_ = FileDescriptor(
      open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd_.valid()) ThrowErrno("cannot create lock file", path);
  struct stat st;
  if (fstat(fd_.get(), &st) != 0) ThrowErrno("cannot examine", path);
  if (!S_ISREG(st.st_mode)) throw Failure(kPathFileAccessError, path + " is no lock file");
  LockExclusive(fd_.get(), path, bound);
}

}  // namespace tac
