#pragma once
// Sockets handed over by systemd (LISTEN_FDS and LISTEN_PID, read through libsystemd):
// the listening sockets of a socket unit, or the one connection of an Accept=yes unit.
#include <vector>

#include "records/file_descriptor.h"

namespace tac::transport {

struct PassedSockets {
  std::vector<FileDescriptor> Listening;  // sockets to take callers from
  std::vector<FileDescriptor> Connected;  // callers already taken (Accept=yes)
};

// The sockets systemd passed to this process, taken once: the variables are cleared so
// the programs of a call never see them, and each socket is closed on exec. Nothing
// when the process was not started that way. Throws a TransportError for a passed
// descriptor that is no stream socket.
PassedSockets TakeSystemdSockets();

}  // namespace tac::transport
