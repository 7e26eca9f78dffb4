#include "board/board_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "records/failure.h"

namespace tac::board {

BoardLock BoardLock::Writer(std::chrono::milliseconds bound) {
  BoardLock lock;
  lock.writer_.emplace(bound);
  lock.files_ = lock.writer_->files();
  return lock;
}

BoardLock BoardLock::Reader(std::chrono::milliseconds bound) {
  BoardLock lock;
  lock.files_ = LocateSharedFiles();
  // Non-blocking, so a FIFO in its place cannot stall the open.
  lock.reader_ =
      FileDescriptor(open(lock.files_.lock.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (lock.reader_.valid()) {
    struct stat st;
    if (fstat(lock.reader_.get(), &st) != 0) ThrowErrno("cannot examine", lock.files_.lock);
    if (!S_ISREG(st.st_mode))
      throw Failure(kPathFileAccessError, lock.files_.lock + " is no lock file");
    LockExclusive(lock.reader_.get(), lock.files_.lock, bound);
  }
  struct stat st;
  lock.unfinished_ = lstat(lock.files_.marker.c_str(), &st) == 0;
  return lock;
}

}  // namespace tac::board
