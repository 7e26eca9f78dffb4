#include "host/node_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "board/board_files.h"
#include "host/board_paths.h"
#include "host/dir_path.h"
#include "host/user_index_file.h"
#include "records/dos_path.h"
#include "records/failure.h"
#include "records/real_file.h"

namespace tac::host {
namespace {

// From nodes/N back to the Tacboard directory, so the links hold when it moves.
constexpr const char* kUp = "../../";

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) ThrowErrno("cannot create", path);
}

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// nodeDir/name -> target, unless something that is no link stands there. The link is
// made under a name of this process's own and renamed into place, so two calls that
// prepare a node at once both find it right.
void Link(const std::string& nodeDir, const std::string& name, const std::string& target) {
  std::string path = InDir(nodeDir, name);
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && (!S_ISLNK(info.st_mode) || LinkTarget(path) == target)) {
    return;
  }
  std::string scratch = path + ".new-" + std::to_string(getpid());
  unlink(scratch.c_str());
  if (symlink(target.c_str(), scratch.c_str()) != 0) ThrowErrno("cannot link", path);
  if (rename(scratch.c_str(), path.c_str()) != 0) {
    unlink(scratch.c_str());
    ThrowErrno("cannot link", path);
  }
}

// The name `name` goes by in the Tacboard directory's `inside` (any letter case), as a
// link target from a node directory.
std::string TargetOf(const std::string& tacboardDir, const std::string& inside,
                     const std::string& name) {
  std::string dir = inside.empty() ? tacboardDir : InDir(tacboardDir, inside);
  return kUp + (inside.empty() ? "" : inside + "/") + BaseName(ResolveDosName(InDir(dir, name)));
}

// What a relative work or display directory needs in the node: its first part linked,
// or for the Tacboard directory itself the files the door opens there.
void LinkConfigured(const std::string& tacboardDir, const std::string& nodeDir,
                    const std::optional<std::string>& inside, bool telegrams) {
  if (!inside) return;
  if (!inside->empty()) {
    std::string first = inside->substr(0, inside->find('/'));
    Link(nodeDir, first, TargetOf(tacboardDir, "", first));
    return;
  }
  // The door writes telegrams in the node, and the host passes them on when the call
  // ends (node_telegrams.h): no link for each user's file.
  if (!telegrams) Link(nodeDir, kUserIndexName, TargetOf(tacboardDir, "", kUserIndexName));
}

}  // namespace

std::string NodeDirectory(const std::string& tacboardDir, int node) {
  return InDir(InDir(tacboardDir, kNodesDirName), std::to_string(node));
}

std::string PrepareNodeDirectory(const std::string& tacboardDir, int node,
                                 const ConfigRecord& config) {
  MakeDirectory(InDir(tacboardDir, kNodesDirName));
  std::string nodeDir = NodeDirectory(tacboardDir, node);
  MakeDirectory(nodeDir);
  for (const char* name : board::kBoardFiles) Link(nodeDir, name, TargetOf(tacboardDir, "", name));
  LinkConfigured(tacboardDir, nodeDir, InsideBoard(config.WorkPath), false);
  LinkConfigured(tacboardDir, nodeDir, InsideBoard(config.DisplayPath), true);
  return nodeDir;
}

}  // namespace tac::host
