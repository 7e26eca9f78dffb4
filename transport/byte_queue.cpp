#include "transport/byte_queue.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tac::transport {

void ByteQueue::Append(std::string_view bytes) {
  // The written part goes only once it is the bigger half, so each byte moves at most
  // once however the writes fall.
  if (start_ > 0 && start_ >= bytes_.size() - start_) {
    bytes_.erase(0, start_);
    start_ = 0;
  }
  bytes_.append(bytes);
}

std::string_view ByteQueue::Front() const {
  return std::string_view(bytes_).substr(start_);
}

void ByteQueue::Consume(size_t n) {
  start_ += std::min(n, Size());
  if (start_ == bytes_.size()) {
    bytes_.clear();
    start_ = 0;
  }
}

namespace {

template <typename Write>
bool WriteQueuedWith(ByteQueue& queue, Write write) {
  while (!queue.Empty()) {
    std::string_view front = queue.Front();
    ssize_t n = write(front);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    queue.Consume(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteQueued(int fd, ByteQueue& queue) {
  return WriteQueuedWith(
      queue, [fd](std::string_view bytes) { return write(fd, bytes.data(), bytes.size()); });
}

bool SendQueued(int socket, ByteQueue& queue) {
  return WriteQueuedWith(queue, [socket](std::string_view bytes) {
    return send(socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  });
}

}  // namespace tac::transport
