#include "transport/send_at_once.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tac::transport {

void SendAtOnce(int fd) {
  int on = 1;
  // Fails harmlessly on a socket that is not TCP.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace tac::transport
