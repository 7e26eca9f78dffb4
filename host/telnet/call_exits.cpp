#include "host/telnet/call_exits.h"

#include <signal.h>

#include <ctime>

namespace tac::host {
namespace {

// The signal mask of the waits: the server's own, SIGCHLD let through.
sigset_t waitMask;

// Only there to let SIGCHLD end a wait (ignored, it would not).
void OnCallExit(int) {}

}  // namespace

void InstallCallExits() {
  struct sigaction action {};
  action.sa_handler = OnCallExit;
  sigemptyset(&action.sa_mask);
  // Stopped and continued calls are no ends.
  action.sa_flags = SA_NOCLDSTOP | SA_RESTART;
  sigaction(SIGCHLD, &action, nullptr);
  sigset_t exits;
  sigemptyset(&exits);
  sigaddset(&exits, SIGCHLD);
  sigprocmask(SIG_BLOCK, &exits, &waitMask);
  sigdelset(&waitMask, SIGCHLD);
}

void ForgetCallExitsAfterFork() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, nullptr);
  sigprocmask(SIG_SETMASK, &waitMask, nullptr);
}

int WaitOrCallExit(pollfd* fds, nfds_t count, int timeoutMs) {
  timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  return ppoll(fds, count, timeoutMs < 0 ? nullptr : &limit, &waitMask);
}

}  // namespace tac::host
