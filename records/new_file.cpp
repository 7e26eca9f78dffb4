#include "records/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_replacement.h"
#include "records/locked_files.h"
#include "records/plain_file.h"
#include "records/real_file.h"
#include "records/status_record.h"

namespace tac {
namespace {

// The file whose permissions the file at `path` takes: the history names the author of a
// secret message, whom the status file keeps from callers, so it is readable by no more
// users than the status file beside it; any other file keeps its own.
std::string ModeSource(const std::string& path) {
  return BaseName(path) == kHistoryFileName ? Beside(path, kStatusFileName) : path;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  return Beside(path, ".");
}

void SyncDirectory(const std::string& path) {
  FileDescriptor dir(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());
}

// Flushes the directory of each path once, however many of the paths lie in it.
void SyncDirectories(const std::vector<std::string>& paths) {
  std::vector<std::string> done;
  for (const std::string& path : paths) {
    std::string directory = DirectoryOf(path);
    if (std::find(done.begin(), done.end(), directory) != done.end()) continue;
    SyncDirectory(path);
    done.push_back(std::move(directory));
  }
}

bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot delete", path);
}

void RenameInto(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) ThrowErrno("cannot replace", to);
}

// Gives the open file `fd` at `path` the permissions of its ModeSource, when that exists.
void TakeMode(int fd, const std::string& path) {
  struct stat source;
  struct stat own;
  if (stat(ModeSource(path).c_str(), &source) != 0 || fstat(fd, &own) != 0) return;
  if ((own.st_mode & 07777) != (source.st_mode & 07777)) fchmod(fd, source.st_mode & 07777);
}

// Creates `path` afresh holding `bytes`, not yet flushed, with the permissions of
// `replaces` (of its ModeSource) when that exists.
FileDescriptor WriteNewFile(const std::string& path, std::string_view bytes,
                            const std::string& replaces) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot delete", path);
  FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) ThrowErrno("cannot create", path);
  if (!replaces.empty()) TakeMode(fd.get(), replaces);
  WriteAll(fd.get(), bytes, path);
  return fd;
}

// Puts every file on the disk, each flushed and closed. The writeback of all of them is
// started before the first flush waits, so the disk takes them at once rather than one
// flush after another.
void FlushAll(std::vector<Unflushed>& files) {
  for (const Unflushed& file : files) {
    sync_file_range(file.fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);  // only a head start
  }
  for (Unflushed& file : files) {
    if (fsync(file.fd.get()) != 0) ThrowErrno("cannot flush", file.path);
    if (file.fd.close() != 0) ThrowErrno("cannot close", file.path);
  }
}

// Creates `path` afresh holding `bytes`, on the disk before this returns, with the
// permissions of `replaces` when that exists.
void WriteFlushedFile(const std::string& path, std::string_view bytes,
                      const std::string& replaces) {
  std::vector<Unflushed> file;
  file.push_back({WriteNewFile(path, bytes, replaces), path});
  FlushAll(file);
}

}  // namespace tac
