#pragma once
// The ends of the server's calls, each its own child process: SIGCHLD is held back
// except inside the server's waits, which it ends, so the loop watches the same few
// descriptors however many calls run, and a call holds no descriptor of the server's.
#include <poll.h>

namespace tac::host {

// Installs the handler and holds SIGCHLD back outside the waits below.
void InstallCallExits();

// In a call's own process: SIGCHLD as it was before the server took it.
void ForgetCallExitsAfterFork();

// poll(2) that also ends, with EINTR, when a call has ended (also one that ended since
// the last wait); the ended calls are then reaped with waitpid.
int WaitOrCallExit(pollfd* fds, nfds_t count, int timeoutMs);

}  // namespace tac::host
