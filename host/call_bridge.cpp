#include "host/call_bridge.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/hangup_signals.h"

namespace tac::host {

bool WriteEverything(int fd, std::string_view bytes, bool watchSignals) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd wait[2] = {{fd, POLLOUT, 0}, {watchSignals ? HangUpSignalFd() : -1, POLLIN, 0}};
      poll(wait, 2, kRoundMs);
      if (wait[1].revents & POLLIN) return false;  // left in the pipe for the next round
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

Bridge::Bridge(const LogonOptions& options, PtyPair& line, PtyPair& screen, int log)
    : in_(options.CallerIn),
      out_(options.CallerOut),
      hangUpKey_(options.HangUpKey),
      utf8_(options.Utf8),
      line_(line),
      screen_(screen),
      log_(log) {}

void Bridge::Round() {
  std::vector<pollfd> fds;
  fds.push_back({HangUpSignalFd(), POLLIN, 0});
  fds.push_back({screen_.master(), POLLIN, 0});
  size_t lineAt = 0;
  size_t inAt = 0;
  if (!hungUp_) {
    lineAt = fds.size();
    fds.push_back(
        {line_.master(), static_cast<short>(POLLIN | (toLine_.empty() ? 0 : POLLOUT)), 0});
    inAt = fds.size();
    fds.push_back({in_, POLLIN, 0});
  }
  if (poll(fds.data(), fds.size(), kRoundMs) < 0 && errno != EINTR) HangUp();
  if (HangUpSignalled()) HangUp();
  if (fds[1].revents & POLLIN) CopyScreen();
  if (hungUp_ || lineAt == 0) return;
  if (fds[lineAt].revents & POLLIN) FromLine();
  if (!hungUp_ && (fds[lineAt].revents & POLLOUT)) ToLine();
  if (!hungUp_ && (fds[inAt].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) FromCaller();
}

void Bridge::Drain() {
  for (;;) {
    pollfd fds[2] = {{screen_.master(), POLLIN, 0}, {hungUp_ ? -1 : line_.master(), POLLIN, 0}};
    if (poll(fds, 2, 50) <= 0) return;
    if (fds[0].revents & POLLIN) CopyScreen();
    if (!hungUp_ && (fds[1].revents & POLLIN)) FromLine();
    if (!(fds[0].revents & POLLIN) && !(fds[1].revents & POLLIN)) return;
  }
}

void Bridge::HangUp() {
  if (hungUp_) return;
  hungUp_ = true;
  line_.CloseMaster();
}

void Bridge::FromCaller() {
  char buffer[4096];
  ssize_t n = read(in_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    HangUp();  // end of input, or the caller's terminal is gone
    return;
  }
  std::string_view bytes(buffer, static_cast<size_t>(n));
  size_t key = hangUpKey_ ? bytes.find(kHangUpKey) : std::string_view::npos;
  std::string_view typed = bytes.substr(0, key);
  toLine_.append(utf8_ ? charset_.FromCaller(typed) : std::string(typed));
  ToLine();
  if (key != std::string_view::npos) HangUp();
}

void Bridge::ToLine() {
  while (!toLine_.empty()) {
    ssize_t n = write(line_.master(), toLine_.data(), toLine_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // full for now (or gone, which the reads see)
    toLine_.erase(0, static_cast<size_t>(n));
  }
}

void Bridge::FromLine() {
  char buffer[4096];
  ssize_t n = read(line_.master(), buffer, sizeof buffer);
  if (n <= 0) return;
  std::string_view bytes(buffer, static_cast<size_t>(n));
  if (!WriteEverything(out_, utf8_ ? charset_.ToCaller(bytes) : std::string(bytes), true)) {
    HangUp();
  }
}

void Bridge::CopyScreen() {
  char buffer[4096];
  ssize_t n = read(screen_.master(), buffer, sizeof buffer);
  if (n > 0 && log_ >= 0) WriteEverything(log_, std::string_view(buffer, static_cast<size_t>(n)));
}

}  // namespace tac::host
