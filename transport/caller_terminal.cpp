#include "transport/caller_terminal.h"

#include <fcntl.h>
#include <unistd.h>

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

NonBlocking::NonBlocking(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
  if (flags_ >= 0 && !(flags_ & O_NONBLOCK)) {
    active_ = fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) == 0;
  }
}

NonBlocking::~NonBlocking() {
  if (active_) fcntl(fd_, F_SETFL, flags_);
}

}  // namespace tac::transport
