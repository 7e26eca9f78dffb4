#include "host/call/node_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/files/dir_path.h"
#include "records/failure.h"

namespace tac::host {
namespace {

constexpr const char* kLockName = "gvhost.lck";

}  // namespace

NodeLock::NodeLock(const std::string& dir) {
  std::string path = InDir(dir, kLockName);
  // Never through a link, never waiting on a FIFO: anything but a plain file standing
  // there is replaced by gvhost's own lock file.
  constexpr int kFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  fd_ = FileDescriptor(open(path.c_str(), kFlags, 0644));
  struct stat st {};
  const bool plain = fd_.valid() && fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode);
  if (!plain && (fd_.valid() || errno == ELOOP || errno == ENXIO) && unlink(path.c_str()) == 0) {
    fd_ = FileDescriptor(open(path.c_str(), kFlags, 0644));
  }
  if (!fd_.valid()) ThrowErrno("cannot open", path);
  held_ = flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace tac::host
