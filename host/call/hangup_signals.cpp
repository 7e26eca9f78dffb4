#include "host/call/hangup_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "records/failure.h"

namespace tac::host {
namespace {

int signalPipe[2] = {-1, -1};

void OnHangUpSignal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void InstallHangUpSignals() {
  if (signalPipe[0] < 0) {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) ThrowErrno("cannot make a pipe", "");
  }
  struct sigaction action {};
  action.sa_handler = OnHangUpSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes a write fail instead of killing the host mid-call.
  signal(SIGXFSZ, SIG_IGN);
}

void RenewHangUpSignalsAfterFork() {
  for (int& end : signalPipe) {
    if (end >= 0) close(end);
    end = -1;
  }
  InstallHangUpSignals();
}

int HangUpSignalFd() {
  return signalPipe[0];
}

bool HangUpSignalled() {
  char buffer[16];
  bool any = false;
  while (read(signalPipe[0], buffer, sizeof buffer) > 0) any = true;
  return any;
}

}  // namespace tac::host
