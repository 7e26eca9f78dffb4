#include "transport/inetd_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "transport/inherited_socket.h"
#include "transport/transport_error.h"

namespace tac::transport {
namespace {

bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Puts /dev/null under the standard streams that carry the connection.
void LetGoOfStandardStreams(int connection) {
  FileDescriptor null(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null.valid()) return;
  const bool errorToo = SameFile(STDERR_FILENO, connection);
  for (int stream : {STDIN_FILENO, STDOUT_FILENO}) {
    if (SameFile(stream, connection)) dup2(null.get(), stream);
  }
  if (errorToo) dup2(null.get(), STDERR_FILENO);
}

}  // namespace

FileDescriptor TakeInetdConnection(PassedSockets& passed) {
  if (!passed.Listening.empty()) {
    throw TransportError(
        "systemd passed a listening socket: a socket unit for one connection "
        "at a time needs Accept=yes");
  }
  if (passed.Connected.size() > 1) {
    throw TransportError("systemd passed " + std::to_string(passed.Connected.size()) +
                         " connections; one is served at a time");
  }
  FileDescriptor connection;
  if (!passed.Connected.empty()) {
    connection = std::move(passed.Connected[0]);
  } else {
    if (!IsOpenSocket(STDIN_FILENO)) {
      throw TransportError("no connection: standard input is no stream socket");
    }
    connection = FileDescriptor(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3));
    if (!connection.valid()) throw TransportError("cannot take the connection on standard input");
  }
  LetGoOfStandardStreams(connection.get());
  return connection;
}

}  // namespace tac::transport
