#pragma once
// The files all nodes share (gvtacbrd.cfg, .dat and .txt), changed only under one lock
// and replaced so that a program killed at any moment leaves the old set or the new
// one, byte for byte.
//
// A change writes every new file under a name of its own beside the file it replaces
// (`<file>.new-<pid>`) and flushes it; when more than one file changes, it then puts a
// marker beside the lock file (its pid and the files it replaces), renames the new files
// into place, flushes their directory once and removes the marker. Whoever takes the lock
// next first finishes a marked change (the renames still missing) or deletes the new
// files of an unmarked one, whose writer the lock file's record names: taking the lock
// costs the same whatever else lies in the directory.
//
// A change of the message also appends one line to the history (gvtacbrd.his; the
// board makes its entries and keeps its rules). The marker then says where the line
// starts and ends: after the marker is in place the line is appended and flushed with the
// new files, then the files renamed, so whoever finishes the change finishes it only when
// the line is whole there, and otherwise cuts it and undoes the change. A failure while
// appending (a full disk) undoes the whole change. When the history is written anew
// (trimmed, or cleaned of a broken line), it is simply one more file the change replaces.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "records/file_lock.h"
#include "records/scratch_file.h"

namespace tac {

inline constexpr const char* kLockFileName = "gvtacbrd.lck";
inline constexpr const char* kSaveMarkerName = "gvtacbrd.sav";
// The message's history and the number of entries it keeps, beside gvtacbrd.dat.
inline constexpr const char* kHistoryFileName = "gvtacbrd.his";
inline constexpr const char* kHistorySizeFileName = "gvtacbrd.hsz";

// The shared files as the current directory names them, with links followed; the lock
// file and the marker live beside the real gvtacbrd.dat.
struct SharedFiles {
  std::string config;
  std::string status;
  std::string message;
  std::string lock;
  std::string marker;
  std::string history;
  std::string historySize;
};
SharedFiles LocateSharedFiles();

// Holds the shared files' lock from construction to destruction.
class SharedFilesLock {
 public:
  // Takes the lock (a bounded, sleeping wait; a Failure with code 70 when it cannot be
  // had or the lock file cannot be created), then finishes or undoes an interrupted
  // change and deletes every scratch file left beside the shared files.
  explicit SharedFilesLock(std::chrono::milliseconds bound = kLockWait);
  const SharedFiles& files() const { return files_; }
  // Records in the lock file that `writer` (0: nobody) is writing scratch files.
  void NoteWriter(pid_t writer) const;

 private:
  SharedFiles files_;
  FileLock lock_;
};

struct Replacement {
  std::string target;  // a real path, from SharedFiles
  std::string bytes;   // the whole new content
};

// Makes every target hold its bytes, all together, under the lock `held`. A target that
// exists must be writable (a write-protected file fails with 70, as writing over it
// would); the new file takes its permissions. A failure before the new files are marked
// complete leaves every old file as it was and no scratch file; one after it leaves the
// change for the next lock holder to finish.
void ReplaceFiles(const SharedFilesLock& held, const std::vector<Replacement>& changes);

// A line for the history: one JSON object and its line feed, written right after the
// history's first `oldLength` bytes (its length when the line was made for it).
struct HistoryAppend {
  int64_t oldLength = 0;
  std::string line;
  int64_t end() const { return oldLength + static_cast<int64_t>(line.size()); }
};

// ReplaceFiles, with `append` written to the history in the same change. A history
// shorter than `append.oldLength` fails the change.
void ReplaceFilesWithHistory(const SharedFilesLock& held, const std::vector<Replacement>& changes,
                             const HistoryAppend& append);

// The current bytes of `path` (empty when missing) with its first bytes replaced by
// `head`: a record written at the first byte, bytes beyond it kept.
std::string WithHead(const std::string& path, std::string_view head);

}  // namespace tac
