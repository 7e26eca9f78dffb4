#pragma once
// Bytes waiting to be written, taken from the front. What has been written is passed by
// an offset rather than moved, so a long queue drains in one pass instead of being
// copied down after every write.
#include <cstddef>
#include <string>
#include <string_view>

namespace tac::transport {

class ByteQueue {
 public:
  void Append(std::string_view bytes);
  std::string_view Front() const;
  // The first n bytes (at most Size()) are done with.
  void Consume(size_t n);
  size_t Size() const { return bytes_.size() - start_; }
  bool Empty() const { return Size() == 0; }

 private:
  std::string bytes_;
  size_t start_ = 0;
};

// Writes the front of the queue to a non-blocking descriptor until it takes no more.
// False when the descriptor is gone (any error but EAGAIN and EINTR).
bool WriteQueued(int fd, ByteQueue& queue);

// The same on a socket, written with MSG_DONTWAIT: the socket's own flags, which it may
// share with the BBS that handed it over, stay as they are.
bool SendQueued(int socket, ByteQueue& queue);

}  // namespace tac::transport
