#pragma once
// The one lock the shared files are changed under (gvtacbrd.lck beside gvtacbrd.dat).
// Whoever takes it first finishes a marked change (the renames still missing) or deletes
// the new files of an unmarked one, whose writer the lock file's record names: taking the
// lock costs the same whatever else lies in the directory.
#include <sys/types.h>

#include <chrono>

#include "records/file_lock.h"
#include "records/locked_files.h"

namespace tac {

// Holds the shared files' lock from construction to destruction.
class SharedFilesLock {
 public:
  // Takes the lock (a bounded, sleeping wait; a Failure with code 70 when it cannot be
  // had or the lock file cannot be created), then finishes or undoes an interrupted
  // change and deletes every scratch file left beside the shared files.
  explicit SharedFilesLock(std::chrono::milliseconds bound = kLockWait);
  const LockedFiles& files() const { return files_; }
  // Records in the lock file that `writer` (0: nobody) is writing scratch files.
  void NoteWriter(pid_t writer) const;

 private:
  LockedFiles files_;
  FileLock lock_;
};

}  // namespace tac
