#include "records/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/plain_file.h"

namespace tac {

std::optional<FileDescriptor> OpenPlainFileIfExists(const std::string& path) {
  // Non-blocking, so a FIFO in the file's place opens at once and is then refused.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno("cannot open", path);
  }
  RequirePlainFile(fd.get(), path);
  return fd;
}

std::optional<std::string> ReadWholeFileIfExists(const std::string& path) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd->get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("cannot read", path);
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

std::string ReadBytesAt(int fd, int64_t offset, size_t length, const std::string& path) {
  std::string bytes(length, '\0');
  size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, bytes.data() + got, length - got,
                            static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("cannot read", path);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

std::string ReadWholeFile(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFileIfExists(path);
  if (!bytes) {
    errno = ENOENT;
    ThrowErrno("cannot open", path);
  }
  return *bytes;
}

}  // namespace tac
