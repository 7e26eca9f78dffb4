#include "host/node_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include "host/dir_path.h"
#include "records/failure.h"

namespace tac::host {
namespace {

constexpr const char* kLockName = "gvhost.lck";

}  // namespace

NodeLock::NodeLock(const std::string& dir) {
  std::string path = InDir(dir, kLockName);
  fd_ = FileDescriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd_.valid()) ThrowErrno("cannot open", path);
  held_ = flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace tac::host
