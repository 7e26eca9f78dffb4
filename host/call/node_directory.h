#pragma once
// A node's own directory, nodes/N under the Tacboard directory: the node's COMn link,
// GVDOORS.DAT and callers.tmp are its own, so callers on different nodes are served at
// the same time, and symbolic links lead to the files every node shares. The programs
// run there and follow the links to the real files.
#include <string>

#include "records/config_record.h"
#include "records/file_descriptor.h"

namespace tac::host {

inline constexpr const char* kNodesDirName = "nodes";
inline constexpr int kMostNodes = 32767;

// The path of node `node`'s directory (it need not exist yet).
std::string NodeDirectory(const std::string& tacboardDir, int node);

// A node directory as gvhost checked it (a real directory of its own, reached from the
// Tacboard directory without a link), held open for the call: whatever is renamed or
// linked in place of nodes/ or nodes/N afterwards, the call's files and the programs
// stay in this directory.
struct CheckedNodeDirectory {
  FileDescriptor Fd;
  std::string Path;  // how the sysop knows it
  // A path that leads to the open directory itself, for gvhost's own files.
  std::string Reach() const;
};

// `/proc/self/fd/N` for the open directory `fd`, which the kernel resolves to that
// directory whatever has become of `path` since; `path` itself where the process file
// system does not show it.
std::string ThroughOpenDirectory(int fd, const std::string& path);

// Opens node `node`'s directory, and nodes/, made when missing, after checking them:
// a HostError when either is a link or no directory of gvhost's own.
CheckedNodeDirectory OpenNodeDirectory(const std::string& tacboardDir, int node);

// Makes the node's directory when missing and links in it, beside the node's own files:
// gvtacbrd.cfg, .dat, .txt and .dft of the Tacboard directory (a link may wait for a file
// not written yet); and where the configuration's work or display directory is relative,
// what the door looks for there: the directory itself, or for the Tacboard directory as
// the work directory, the user index (telegrams the door writes in the node for a display
// directory that is the Tacboard directory are passed on by PassOnNodeTelegrams). A link
// already right is kept, an old one
// replaced; anything else of that name is the sysop's and left alone. Returns the
// directory it checked and prepared.
CheckedNodeDirectory PrepareNodeDirectory(const std::string& tacboardDir, int node,
                                          const ConfigRecord& config);

// What PrepareNodeDirectory does in a node directory already opened: for a call that holds
// the node's lock, so that nothing is put in the node between the check and the call.
void PrepareNodeFiles(const std::string& tacboardDir, const CheckedNodeDirectory& nodeDir,
                      const ConfigRecord& config);

}  // namespace tac::host
