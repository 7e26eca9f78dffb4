#include "console/resize_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tac {
namespace {

int resizePipe[2] = {-1, -1};

void OnResize(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(resizePipe[1], &byte, 1);  // a full pipe is news enough
  errno = saved;
}

}  // namespace

void InstallResizeSignal() {
  if (resizePipe[0] >= 0) return;
  if (pipe2(resizePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    resizePipe[0] = resizePipe[1] = -1;
    return;
  }
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

int ResizeDescriptor() {
  return resizePipe[0];
}

bool TakeResize() {
  if (resizePipe[0] < 0) return false;
  bool changed = false;
  char bytes[64];
  while (read(resizePipe[0], bytes, sizeof bytes) > 0) changed = true;
  return changed;
}

}  // namespace tac
