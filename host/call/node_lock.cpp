#include "host/call/node_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "host/files/dir_path.h"
#include "records/failure.h"
#include "records/plain_file.h"

namespace tac::host {
namespace {

constexpr const char* kLockName = "gvhost.lck";

}  // namespace

NodeLock::NodeLock(const std::string& dir) {
  const std::string path = InDir(dir, kLockName);
  // The node directory is gvhost's, so a link or FIFO standing in the lock's place was
  // put there by someone else: never followed nor waited on, it is replaced by gvhost's
  // own lock file.
  auto openLock = [&] {
    return TryOpenPlainFile(path, O_RDWR | O_CREAT, 0644, LinkRule::kNeverFollow);
  };
  bool refused = false;
  try {
    fd_ = openLock();
  } catch (const Failure&) {
    refused = true;  // the sysop's log says what stood there
  }
  if (refused && unlink(path.c_str()) == 0) fd_ = openLock();
  if (!fd_.valid()) ThrowErrno("cannot open", path);
  held_ = flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace tac::host
