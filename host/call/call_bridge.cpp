#include "host/call/call_bridge.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "host/call/hangup_signals.h"
#include "host/call/logon.h"
#include "host/logs/sysop_log.h"

namespace tac::host {
namespace {

// How long the programs' last output may take to reach a caller once they have ended.
constexpr std::chrono::milliseconds kDrainLimit{2000};

// Milliseconds until `when` for poll, -1 (no limit) without one.
int TimeoutUntil(std::optional<Clock::time_point> when, Clock::time_point now) {
  if (!when) return -1;
  if (*when <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*when - now).count());
}

}  // namespace

bool SendNow(transport::Transport& caller, std::string_view bytes,
             std::chrono::milliseconds limit) {
  caller.Send(bytes);
  Clock::time_point end = Clock::now() + limit;
  for (;;) {
    if (!caller.Flush()) return false;
    if (caller.Pending() == 0) return true;
    Clock::time_point now = Clock::now();
    if (now >= end) return false;
    pollfd wait[2] = {{caller.OutputFd(), POLLOUT, 0}, {HangUpSignalFd(), POLLIN, 0}};
    poll(wait, 2, TimeoutUntil(end, now));
    if (wait[1].revents & POLLIN) return false;  // left in the pipe for the next wait
  }
}

KeyWait WaitForKey(transport::Transport& caller, Clock::time_point end) {
  for (;;) {
    if (!caller.Flush()) return KeyWait::kGone;
    const Clock::time_point now = Clock::now();
    if (now >= end) return KeyWait::kTimeUp;
    const bool write = caller.Pending() > 0;
    pollfd wait[3] = {{caller.InputFd(), transport::CallerInputEvents(true), 0},
                      {write ? caller.OutputFd() : -1, POLLOUT, 0},
                      {HangUpSignalFd(), POLLIN, 0}};
    if (poll(wait, 3, TimeoutUntil(end, now)) < 0 && errno != EINTR) return KeyWait::kGone;
    if (wait[2].revents & POLLIN) return KeyWait::kGone;  // left in the pipe for the next wait
    if (wait[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return KeyWait::kGone;
    if (!transport::CallerInputReady(wait[0])) continue;
    std::string typed;
    if (caller.Receive(typed) == transport::Received::kEnded) return KeyWait::kGone;
    if (!typed.empty()) return KeyWait::kKey;
  }
}

bool DropTypedAhead(transport::Transport& caller) {
  // A few reads at most: a caller who types faster than gvhost drops costs no more.
  constexpr int kMostReads = 16;
  for (int read = 0; read < kMostReads; ++read) {
    pollfd in{caller.InputFd(), transport::CallerInputEvents(true), 0};
    if (poll(&in, 1, 0) <= 0 || !transport::CallerInputReady(in)) return true;
    std::string typed;
    if (caller.Receive(typed) == transport::Received::kEnded) return false;
  }
  return true;
}

Bridge::Bridge(transport::Transport& caller, const BridgeOptions& options, PtyPair& line,
               PtyPair& screen, CallLog* log)
    : caller_(caller),
      options_(options),
      terminal_(options.Utf8),
      line_(line),
      screen_(screen),
      log_(log) {}

void Bridge::Round(int wake, std::optional<Clock::time_point> deadline) {
  Clock::time_point now = Clock::now();
  if (!hungUp_) {
    if (std::string released = terminal_.Release(now); !released.empty()) Typed(released);
  }
  std::optional<Clock::time_point> until = deadline;
  std::optional<Clock::time_point> held = hungUp_ ? std::nullopt : terminal_.HeldUntil();
  if (held && (!until || *held < *until)) until = held;

  std::vector<pollfd> fds;
  fds.push_back({HangUpSignalFd(), POLLIN, 0});
  fds.push_back({screen_.master(), POLLIN, 0});
  fds.push_back({wake, POLLIN, 0});
  size_t lineAt = 0;
  bool readCaller = false;
  if (!hungUp_) {
    lineAt = fds.size();
    short lineEvents = static_cast<short>((caller_.Pending() < kMostWaiting ? POLLIN : 0) |
                                          (toLine_.Empty() ? 0 : POLLOUT));
    fds.push_back({line_.master(), lineEvents, 0});
    readCaller = caller_.MayRead();
    fds.push_back({caller_.InputFd(), transport::CallerInputEvents(readCaller), 0});
    fds.push_back({caller_.OutputFd(), static_cast<short>(caller_.Pending() > 0 ? POLLOUT : 0), 0});
  }
  if (poll(fds.data(), fds.size(), TimeoutUntil(until, now)) < 0 && errno != EINTR) HangUp();
  if (HangUpSignalled()) HangUp();
  if (fds[1].revents & POLLIN) CopyScreen();
  if (hungUp_ || lineAt == 0) return;
  // A caller who is gone shows on a descriptor whether it was asked about or not.
  const short gone = POLLHUP | POLLERR | POLLNVAL;
  const pollfd& in = fds[lineAt + 1];
  const pollfd& out = fds[lineAt + 2];
  if ((out.revents & gone) && !(out.revents & POLLOUT) && out.fd != in.fd) HangUp();
  if (!hungUp_ && (out.revents & POLLOUT) && !caller_.Flush()) HangUp();
  if (!hungUp_ && (fds[lineAt].revents & POLLIN)) FromLine();
  if (!hungUp_ && (fds[lineAt].revents & POLLOUT)) ToLine();
  if (!hungUp_ && transport::CallerInputReady(in)) {
    // Its last bytes are read while there is room for them; with none, it is simply gone.
    if (readCaller)
      FromCaller(Clock::now());
    else
      HangUp();
  }
}

void Bridge::Drain() {
  // The program has ended, so all it wrote is in the ptys already: a read that finds
  // nothing first lets the kernel pass on what it still holds, so reading until a read
  // brings nothing takes it all, with no wait for quiet. Bounded, should another process
  // keep writing.
  const Clock::time_point end = Clock::now() + kDrainLimit;
  while (CopyScreen() && Clock::now() < end) {
  }
  while (!hungUp_ && FromLine() && Clock::now() < end) {
  }
  if (!hungUp_ && !SendNow(caller_, {}, kDrainLimit)) HangUp();
}

void Bridge::HangUp() {
  if (hungUp_) return;
  hungUp_ = true;
  line_.CloseMaster();
}

void Bridge::FromCaller(Clock::time_point now) {
  std::string bytes;
  if (caller_.Receive(bytes) == transport::Received::kEnded) {
    HangUp();  // end of input, or the caller's connection is gone
    return;
  }
  TakeCallerBytes(bytes, now);
}

void Bridge::TypedAhead(std::string_view bytes) {
  TakeCallerBytes(bytes, Clock::now());
}

void Bridge::TakeCallerBytes(std::string_view bytes, Clock::time_point now) {
  size_t key = options_.HangUpKey ? bytes.find(kHangUpKey) : std::string_view::npos;
  Typed(terminal_.Typed(bytes.substr(0, key), now));
  if (key != std::string_view::npos) HangUp();
}

void Bridge::Typed(std::string_view keys) {
  if (keys.empty()) return;
  // Keys beyond the bound are typed far ahead of any door: they are dropped.
  const size_t room = kMostWaiting - std::min(kMostWaiting, toLine_.Size());
  if (keys.size() > room && !droppedKeys_) {
    droppedKeys_ = true;
    LogWarning("the caller typed more than " + std::to_string(kMostWaiting / 1024) +
               " KB ahead of the door; the keys beyond are dropped");
  }
  toLine_.Append(keys.substr(0, room));
  ToLine();
}

void Bridge::ToLine() {
  // A line that takes nothing for now is waited for; one that is gone shows in the reads.
  transport::WriteQueued(line_.master(), toLine_);
}

bool Bridge::FromLine() {
  char buffer[4096];
  ssize_t n = read(line_.master(), buffer, sizeof buffer);
  if (n <= 0) return false;
  std::string_view bytes(buffer, static_cast<size_t>(n));
  caller_.Send(terminal_.Shown(bytes));
  if (!caller_.Flush()) HangUp();
  return true;
}

bool Bridge::CopyScreen() {
  char buffer[4096];
  ssize_t n = read(screen_.master(), buffer, sizeof buffer);
  if (n <= 0) return false;
  if (log_ != nullptr) log_->Screen(std::string_view(buffer, static_cast<size_t>(n)));
  return true;
}

}  // namespace tac::host
