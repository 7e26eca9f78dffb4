#include "records/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "records/failure.h"
#include "records/real_file.h"

namespace tac {

void RequirePlainFile(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) ThrowErrno("cannot examine", path);
  if (S_ISDIR(st.st_mode)) throw Failure(kPathFileAccessError, "is a directory: " + path);
  if (!S_ISREG(st.st_mode)) throw Failure(kBadFileName, "not a plain file: " + path);
}

FileDescriptor TryOpenPlainFile(const std::string& path, int flags, mode_t mode) {
  const std::string real = RealFile(path);
  constexpr int kAlways = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  FileDescriptor fd(open(real.c_str(), flags | kAlways, mode));
  if (!fd.valid()) {
    if (errno == ELOOP) {
      RefuseFile(real, "is a symbolic link where others may put one: refused, not followed");
    }
    return fd;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) ThrowErrno("cannot examine", real);
  if (S_ISDIR(st.st_mode)) RefuseFile(real, "is a directory, not a plain file: refused");
  if (!S_ISREG(st.st_mode)) {
    RefuseFile(real, "is no plain file (a FIFO, socket or device): refused", kBadFileName);
  }
  return fd;
}

FileDescriptor OpenPlainFile(const std::string& path, int flags, mode_t mode) {
  FileDescriptor fd = TryOpenPlainFile(path, flags, mode);
  if (!fd.valid() && !(errno == ENOENT && (flags & O_CREAT) == 0)) {
    ThrowErrno((flags & O_CREAT) != 0 ? "cannot create" : "cannot open", RealFile(path));
  }
  return fd;
}

}  // namespace tac
