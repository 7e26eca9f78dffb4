#include "records/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "records/failure.h"
#include "records/real_file.h"

namespace tac {
namespace {

constexpr const char* kNotPlain = "is no plain file (a FIFO, socket or device): refused";

}  // namespace

void RequirePlainFile(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) ThrowErrno("cannot examine", path);
  if (S_ISDIR(st.st_mode)) throw Failure(kPathFileAccessError, "is a directory: " + path);
  if (!S_ISREG(st.st_mode)) throw Failure(kBadFileName, "not a plain file: " + path);
}

FileDescriptor TryOpenPlainFile(const std::string& path, int flags, mode_t mode, LinkRule links) {
  const std::string real = links == LinkRule::kRealFile ? RealFile(path) : path;
  constexpr int kAlways = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  FileDescriptor fd(open(real.c_str(), flags | kAlways, mode));
  if (!fd.valid()) {
    if (errno == ELOOP) {
      RefuseFile(real, links == LinkRule::kRealFile
                           ? "is a symbolic link where others may put one: refused, not followed"
                           : "is a symbolic link where only the program's own file belongs: "
                             "refused, not followed");
    }
    // Without waiting, a FIFO nobody reads, a socket or a device with nothing behind it
    // opens not at all: refused as any other file that is not plain.
    if (errno == ENXIO) RefuseFile(real, kNotPlain, kBadFileName);
    return fd;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) ThrowErrno("cannot examine", real);
  if (S_ISDIR(st.st_mode)) RefuseFile(real, "is a directory, not a plain file: refused");
  if (!S_ISREG(st.st_mode)) {
    RefuseFile(real, kNotPlain, kBadFileName);
  }
  return fd;
}

FileDescriptor OpenPlainFile(const std::string& path, int flags, mode_t mode, LinkRule links) {
  FileDescriptor fd = TryOpenPlainFile(path, flags, mode, links);
  if (!fd.valid() && !(errno == ENOENT && (flags & O_CREAT) == 0)) {
    const int error = errno;  // kept from the look at the links for the path
    const std::string real = links == LinkRule::kRealFile ? RealFile(path) : path;
    errno = error;
    ThrowErrno((flags & O_CREAT) != 0 ? "cannot create" : "cannot open", real);
  }
  return fd;
}

}  // namespace tac
