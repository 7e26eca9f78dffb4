#include "transport/inherited_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <string>

#include "transport/transport_error.h"

namespace tac::transport {

bool IsOpenSocket(long handle) {
  struct stat info {};
  int type = 0;
  socklen_t size = sizeof type;
  return handle >= 0 && handle <= INT_MAX && fstat(static_cast<int>(handle), &info) == 0 &&
         S_ISSOCK(info.st_mode) &&
         getsockopt(static_cast<int>(handle), SOL_SOCKET, SO_TYPE, &type, &size) == 0 &&
         type == SOCK_STREAM;
}

FileDescriptor InheritedSocket(long handle) {
  std::string name = "the socket handle " + std::to_string(handle) + " from the drop file";
  if (handle < 0 || handle > INT_MAX) throw TransportError(name + " is no descriptor number");
  int fd = static_cast<int>(handle);
  struct stat info {};
  if (fstat(fd, &info) != 0) throw ErrnoError(name + " is not open");
  if (!S_ISSOCK(info.st_mode)) throw TransportError(name + " is open but not a socket");
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) {
    throw TransportError(name + " is not a stream (TCP) socket");
  }
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return FileDescriptor(fd);
}

}  // namespace tac::transport
