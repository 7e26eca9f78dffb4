#pragma once
// The one caller of a server started per connection: by inetd or xinetd on standard
// input and output, or by a systemd socket unit with Accept=yes as its passed socket.
#include "records/file_descriptor.h"
#include "transport/systemd_sockets.h"

namespace tac::transport {

// The caller's connection: the one systemd passed, else standard input, which must be a
// stream socket. Standard input and output are pointed at /dev/null, and so is standard
// error when it is the same connection: the connection then closes as soon as the call
// lets it go, and nothing the program prints reaches the caller. Throws a TransportError
// when there is no such connection.
FileDescriptor TakeInetdConnection(PassedSockets& passed);

}  // namespace tac::transport
