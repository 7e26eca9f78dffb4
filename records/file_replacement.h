#pragma once
// The files a change replaces (see locked_files.h), replaced so that a program killed at any moment
// leaves the old set or the new one, byte for byte.
//
// A change writes every new file under a name of its own beside the file it replaces
// (`<file>.new-<pid>`) and flushes it; when more than one file changes, it then puts a
// marker beside the lock file (its pid and the files it replaces), renames the new files
// into place, flushes their directory once and removes the marker (see save_marker.h).
// A change of the message also appends its line to the history (see history_append.h).
#include <string>
#include <string_view>
#include <vector>

#include "records/history_append.h"
#include "records/shared_files_lock.h"

namespace tac {

struct Replacement {
  std::string target;  // a real path, from LockedFiles
  std::string bytes;   // the whole new content
};

// Makes every target hold its bytes, all together, under the lock `held`. A target that
// exists must be writable (a write-protected file fails with 70, as writing over it
// would); the new file takes its permissions. A failure before the new files are marked
// complete leaves every old file as it was and no scratch file; one after it leaves the
// change for the next lock holder to finish.
void ReplaceFiles(const SharedFilesLock& held, const std::vector<Replacement>& changes);

// ReplaceFiles, with `append` written to the history in the same change. A history
// shorter than `append.oldLength` fails the change.
void ReplaceFilesWithHistory(const SharedFilesLock& held, const std::vector<Replacement>& changes,
                             const HistoryAppend& append);

// The current bytes of `path` (empty when missing) with its first bytes replaced by
// `head`: a record written at the first byte, bytes beyond it kept.
std::string WithHead(const std::string& path, std::string_view head);

}  // namespace tac
