#include "transport/systemd_sockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>

#include <cstring>
#include <string>

#include "transport/transport_error.h"

namespace tac::transport {

PassedSockets TakeSystemdSockets() {
  PassedSockets sockets;
  const int count = sd_listen_fds(/*unset_environment=*/1);
  if (count < 0) {
    throw TransportError(std::string("the sockets from systemd: ") + std::strerror(-count));
  }
  for (int fd = SD_LISTEN_FDS_START; fd < SD_LISTEN_FDS_START + count; ++fd) {
    FileDescriptor socket(fd);
    if (sd_is_socket(fd, AF_UNSPEC, SOCK_STREAM, -1) <= 0) {
      throw TransportError("systemd passed descriptor " + std::to_string(fd) +
                           ", which is no stream socket");
    }
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    if (sd_is_socket(fd, AF_UNSPEC, SOCK_STREAM, 1) > 0) {
      sockets.Listening.push_back(std::move(socket));
    } else {
      sockets.Connected.push_back(std::move(socket));
    }
  }
  return sockets;
}

}  // namespace tac::transport
