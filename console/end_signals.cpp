#include "console/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tac {
namespace {

volatile sig_atomic_t endSignal = 0;
// Written to once by the handler and never read: it stays readable, so a wait that
// starts after the signal (between a check and the sleep) still ends at once.
int wakePipe[2] = {-1, -1};

void OnEndSignal(int) {
  const int saved = errno;
  endSignal = 1;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

void InstallEndSignals() {
  // Without the pipe the flag and the interrupted poll() still end the waits, only a
  // signal just before a sleep waits for the sleep's own end.
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: an interrupted poll() returns and the wait re-checks
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // Ctrl-C reaches a program as SIGINT only when its keys come from a pipe (the console
  // is raw otherwise); it ends the run the same way, so the terminal is still restored.
  sigaction(SIGINT, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A write past a file-size limit then fails as a full disk does, and takes the same
  // way out, instead of killing the program with the line and the terminal still taken.
  sigaction(SIGXFSZ, &ignore, nullptr);
}

bool EndSignalReceived() {
  return endSignal != 0;
}

int EndSignalDescriptor() {
  return wakePipe[0];
}

}  // namespace tac
