#pragma once
// The signals that hang up a logon (SIGHUP, SIGTERM, SIGINT). Their handlers only write to
// a pipe, which the waits of a logon poll next to their other descriptors.
namespace tac::host {

// Installs the handlers (the pipe is made once) and ignores SIGPIPE.
void InstallHangUpSignals();

// In a child forked to run a call of its own: a pipe of its own, so that a signal to one
// process is never taken by another.
void RenewHangUpSignalsAfterFork();

// The pipe's read end, readable once a hang-up signal has come.
int HangUpSignalFd();

// Whether a hang-up signal came since the last call; empties the pipe.
bool HangUpSignalled();

}  // namespace tac::host
