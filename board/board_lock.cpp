#include "board/board_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "records/failure.h"
#include "records/plain_file.h"

namespace tac::board {

BoardLock BoardLock::Writer(std::chrono::milliseconds bound) {
  BoardLock lock;
  lock.writer_.emplace(bound);
  lock.files_ = lock.writer_->files();
  return lock;
}

BoardLock BoardLock::Reader(std::chrono::milliseconds bound) {
  BoardLock lock;
  lock.files_ = LocateLockedFiles();
  // A plain file only (records/plain_file.h): a link or FIFO in its place is refused.
  lock.reader_ = TryOpenPlainFile(lock.files_.lock, O_RDONLY);
  if (lock.reader_.valid()) LockExclusive(lock.reader_.get(), lock.files_.lock, bound);
  struct stat st;
  lock.unfinished_ = lstat(lock.files_.marker.c_str(), &st) == 0;
  return lock;
}

}  // namespace tac::board
