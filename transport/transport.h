#pragma once
// The caller's side of a bridged call: whatever carries the caller's bytes to gvhost and
// back (its own standard streams, an inherited socket, a connection it made, a connection
// it took). gvhost's bridge waits on the descriptors, pulls the caller's typed bytes
// through Receive and queues the door's output with Send; a transport removes and adds
// only what its connection needs (telnet commands, doubled 255s), so the bridge sees
// the bytes as a terminal program would have sent them.
#include <poll.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tac::transport {

// Bytes that may wait for the caller before the caller is read no more: a caller who
// sends but never reads cannot make gvhost hold its answers (echo, prompts, telnet
// replies) beyond this and what one read brings; its bytes wait in the kernel instead.
inline constexpr size_t kMostAnswersWaiting = 4 * 1024;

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

  // Whether the caller may be read now: its answers do not pile up.
  bool MayRead() const { return Pending() < kMostAnswersWaiting; }
};

// The events to poll the caller's input for: its bytes when `read`, and its hang-up
// always (a socket's end of input shows as POLLRDHUP even while unread bytes wait), so
// a caller who is gone is seen whatever the flow.
inline short CallerInputEvents(bool read) {
  return static_cast<short>(POLLRDHUP | (read ? POLLIN : 0));
}

// Whether the poll of the caller's input shows something to act on: bytes or an end.
inline bool CallerInputReady(const pollfd& in) {
  return in.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR | POLLNVAL);
}

}  // namespace tac::transport
