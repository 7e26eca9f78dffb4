#pragma once
// Files written anew beside the ones they replace: made afresh, given the permissions of
// the file they replace, put on the disk together and renamed into place, and the
// directories flushed once.
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "records/file_descriptor.h"

namespace tac {

std::string DirectoryOf(const std::string& path);
void SyncDirectory(const std::string& path);
// Flushes the directory of each path once, however many of the paths lie in it.
void SyncDirectories(const std::vector<std::string>& paths);

// Whether anything (a link too) stands at `path`.
bool PathExists(const std::string& path);
// Deletes `path`; one already gone is no failure.
void RemoveFile(const std::string& path);
void RenameInto(const std::string& from, const std::string& to);

// Gives the open file `fd` at `path` the permissions of the file whose permissions it
// takes, when that exists: the history's are the status file's, any other file keeps its own.
void TakeMode(int fd, const std::string& path);

// Creates `path` afresh holding `bytes`, not yet flushed, with the permissions of
// `replaces` when that exists.
FileDescriptor WriteNewFile(const std::string& path, std::string_view bytes,
                            const std::string& replaces);

// A file written and not yet flushed, with its path for the error.
struct Unflushed {
  FileDescriptor fd;
  std::string path;
};

// Puts every file on the disk, each flushed and closed.
void FlushAll(std::vector<Unflushed>& files);

// Creates `path` afresh holding `bytes`, on the disk before this returns, with the
// permissions of `replaces` when that exists.
void WriteFlushedFile(const std::string& path, std::string_view bytes, const std::string& replaces);

// Deletes the scratch files of this process on every way out, until released.
class OwnScratch {
 public:
  ~OwnScratch() {
    for (const std::string& path : paths_) unlink(path.c_str());
  }
  void Add(std::string path) { paths_.push_back(std::move(path)); }
  void Release() { paths_.clear(); }

 private:
  std::vector<std::string> paths_;
};

}  // namespace tac
