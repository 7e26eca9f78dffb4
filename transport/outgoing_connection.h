#pragma once
// The door calls the BBS back: the BBS listens on a port it names on the door's command
// line and relays the caller's bytes over the connection (`gvhost door --connect`).
#include <chrono>

#include "records/file_descriptor.h"
#include "transport/endpoint.h"

namespace tac::transport {

// How long a connection may take to be made.
inline constexpr std::chrono::seconds kConnectLimit{10};

// Connects to each address the name stands for in turn until one takes the call. The
// wait ends early when `cancel` (a hang-up signal's pipe, say) becomes readable. Throws
// a TransportError saying why no connection was made.
FileDescriptor Connect(const Endpoint& endpoint, int cancel,
                       std::chrono::milliseconds limit = kConnectLimit);

}  // namespace tac::transport
