#include "records/history_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "records/dos_text.h"
#include "records/failure.h"
#include "records/new_file.h"
#include "records/plain_file.h"
#include "records/stop_point.h"
#include "records/whole_file.h"

namespace tac {
namespace {

// The history opened for writing (made when missing, a plain file as every shared file),
// with `st` its status, and the permissions of the status file.
FileDescriptor OpenHistory(const std::string& path, struct stat& st) {
  FileDescriptor fd = OpenPlainFile(path, O_RDWR | O_CREAT);
  if (fstat(fd.get(), &st) != 0) ThrowErrno("cannot read", path);
  TakeMode(fd.get(), path);
  return fd;
}

// Writes `line` into the history open at `fd` (`size` bytes long) from `start`, cutting
// anything after `start` first; not yet flushed. On a failure the history is cut back to
// `start`.
void WriteEntryAt(const FileDescriptor& fd, const std::string& path, int64_t size, int64_t start,
                  std::string_view line) {
  try {
    if (size > start && ftruncate(fd.get(), start) != 0) ThrowErrno("cannot shorten", path);
    if (lseek(fd.get(), start, SEEK_SET) < 0) ThrowErrno("cannot seek", path);
    WriteAll(fd.get(), line, path);
  } catch (...) {
    if (ftruncate(fd.get(), start) == 0) fsync(fd.get());
    throw;
  }
}

}  // namespace

void AppendHistoryEntry(const std::string& path, const HistoryAppend& append) {
  struct stat st;
  FileDescriptor fd = OpenHistory(path, st);
  const auto size = static_cast<int64_t>(st.st_size);
  const int64_t start = std::min(size, append.oldLength);
  if (size >= start + static_cast<int64_t>(append.line.size())) {
    std::string there(append.line.size(), '\0');
    if (pread(fd.get(), there.data(), there.size(), start) == static_cast<ssize_t>(there.size()) &&
        there == append.line) {
      return;
    }
  }
  WriteEntryAt(fd, path, size, start, append.line);
  StopPoint("save-history-written");
  if (fsync(fd.get()) != 0) {
    const int error = errno;
    if (ftruncate(fd.get(), start) == 0) fsync(fd.get());
    errno = error;
    ThrowErrno("cannot flush", path);
  }
  if (fd.close() != 0) ThrowErrno("cannot close", path);
  if (size == 0) SyncDirectory(path);
}

FileDescriptor WriteHistoryEntry(const std::string& path, const HistoryAppend& append) {
  struct stat st;
  FileDescriptor fd = OpenHistory(path, st);
  if (static_cast<int64_t>(st.st_size) < append.oldLength) {
    throw Failure(kBadFileName, "shorter than it was a moment ago: " + path);
  }
  WriteEntryAt(fd, path, static_cast<int64_t>(st.st_size), append.oldLength, append.line);
  StopPoint("save-history-written");
  return fd;
}

void CutHistoryBack(const std::string& path, int64_t length) {
  FileDescriptor fd;
  try {
    fd = TryOpenPlainFile(path, O_RDWR);
  } catch (const Failure&) {
    return;  // a refused history holds no entry of this change (the sysop's log says why)
  }
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || st.st_size <= length) return;
  if (ftruncate(fd.get(), length) != 0 || fsync(fd.get()) != 0) ThrowErrno("cannot shorten", path);
}

}  // namespace tac
