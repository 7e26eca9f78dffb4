#pragma once
// A port that takes callers: `gvhost telnet --listen` lets anyone try Tacboard with a
// telnet client, without a BBS.
#include <string>

#include "records/file_descriptor.h"
#include "transport/endpoint.h"

namespace tac::transport {

// Listens on the endpoint (the first of its addresses that can be bound). Throws a
// TransportError saying why it cannot.
FileDescriptor Listen(const Endpoint& endpoint);

// The next caller waiting on `listener` and, in `address`, the address it calls from
// (without its port); an invalid descriptor when none is (or the caller gave up before
// being taken, or no descriptor is left: errno says which).
FileDescriptor TakeCaller(int listener, std::string& address);
FileDescriptor TakeCaller(int listener);

// The port the listener is bound to (for a port 0 given to the kernel to pick).
int BoundPort(int listener);

}  // namespace tac::transport
