#include "host/call/node_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "board/node_linked_files.h"
#include "host/files/board_paths.h"
#include "host/files/dir_path.h"
#include "host/files/door_info_file.h"
#include "host/files/user_index_file.h"
#include "host/host_error.h"
#include "host/logs/sysop_log.h"
#include "records/dos_path.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/real_file.h"
#include "records/telegram_file.h"

namespace tac::host {
namespace {

// From nodes/N back to the Tacboard directory, so the links hold when it moves.
constexpr const char* kUp = "../../";

// The files gvhost writes in a node directory itself (the door information file,
// callers.tmp, the node lock, the call log): never written through a link.
constexpr const char* kOwnFiles[] = {kDoorInfoName, kCallersName, "gvhost.lck", "node-local.log"};

// A node directory and what it stands in: `name` in the directory `parent`, made when
// missing and opened without following a link. It must be a real directory owned by the
// user gvhost runs as: one that someone else made, or a link, could lead gvhost's writes
// anywhere. Throws a HostError otherwise.
FileDescriptor OwnDirectory(int parent, const std::string& name, const std::string& path) {
  if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
    ThrowErrno("cannot create", path);
  }
  FileDescriptor fd(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    throw HostError(path + " is no directory of gvhost's own (a symbolic link or a file?): " +
                    std::strerror(errno));
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) ThrowErrno("cannot read", path);
  if (info.st_uid != geteuid()) {
    throw HostError(path +
                    " belongs to another user; gvhost uses only node directories of its "
                    "own");
  }
  return fd;
}

std::string LinkTarget(int dir, const std::string& name) {
  char buffer[4096];
  ssize_t n = readlinkat(dir, name.c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// name -> target in the node, unless something that is no link stands there. The link is
// made under a name of this process's own and renamed into place, so two calls that
// prepare a node at once both find it right.
void Link(const CheckedNodeDirectory& node, const std::string& name, const std::string& target) {
  std::string path = InDir(node.Path, name);
  struct stat info {};
  if (fstatat(node.Fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      (!S_ISLNK(info.st_mode) || LinkTarget(node.Fd.get(), name) == target)) {
    return;
  }
  std::string scratch = name + ".new-" + std::to_string(getpid());
  unlinkat(node.Fd.get(), scratch.c_str(), 0);
  if (symlinkat(target.c_str(), node.Fd.get(), scratch.c_str()) != 0) {
    ThrowErrno("cannot link", path);
  }
  if (renameat(node.Fd.get(), scratch.c_str(), node.Fd.get(), name.c_str()) != 0) {
    unlinkat(node.Fd.get(), scratch.c_str(), 0);
    ThrowErrno("cannot link", path);
  }
}

// Removes everything in the node that stands where gvhost or the door writes its own files
// (in any letter case, as the files are found) and is no plain file or directory: a
// symbolic link would lead the writes elsewhere, a FIFO would hold the call. gvhost's own
// file takes its place; a door's telegram file is made afresh.
void RemoveStrangeOwnFiles(const CheckedNodeDirectory& node) {
  int fd = fcntl(node.Fd.get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) ThrowErrno("cannot read", node.Path);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    close(fd);
    ThrowErrno("cannot read", node.Path);
  }
  std::vector<std::string> strange;
  while (dirent* entry = readdir(dir.get())) {
    if (entry->d_type == DT_DIR || entry->d_type == DT_REG) continue;
    const bool own = TelegramUser(entry->d_name).has_value() ||
                     std::any_of(std::begin(kOwnFiles), std::end(kOwnFiles), [&](const char* name) {
                       return strcasecmp(entry->d_name, name) == 0;
                     });
    if (own) strange.emplace_back(entry->d_name);
  }
  for (const std::string& name : strange) {
    struct stat info {};
    if (fstatat(node.Fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) &&
        unlinkat(node.Fd.get(), name.c_str(), 0) != 0) {
      ThrowErrno("cannot remove", InDir(node.Path, name));
    }
  }
}

// Whether `path`, in the Tacboard directory `dir`, is a symbolic link that a member of the
// directory's group may have planted (records/real_file.h): the sysop's log is told.
bool PlantedLink(const std::string& dir, const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || TrustedForLinks(dir)) {
    return false;
  }
  LogWarning(path +
             " is a symbolic link in a directory the BBS's group may write: the programs "
             "refuse it, never follow it, until the sysop removes it");
  return true;
}

// The name `name` goes by in the Tacboard directory's `inside` (any letter case), as a
// link target from a node directory. The node links only to the Tacboard directory's own
// files: a planted link standing there would lead the programs' writes elsewhere. The
// node's link to a file is made all the same, so the call is still served, and the
// programs refuse the planted link when they come to it; a planted link to a directory
// gets no link in the node (nothing there is reached through it).
// `real` is that name as the Tacboard directory's `inside` holds it, when known.
std::optional<std::string> TargetOf(const std::string& tacboardDir, const std::string& inside,
                                    const std::string& name, bool directory = false,
                                    const std::optional<std::string>& real = std::nullopt) {
  std::string dir = inside.empty() ? tacboardDir : InDir(tacboardDir, inside);
  std::string path = real ? InDir(ResolveDosName(dir), *real) : ResolveDosName(InDir(dir, name));
  if (PlantedLink(dir, path) && directory) return std::nullopt;
  return kUp + (inside.empty() ? "" : inside + "/") + BaseName(path);
}

// The node's links to the Tacboard directory's files of these names, their spellings
// there found together (a name in no letter case there costs one listing for all).
void LinkShared(const std::string& tacboardDir, const CheckedNodeDirectory& node,
                const std::vector<std::string>& names) {
  const std::vector<std::string> real = NamesInDirectory(ResolveDosName(tacboardDir), names);
  for (size_t i = 0; i < names.size(); ++i) {
    Link(node, names[i], *TargetOf(tacboardDir, "", names[i], false, real[i]));
  }
}

// What a relative work or display directory needs in the node: its first part linked,
// or for the Tacboard directory itself the files the door opens there.
void LinkConfigured(const std::string& tacboardDir, const CheckedNodeDirectory& nodeDir,
                    const std::optional<std::string>& inside, bool telegrams) {
  if (!inside) return;
  if (!inside->empty()) {
    std::string first = inside->substr(0, inside->find('/'));
    if (std::optional<std::string> target = TargetOf(tacboardDir, "", first, true)) {
      Link(nodeDir, first, *target);
    } else {
      // A link of an earlier call would lead through the planted one.
      struct stat info {};
      if (fstatat(nodeDir.Fd.get(), first.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        unlinkat(nodeDir.Fd.get(), first.c_str(), 0);
      }
    }
    return;
  }
  // The door writes telegrams in the node, and the host passes them on when the call
  // ends (node_telegrams.h): no link for each user's file.
  if (!telegrams) LinkShared(tacboardDir, nodeDir, {kUserIndexName});
}

}  // namespace

std::string NodeDirectory(const std::string& tacboardDir, int node) {
  return InDir(InDir(tacboardDir, kNodesDirName), std::to_string(node));
}

std::string ThroughOpenDirectory(int fd, const std::string& path) {
  const std::string reach = "/proc/self/fd/" + std::to_string(fd);
  struct stat viaProc {};
  struct stat held {};
  if (stat(reach.c_str(), &viaProc) == 0 && fstat(fd, &held) == 0 &&
      viaProc.st_dev == held.st_dev && viaProc.st_ino == held.st_ino) {
    return reach;
  }
  return path;
}

std::string CheckedNodeDirectory::Reach() const {
  return ThroughOpenDirectory(Fd.get(), Path);
}

CheckedNodeDirectory OpenNodeDirectory(const std::string& tacboardDir, int node) {
  FileDescriptor board(open(tacboardDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!board.valid()) ThrowErrno("cannot open", tacboardDir);
  const std::string nodesPath = InDir(tacboardDir, kNodesDirName);
  FileDescriptor nodes = OwnDirectory(board.get(), kNodesDirName, nodesPath);
  CheckedNodeDirectory nodeDir;
  nodeDir.Path = NodeDirectory(tacboardDir, node);
  nodeDir.Fd = OwnDirectory(nodes.get(), std::to_string(node), nodeDir.Path);
  return nodeDir;
}

CheckedNodeDirectory PrepareNodeDirectory(const std::string& tacboardDir, int node,
                                          const ConfigRecord& config) {
  CheckedNodeDirectory nodeDir = OpenNodeDirectory(tacboardDir, node);
  PrepareNodeFiles(tacboardDir, nodeDir, config);
  return nodeDir;
}

void PrepareNodeFiles(const std::string& tacboardDir, const CheckedNodeDirectory& nodeDir,
                      const ConfigRecord& config) {
  RemoveStrangeOwnFiles(nodeDir);
  LinkShared(tacboardDir, nodeDir,
             {board::kNodeLinkedFiles.begin(), board::kNodeLinkedFiles.end()});
  LinkConfigured(tacboardDir, nodeDir, InsideBoard(config.WorkPath), false);
  LinkConfigured(tacboardDir, nodeDir, InsideBoard(config.DisplayPath), true);
}

}  // namespace tac::host
