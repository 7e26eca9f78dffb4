#include "transport/outgoing_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "transport/transport_error.h"

namespace tac::transport {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

FileDescriptor Connect(const Endpoint& endpoint, int cancel, std::chrono::milliseconds limit) {
  std::string name = Describe(endpoint);
  AddressList list = Resolve(endpoint);

  Clock::time_point end = Clock::now() + limit;
  std::string reason = "no address";
  for (addrinfo* address = list.get(); address != nullptr; address = address->ai_next) {
    FileDescriptor fd(socket(address->ai_family,
                             address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                             address->ai_protocol));
    if (!fd.valid()) {
      reason = std::strerror(errno);
      continue;
    }
    if (connect(fd.get(), address->ai_addr, address->ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
      reason = std::strerror(errno);
      continue;
    }
    for (;;) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) throw TransportError("cannot connect to " + name + ": no answer in time");
      pollfd wait[2] = {{fd.get(), POLLOUT, 0}, {cancel, POLLIN, 0}};
      if (poll(wait, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
        throw ErrnoError("cannot connect to " + name);
      }
      if (wait[1].revents & POLLIN)
        throw TransportError("the call ended before " + name + " answered");
      if (wait[0].revents != 0) break;
    }
    int result = 0;
    socklen_t size = sizeof result;
    getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &result, &size);
    if (result == 0) return fd;
    reason = std::strerror(result);
  }
  throw TransportError("cannot connect to " + name + ": " + reason);
}

}  // namespace tac::transport
