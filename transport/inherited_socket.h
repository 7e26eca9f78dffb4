#pragma once
// The caller's connection handed over by descriptor number, as a BBS does when it names
// the socket in DOOR32.SYS (comm type 2, the handle on line 2) and lets the door inherit it.
#include "records/file_descriptor.h"

namespace tac::transport {

// Whether `handle` is an open socket of this process, of any kind.
bool IsSocket(long handle);

// Whether `handle` is an open, connected stream socket of this process (not a listening
// one).
bool IsOpenSocket(long handle);

// The descriptor `handle`, once it is known to be an open stream socket; it is closed
// on exec from now on, so the programs of the call never hold the caller's connection.
// Throws a TransportError saying what the handle is instead.
FileDescriptor InheritedSocket(long handle);

}  // namespace tac::transport
