#pragma once
// Exclusive advisory locks (flock) that every Tacboard program on the machine honours.
// The kernel drops a lock when its holder dies, so a killed program never blocks the
// others; a program that hangs holding one is waited for only a bounded time.
#include <chrono>
#include <functional>
#include <string>

#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/lock_record.h"

namespace tac {

// How long a program waits for a lock that nobody passes on before it gives up with
// "permission denied": a holder that hangs.
inline constexpr std::chrono::milliseconds kLockWait{5000};

// A lock that keeps passing from holder to holder is waited for longer, up to this many
// times the bound in all: a queue of programs each holding it briefly (a burst of logons)
// is waited through, and the wait still ends.
inline constexpr int kLockQueueBounds = 12;

// The wait for a lock ran out: another program holds it (code 70, permission denied).
class LockTimeout : public Failure {
 public:
  using Failure::Failure;
};

// Locks the open file `fd` (named `path` in errors) exclusively. Returns at once when it
// is free; otherwise sleeps until it is released or `bound` has passed, and then throws
// LockTimeout. When `handOvers` is given, it tells how often the lock has changed hands:
// a wait that sees it change goes on for another `bound` (up to kLockQueueBounds in all).
// The lock lasts until every descriptor of this open is closed.
void LockExclusive(int fd, const std::string& path, std::chrono::milliseconds bound = kLockWait,
                   const std::function<uint64_t()>& handOvers = {});

// An exclusive lock on a lock file, created when missing; released on destruction. The
// lock file keeps a LockRecord when this program may write it.
class FileLock {
 public:
  // Opens (creating it readable by all) and locks `path`, then counts the hand-over in
  // its record. A lock file that cannot be created or opened throws a Failure for its
  // errno (70 for a read-only directory), so nobody goes on to write unlocked.
  explicit FileLock(const std::string& path, std::chrono::milliseconds bound = kLockWait);
  FileLock(FileLock&&) = default;
  FileLock& operator=(FileLock&&) = default;

  // Whether the lock file takes a record from this program (it may be another user's).
  bool keepsRecord() const { return writable_; }
  // Whether the lock file held a record when this holder took it.
  bool foundRecord() const { return foundRecord_; }
  // The record as this holder left it.
  const LockRecord& record() const { return record_; }
  // Replaces the record (kept in memory too); does nothing when the file takes none.
  void Record(const LockRecord& record) const;

 private:
  FileDescriptor fd_;
  bool writable_ = false;
  bool foundRecord_ = false;
  mutable LockRecord record_;
};

}  // namespace tac
