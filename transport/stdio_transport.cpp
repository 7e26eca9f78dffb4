#include "transport/stdio_transport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tac::transport {

Received ReadOnce(int fd, std::string& bytes) {
  char buffer[4096];
  ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && errno == ENOTSOCK) n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
    return Received::kNothing;
  }
  if (n <= 0) return Received::kEnded;  // end of input, or the terminal is gone (EIO)
  bytes.append(buffer, static_cast<size_t>(n));
  return Received::kBytes;
}

StdioTransport::StdioTransport(int in, int out) : in_(in), out_(out), raw_(in), output_(out) {}

Received StdioTransport::Receive(std::string& typed) {
  return ReadOnce(in_, typed);
}

}  // namespace tac::transport
