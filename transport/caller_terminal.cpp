#include "transport/caller_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tac::transport {

RawMode::RawMode(int fd) : fd_(fd) {
  if (isatty(fd) && tcgetattr(fd, &saved_) == 0) {
    termios raw = saved_;
    cfmakeraw(&raw);
    active_ = tcsetattr(fd, TCSANOW, &raw) == 0;
  }
}

RawMode::~RawMode() {
  if (active_) tcsetattr(fd_, TCSANOW, &saved_);
}

CallerOutput::CallerOutput(int fd) : fd_(fd) {
  struct stat info {};
  socket_ = fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
  if (socket_) return;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  own_ = FileDescriptor(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

bool CallerOutput::Write(ByteQueue& queue) {
  if (socket_) return SendQueued(fd_, queue);
  if (own_.valid()) return WriteQueued(own_.get(), queue);
  // A pipe that reports room takes PIPE_BUF bytes whole; a terminal takes a little.
  constexpr size_t kSureRoom = 256;
  while (!queue.Empty()) {
    pollfd room{fd_, POLLOUT, 0};
    if (poll(&room, 1, 0) <= 0) return true;
    if (room.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    std::string_view front = queue.Front().substr(0, kSureRoom);
    ssize_t n = write(fd_, front.data(), front.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    queue.Consume(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace tac::transport
