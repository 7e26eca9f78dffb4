#include "transport/inherited_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "transport/transport_error.h"

namespace tac::transport {

namespace {

// What keeps `handle` from being an open stream socket of this process, ending in
// strerror's words where a call failed; empty when nothing does.
std::string WhyNoStreamSocket(long handle) {
  if (handle < 0 || handle > INT_MAX) return " is no descriptor number";
  int fd = static_cast<int>(handle);
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::string(" is not open: ") + std::strerror(errno);
  if (!S_ISSOCK(info.st_mode)) return " is open but not a socket";
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) {
    return " is not a stream (TCP) socket";
  }
  int listening = 0;
  size = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0) {
    return " is a listening socket, not a caller's connection";
  }
  return {};
}

}  // namespace

bool IsSocket(long handle) {
  struct stat info {};
  return handle >= 0 && handle <= INT_MAX && fstat(static_cast<int>(handle), &info) == 0 &&
         S_ISSOCK(info.st_mode);
}

bool IsOpenSocket(long handle) {
  return WhyNoStreamSocket(handle).empty();
}

FileDescriptor InheritedSocket(long handle) {
  if (std::string why = WhyNoStreamSocket(handle); !why.empty()) {
    throw TransportError("the socket handle " + std::to_string(handle) + " from the drop file" +
                         why);
  }
  int fd = static_cast<int>(handle);
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return FileDescriptor(fd);
}

}  // namespace tac::transport
