#include "records/file_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "records/failure.h"
#include "records/plain_file.h"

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
    Arm(after);
  }
  ~WakeTimer() {
    timer_delete(timer_);
    Restore();
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // The next signal comes `after` from now, and then every kRepeat.
  void Arm(std::chrono::nanoseconds after) {
    itimerspec spec{};
    spec.it_value = ToTimespec(after.count() > 0 ? after : std::chrono::milliseconds(1));
    spec.it_interval = ToTimespec(kRepeat);
    timer_settime(timer_, 0, &spec, nullptr);
  }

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

void LockExclusive(int fd, const std::string& path, std::chrono::milliseconds bound,
                   const std::function<uint64_t()>& handOvers) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  if (errno != EWOULDBLOCK) ThrowErrno("cannot lock", path);

  const Clock::time_point start = Clock::now();
  const Clock::time_point last = start + bound * (handOvers ? kLockQueueBounds : 1);
  Clock::time_point deadline = start + bound;
  uint64_t seen = handOvers ? handOvers() : 0;
  WakeTimer timer(bound, path);
  for (;;) {
    // Sleeps in the kernel until the holder lets go or the timer's signal arrives.
    if (flock(fd, LOCK_EX) == 0) return;
    if (errno != EINTR) ThrowErrno("cannot lock", path);
    const Clock::time_point now = Clock::now();
    if (now < deadline) continue;
    // The lock went on to other holders meanwhile: the queue moves, so wait for it.
    if (handOvers && now < last) {
      const uint64_t current = handOvers();
      if (current != seen) {
        seen = current;
        deadline = std::min(now + bound, last);
        timer.Arm(deadline - now);
        continue;
      }
    }
    GiveUp(path, bound);
  }
}

void FileLock::Record(const LockRecord& record) const {
  if (!writable_) return;
  record_ = record;
  WriteLockRecord(fd_.get(), record);
}

FileLock::FileLock(const std::string& path, std::chrono::milliseconds bound) {
  // Read access is enough for flock(), so a lock file made by another user still works,
  // without a record. Opened as a plain file (records/plain_file.h): a link or FIFO
  // planted in its place is refused, so the record is never written anywhere else.
  fd_ = TryOpenPlainFile(path, O_RDWR | O_CREAT, 0666);
  writable_ = fd_.valid();
  if (!writable_ && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd_ = TryOpenPlainFile(path, O_RDONLY | O_CREAT, 0666);
  }
  if (!fd_.valid()) ThrowErrno("cannot create lock file", path);
  const int fd = fd_.get();
  LockExclusive(fd, path, bound,
                [fd] { return ReadLockRecord(fd).value_or(LockRecord{}).handOvers; });
  if (writable_) {
    const std::optional<LockRecord> found = ReadLockRecord(fd);
    foundRecord_ = found.has_value();
    record_ = found.value_or(LockRecord{});
    ++record_.handOvers;
    writable_ = WriteLockRecord(fd, record_);
  }
}

}  // namespace tac
