#pragma once
// How the board holds the shared files' lock. A writer takes it through SharedFilesLock,
// which first finishes or undoes an interrupted change; a reader without write rights
// takes it on the lock file as it is, writing nothing and finishing nothing.
#include <chrono>
#include <optional>

#include "records/file_descriptor.h"
#include "records/file_lock.h"
#include "records/shared_files_lock.h"

namespace tac::board {

// Either kind of hold on the lock, from construction to destruction.
class BoardLock {
 public:
  // The writer's lock (see SharedFilesLock).
  static BoardLock Writer(std::chrono::milliseconds bound = kLockWait);
  // The reader's lock: the lock file opened for reading and locked when it exists; none
  // when it does not (no writer has ever changed the files, or none can here). Throws
  // LockTimeout when a writer holds it too long.
  static BoardLock Reader(std::chrono::milliseconds bound = kLockWait);

  const LockedFiles& files() const { return files_; }
  // The writer's hold, for ReplaceFiles; none for a reader.
  const SharedFilesLock* writer() const { return writer_ ? &*writer_ : nullptr; }
  // A change was marked complete but its files are not all in place yet: a reader
  // finds it as it was left, a writer never does.
  bool unfinishedChange() const { return unfinished_; }

 private:
  BoardLock() = default;

  LockedFiles files_;
  std::optional<SharedFilesLock> writer_;
  FileDescriptor reader_;
  bool unfinished_ = false;
};

}  // namespace tac::board
