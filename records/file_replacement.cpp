#include "records/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "records/failure.h"
#include "records/history_append.h"
#include "records/new_file.h"
#include "records/plain_file.h"
#include "records/save_marker.h"
#include "records/scratch_file.h"
#include "records/stop_point.h"
#include "records/whole_file.h"

namespace tac {
namespace {

// The files are replaced rather than written over, which would slip past a file that
// may not be written (a sysop's write-protected message): one that exists must open for
// writing first, as writing it in place would.
// A link standing there is refused too: the rename would put the file in its place.
void CheckWritable(const std::string& path) {
  FileDescriptor fd = TryOpenPlainFile(path, O_WRONLY);
  if (!fd.valid() && errno != ENOENT) ThrowErrno("cannot write", path);
}

// ReplaceFiles, and the history's entry appended in the same change. The new files and
// the entry are written first and flushed together, after the marker that names them with
// their checksums is in place: the next lock holder finishes the change if all of them got
// there whole, and undoes it otherwise.
void ChangeFiles(const SharedFilesLock& held, const std::vector<Replacement>& changes,
                 const std::optional<HistoryAppend>& history) {
  const LockedFiles& files = held.files();
  for (const Replacement& change : changes) CheckWritable(change.target);
  if (history) CheckWritable(files.history);

  // Should this process die from here, the next holder knows whose scratch to delete.
  held.NoteWriter(getpid());
  OwnScratch scratch;
  std::vector<Unflushed> written;
  for (const Replacement& change : changes) {
    const std::string name = ScratchName(change.target);
    scratch.Add(name);
    written.push_back({WriteNewFile(name, change.bytes, change.target), name});
  }
  StopPoint("save-scratch");

  const bool marked = changes.size() > 1 || history;
  if (marked) {
    PutMarker(files, MarkerText(files, changes, history), scratch);
    StopPoint("save-marked");
  }
  try {
    if (history) written.push_back({WriteHistoryEntry(files.history, *history), files.history});
    FlushAll(written);
  } catch (...) {
    // Nothing is renamed yet: the change goes as a whole, the old files stand. Should the
    // entry not come out again, the marker stays, and the next lock holder finishes the
    // change or undoes it, so that the history never holds an entry of its own.
    bool entryOut = true;
    try {
      if (history) CutHistoryBack(files.history, history->oldLength);
    } catch (const Failure&) {
      entryOut = false;
    }
    if (!entryOut) {
      scratch.Release();
    } else if (marked) {
      unlink(files.marker.c_str());
      SyncDirectory(files.marker);
    }
    throw;
  }
  // From here the change is complete: should this process die or fail, the next lock
  // holder finishes it.
  scratch.Release();

  std::vector<std::string> targets;
  for (size_t i = 0; i < changes.size(); ++i) {
    RenameInto(ScratchName(changes[i].target), changes[i].target);
    targets.push_back(changes[i].target);
    if (i == 0) StopPoint("save-renamed-one");
  }
  if (history) targets.push_back(files.history);  // a history just made is new there too
  SyncDirectories(targets);
  StopPoint("save-renamed");

  if (marked) RemoveFile(files.marker);
  held.NoteWriter(0);
  StopPoint("save-done");
}

}  // namespace

void ReplaceFiles(const SharedFilesLock& held, const std::vector<Replacement>& changes) {
  ChangeFiles(held, changes, std::nullopt);
}

void ReplaceFilesWithHistory(const SharedFilesLock& held, const std::vector<Replacement>& changes,
                             const HistoryAppend& append) {
  ChangeFiles(held, changes, append);
}

std::string WithHead(const std::string& path, std::string_view head) {
  std::string bytes = ReadWholeFileIfExists(path).value_or("");
  if (bytes.size() < head.size()) bytes.resize(head.size(), '\0');
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

}  // namespace tac
