#include "board/history_trim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "board/history_file.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/new_file.h"
#include "records/plain_file.h"
#include "records/scratch_file.h"
#include "records/stop_point.h"
#include "records/whole_file.h"

namespace tac::board {
namespace {

// Whether the next change writes the history anew: an eighth past the entries kept, or
// its last line broken or left unended.
bool PastItsBound(const HistoryGlance& glance, size_t keep) {
  return !(glance.EndsCleanly && glance.LastReads && glance.Lines < keep + keep / 8);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct stat StatusOf(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) ThrowErrno("cannot read", path);
  return st;
}

// Appends the entries of the history open at `from` between two offsets to `out`, each
// as these programs write it, no broken line among them.
HistoryTally CopyEntries(int from, const std::string& path, int64_t start, int64_t end, int out,
                         const std::string& outPath) {
  constexpr size_t kWriteBlock = 64 * 1024;
  std::string pending;
  const HistoryTally tally = StreamHistoryPart(from, path, start, end, [&](const HistoryEntry& e) {
    pending += EncodeHistoryLine(e);
    if (pending.size() >= kWriteBlock) {
      WriteAll(out, pending, outPath);
      pending.clear();
    }
  });
  WriteAll(out, pending, outPath);
  return tally;
}

// The history written anew with its last `keep - 1` entries: the bulk copied under no
// lock (`held` empty) from the lines that belong to no change in progress, then under the
// lock the lines added since, the copy flushed and renamed in. A history replaced by
// another writer meanwhile is left alone. Returns the lines read and the broken ones.
HistoryTally Trim(const LockedFiles& files, size_t keep, const SharedFilesLock* held) {
  HistoryTally read;
  std::optional<FileDescriptor> history = OpenPlainFileIfExists(files.history);
  if (!history) return read;
  // Replaced, not written over: a history that may not be written stays, as it would.
  if (!TryOpenPlainFile(files.history, O_WRONLY).valid()) ThrowErrno("cannot write", files.history);
  const int fd = history->get();
  const struct stat before = StatusOf(fd, files.history);
  const HistoryCut cut =
      FindHistoryCut(fd, files.history, static_cast<int64_t>(before.st_size), keep - 1);

  // A copy left by a writer killed before it took the lock goes first.
  if (!held) DeleteDeadWritersScratch(files.history);
  const std::string scratch = ScratchName(files.history);
  OwnScratch own;
  own.Add(scratch);
  FileDescriptor out = WriteNewFile(scratch, "", files.history);
  auto count = [&read](const HistoryTally& part) {
    if (part.BrokenLines > 0 && read.BrokenLines == 0) {
      read.FirstBrokenLine = read.Lines + part.FirstBrokenLine;
    }
    read.Lines += part.Lines;
    read.BrokenLines += part.BrokenLines;
  };
  const int64_t settled = std::max(cut.From, cut.Settled);
  count(CopyEntries(fd, files.history, cut.From, settled, out.get(), scratch));
  std::optional<SharedFilesLock> taken;
  if (!held) {
    // The bulk on the disk before the lock is taken; under it only the rest is flushed.
    if (fdatasync(out.get()) != 0) ThrowErrno("cannot flush", scratch);
    StopPoint("trim-copied");
    taken.emplace();
  }
  const SharedFilesLock& lock = held ? *held : *taken;

  // The history copied must still stand (another change may have cut it meanwhile).
  struct stat now;
  if (stat(files.history.c_str(), &now) != 0 || !SameFile(now, before)) return HistoryTally();
  // A lock holder that cannot tell whose scratch files lie here deletes them all: a copy
  // gone so is made again, under the lock.
  struct stat copy;
  if (stat(scratch.c_str(), &copy) != 0 || !SameFile(copy, StatusOf(out.get(), scratch))) {
    own.Release();
    return Trim(files, keep, &lock);
  }
  lock.NoteWriter(getpid());
  count(CopyEntries(fd, files.history, settled, static_cast<int64_t>(now.st_size), out.get(),
                    scratch));
  if (fsync(out.get()) != 0) ThrowErrno("cannot flush", scratch);
  if (out.close() != 0) ThrowErrno("cannot close", scratch);
  StopPoint("trim-flushed");
  RenameInto(scratch, files.history);
  own.Release();
  SyncDirectory(files.history);
  StopPoint("trim-renamed");
  lock.NoteWriter(0);
  return read;
}

void Report(const HistoryTally& read) {
  if (read.BrokenLines == 0) return;
  HistoryTally note = read;
  note.FromStart = false;
  syslog(LOG_WARNING, "tacboard: %s", BrokenHistoryNote(note).c_str());
}

}  // namespace

void TrimLongHistory() {
  try {
    const LockedFiles files = LocateLockedFiles();
    const auto keep = static_cast<size_t>(ReadHistorySize(files.historySize));
    // One kept is the change's own entry: the change writes that history anew itself.
    if (keep <= 1 || !PastItsBound(GlanceAtHistoryFile(files.history, 1), keep)) return;
    Report(Trim(files, keep, nullptr));
  } catch (const Failure& failure) {
    syslog(LOG_WARNING, "tacboard: the message's history was not cut back: %s", failure.what());
  }
}

void TrimHeldHistory(const SharedFilesLock& held) {
  const LockedFiles& files = held.files();
  Report(Trim(files, static_cast<size_t>(ReadHistorySize(files.historySize)), &held));
}

}  // namespace tac::board
