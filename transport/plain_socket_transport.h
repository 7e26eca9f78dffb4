#pragma once
// A caller's bytes on a socket with no protocol of its own: a BBS that relays what its
// caller types and shows, doing the telnet with the caller itself (`gvhost door --connect
// HOST:PORT --raw`). The socket is a stream like standard input and output.
#include "records/file_descriptor.h"
#include "transport/send_at_once.h"
#include "transport/stdio_transport.h"

namespace tac::transport {

namespace detail {
struct OwnedSocket {
  FileDescriptor socket;
};
}  // namespace detail

class PlainSocketTransport : private detail::OwnedSocket, public StdioTransport {
 public:
  explicit PlainSocketTransport(FileDescriptor connected)
      : OwnedSocket{std::move(connected)}, StdioTransport(socket.get(), socket.get()) {
    SendAtOnce(socket.get());
  }
};

}  // namespace tac::transport
