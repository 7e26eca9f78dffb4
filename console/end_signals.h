#pragma once
// SIGTERM, SIGHUP and SIGINT end the program through the same path as a lost carrier: the
// handler only sets a flag, the waits see it through `CarrierLost`, and the normal
// unwinding then hands the port back and restores the terminal. SIGPIPE and SIGXFSZ
// are ignored, so a write to a closed pipe or socket, or past a file-size limit, is an
// error result (the latter the ordinary "disk full"), not a sudden death.
namespace tac {

// Installs the handlers (without SA_RESTART, so a sleeping poll() wakes at once) and
// ignores SIGPIPE and SIGXFSZ. Safe to call more than once.
void InstallEndSignals();

// True once SIGTERM, SIGHUP or SIGINT has arrived; stays true.
bool EndSignalReceived();

// A descriptor that turns readable when one of those signals arrives (and stays so), for
// every wait to sleep on; -1 before InstallEndSignals.
int EndSignalDescriptor();

}  // namespace tac
