#pragma once
// Exclusive advisory locks (flock) that every Tacboard program on the machine honours.
// The kernel drops a lock when its holder dies, so a killed program never blocks the
// others; a program that hangs holding one is waited for only a bounded time.
#include <chrono>
#include <string>

#include "records/failure.h"
#include "records/file_descriptor.h"

namespace tac {

// How long a program waits for a lock before it gives up with "permission denied".
inline constexpr std::chrono::milliseconds kLockWait{5000};

// The wait for a lock ran out: another program holds it (code 70, permission denied).
class LockTimeout : public Failure {
 public:
  using Failure::Failure;
};

// Locks the open file `fd` (named `path` in errors) exclusively. Returns at once when it
// is free; otherwise sleeps until it is released or `bound` has passed, and then throws
// LockTimeout. The lock lasts until every descriptor of this open is closed.
void LockExclusive(int fd, const std::string& path, std::chrono::milliseconds bound = kLockWait);

// An exclusive lock on a lock file, created when missing; released on destruction.
class FileLock {
 public:
  // Opens (creating it readable by all) and locks `path`. A lock file that cannot be
  // created or opened throws a Failure for its errno (70 for a read-only directory), so
  // nobody goes on to write unlocked.
  explicit FileLock(const std::string& path, std::chrono::milliseconds bound = kLockWait);
  FileLock(FileLock&&) = default;
  FileLock& operator=(FileLock&&) = default;

 private:
  FileDescriptor fd_;
};

}  // namespace tac
