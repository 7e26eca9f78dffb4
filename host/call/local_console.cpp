#include "host/call/local_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "console/resize_signal.h"
#include "host/call/call_bridge.h"
#include "host/call/hangup_signals.h"

namespace tac::host {
namespace {

// How long the keys typed before the end of the sysop's input may wait for the program
// to read them, and how often that is looked at.
constexpr std::chrono::milliseconds kKeysLeftLimit{2000};
constexpr std::chrono::milliseconds kKeysLeftCheck{50};
// How long the programs' last output may take to reach the sysop once they have ended.
constexpr std::chrono::milliseconds kDrainLimit{2000};

// The sysop's terminal's size: its output's, else its input's; a PC's screen when
// neither is a terminal.
WindowSize TerminalSize(int in, int out) {
  for (int fd : {out, in}) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      return WindowSize{size.ws_row, size.ws_col};
    }
  }
  return WindowSize{};
}

int TimeoutUntil(std::optional<LocalConsole::Clock::time_point> when,
                 LocalConsole::Clock::time_point now) {
  if (!when) return -1;
  if (*when <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*when - now).count());
}

}  // namespace

LocalConsole::LocalConsole(int in, int out)
    : sysop_(in, out), pty_(TerminalSize(in, out)), slave_(pty_.OpenSlave(O_RDWR | O_NOCTTY)) {
  InstallResizeSignal();
  TakeResize();  // the size is the pty's already
}

void LocalConsole::Round(int wake, std::optional<Clock::time_point> deadline) {
  const Clock::time_point now = Clock::now();
  std::optional<Clock::time_point> until = deadline;
  if (std::optional<Clock::time_point> keys = KeysLeftUntil(now)) {
    if (!until || *keys < *until) until = keys;
  }
  // A descriptor that has ended is left out: poll would report its end for ever.
  const bool readSysop = !inputEndedAt_ && !hungUp_ && keys_.Size() < kMostWaiting;
  const int in = readSysop ? sysop_.InputFd() : -1;
  const int out = outputGone_ ? -1 : sysop_.OutputFd();
  pollfd fds[6] = {
      {HangUpSignalFd(), POLLIN, 0},
      {ResizeDescriptor(), POLLIN, 0},
      {wake, POLLIN, 0},
      // The programs are read while the sysop's terminal takes their output.
      {pty_.master(),
       static_cast<short>((sysop_.Pending() < kMostWaiting ? POLLIN : 0) |
                          (keys_.Empty() ? 0 : POLLOUT)),
       0},
      {in, POLLIN, 0},
      {out, static_cast<short>(sysop_.Pending() > 0 ? POLLOUT : 0), 0},
  };
  if (poll(fds, 6, TimeoutUntil(until, now)) < 0 && errno != EINTR) hungUp_ = true;
  if (HangUpSignalled()) hungUp_ = true;
  if (TakeResize()) FollowSize();
  if (fds[3].revents & POLLIN) FromPrograms();
  if (fds[3].revents & POLLOUT) transport::WriteQueued(pty_.master(), keys_);
  if (fds[4].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) FromSysop();
  if (fds[5].revents & POLLOUT) {
    Flush();
  } else if (fds[5].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    OutputGone();
  }
  KeysLeftUntil(Clock::now());
}

void LocalConsole::Drain() {
  // The program has ended, so a read that brings nothing has taken all it wrote.
  const Clock::time_point end = Clock::now() + kDrainLimit;
  while (FromPrograms() && Clock::now() < end) {
  }
  while (!outputGone_ && sysop_.Pending() > 0 && Clock::now() < end) {
    pollfd room{sysop_.OutputFd(), POLLOUT, 0};
    poll(&room, 1, TimeoutUntil(end, Clock::now()));
    Flush();
  }
}

void LocalConsole::Flush() {
  if (!outputGone_ && !sysop_.Flush()) OutputGone();
}

void LocalConsole::OutputGone() {
  outputGone_ = true;
  hungUp_ = true;
}

void LocalConsole::FromSysop() {
  std::string keys;
  if (sysop_.Receive(keys) == transport::Received::kEnded) {
    inputEndedAt_ = Clock::now();
    return;
  }
  keys_.Append(keys);
  transport::WriteQueued(pty_.master(), keys_);
}

bool LocalConsole::FromPrograms() {
  char buffer[4096];
  ssize_t n = read(pty_.master(), buffer, sizeof buffer);
  if (n <= 0) return false;
  shown_ = true;
  if (outputGone_) return true;  // read and dropped: the programs are not held up
  sysop_.Send(std::string_view(buffer, static_cast<size_t>(n)));
  Flush();
  return true;
}

void LocalConsole::FollowSize() {
  const WindowSize size = TerminalSize(sysop_.InputFd(), sysop_.OutputFd());
  winsize ws{};
  ws.ws_row = size.rows;
  ws.ws_col = size.cols;
  // The kernel tells the program on the pty with SIGWINCH.
  ioctl(pty_.master(), TIOCSWINSZ, &ws);
}

std::optional<LocalConsole::Clock::time_point> LocalConsole::KeysLeftUntil(Clock::time_point now) {
  if (!inputEndedAt_ || hungUp_) return std::nullopt;
  // Hung up once the program has read the keys typed before and shown something (its
  // end signals are in place by then), or after a while whatever it did.
  int unread = 0;
  const bool keysRead =
      keys_.Empty() && (ioctl(slave_.get(), FIONREAD, &unread) != 0 || unread == 0);
  if ((keysRead && shown_) || now >= *inputEndedAt_ + kKeysLeftLimit) {
    hungUp_ = true;
    return std::nullopt;
  }
  return now + kKeysLeftCheck;
}

}  // namespace tac::host
