#include "console/end_signals.h"

#include <signal.h>

namespace tac {
namespace {

volatile sig_atomic_t endSignal = 0;

void OnEndSignal(int) {
  endSignal = 1;
}

}  // namespace

void InstallEndSignals() {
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
}

bool EndSignalReceived() {
  return endSignal != 0;
}

}  // namespace tac
