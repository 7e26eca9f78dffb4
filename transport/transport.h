#pragma once
// The caller's side of a bridged call: whatever carries the caller's bytes to gvhost and
// back (its own standard streams, an inherited socket, a connection it made, a connection
// it took). gvhost's bridge waits on the descriptors, pulls the caller's typed bytes
// through Receive and queues the door's output with Send; a transport removes and adds
// only what its connection needs (telnet commands, doubled 255s), so the bridge sees
// the bytes as a terminal program would have sent them.
#include <cstddef>
#include <string>
#include <string_view>

namespace tac::transport {

enum class Received {
  kBytes,    // something arrived (perhaps only protocol bytes: `typed` may be unchanged)
  kNothing,  // nothing to read after all
  kEnded,    // the caller is gone: end of input, a closed connection, an error
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Polled for the caller's bytes (POLLIN) and, while Pending() is not 0, for room to
  // write (POLLOUT). The two may be the same descriptor.
  virtual int InputFd() const = 0;
  virtual int OutputFd() const = 0;

  // Reads what one read brings and appends the bytes meant for the door to `typed`.
  virtual Received Receive(std::string& typed) = 0;

  // Queues bytes for the caller; nothing is written before Flush.
  virtual void Send(std::string_view bytes) = 0;
  // Writes as much of the queue as the connection takes without blocking. False once
  // the caller is gone.
  virtual bool Flush() = 0;
  // Bytes queued and not yet written.
  virtual size_t Pending() const = 0;
};

}  // namespace tac::transport
