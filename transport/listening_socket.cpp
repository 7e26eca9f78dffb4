#include "transport/listening_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "transport/transport_error.h"

namespace tac::transport {
namespace {}  // namespace

FileDescriptor Listen(const Endpoint& endpoint) {
  AddressList list = Resolve(endpoint, AI_PASSIVE);
  std::string reason = "no address";
  for (addrinfo* address = list.get(); address != nullptr; address = address->ai_next) {
    FileDescriptor fd(
        socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    int on = 1;
    if (fd.valid() && setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        bind(fd.get(), address->ai_addr, address->ai_addrlen) == 0 &&
        listen(fd.get(), SOMAXCONN) == 0) {
      return fd;
    }
    reason = std::strerror(errno);
  }
  throw TransportError("cannot listen on " + Describe(endpoint) + ": " + reason);
}

FileDescriptor TakeCaller(int listener, std::string& address) {
  sockaddr_storage from{};
  socklen_t size = sizeof from;
  FileDescriptor socket(
      accept4(listener, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC | SOCK_NONBLOCK));
  const int error = errno;
  char host[NI_MAXHOST] = "";
  if (socket.valid() && getnameinfo(reinterpret_cast<sockaddr*>(&from), size, host, sizeof host,
                                    nullptr, 0, NI_NUMERICHOST) != 0) {
    host[0] = '\0';
  }
  address = host;
  errno = error;
  return socket;
}

FileDescriptor TakeCaller(int listener) {
  std::string address;
  return TakeCaller(listener, address);
}

int BoundPort(int listener) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace tac::transport
