#include "records/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/plain_file.h"

namespace tac {

std::optional<FileDescriptor> OpenPlainFileIfExists(const std::string& path) {
  FileDescriptor fd = OpenPlainFile(path, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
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
