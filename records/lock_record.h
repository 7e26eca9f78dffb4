#pragma once
// What a lock file holds: a short line that its holders keep up to date, so that
// nobody has to search the directory to learn what the last holder was doing.
//
//   "<hand-overs> <writer>\n", padded with blanks to a fixed width
//
// `handOvers` counts the times the lock was taken: a program waiting for the lock sees it
// pass from holder to holder and keeps waiting while it does. `writer` is the pid of a
// holder that is writing scratch files beside the shared files (0 when none is): should
// that holder die, the next one knows whose scratch files to delete.
#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace tac {

struct LockRecord {
  uint64_t handOvers = 0;
  pid_t writer = 0;
};

// The record in the lock file `fd`; nothing for a file that holds none (new, or left by
// a program that kept no record) or a damaged one.
std::optional<LockRecord> ReadLockRecord(int fd);

// Puts `record` in the lock file `fd` in place of the old one (no flush: it only has to
// outlive a program, not the machine). Returns false when the file cannot take it.
bool WriteLockRecord(int fd, const LockRecord& record);

}  // namespace tac
