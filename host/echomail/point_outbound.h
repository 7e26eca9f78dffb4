#pragma once
// The point's part of the tosser's BSO outbound: for the point 21:1/101.9 of the boss
// 21:1/101, the directory <outbound>/00010065.pnt/ with its flow files 00000009.?lo, its
// packets 00000009.?ut and the busy flag 00000009.bsy that the mailer honours too. Every
// file is reached from the outbound's root one directory at a time, never through a
// symbolic link, and opened only when it is a plain file: a path a flow file names
// outside the root, a link or a FIFO is refused.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/ftn_address.h"
#include "records/file_descriptor.h"

namespace tac::host {

// "00010065.pnt": the boss's net and node in four hex digits each.
std::string PointDirectoryName(const ftn::FtnAddress& boss);
// "00000009": the point number in eight hex digits.
std::string PointFileStem(const ftn::FtnAddress& point);

// What the point's directory holds for it.
struct QueuedFiles {
  std::vector<std::string> flowFiles;  // names in the point's directory
  std::vector<std::string> packets;
};

// A file found by a path inside the tree: the directory it lies in, open, and its name.
struct TreeFile {
  FileDescriptor directory;
  std::string name;
  std::string shown;  // the path, for the sysop's log
};

class PointOutbound {
 public:
  // The outbound at `root` (as the settings give it) for the point `point`; no
  // directory for the point is no failure: nothing is queued.
  PointOutbound(std::string root, const ftn::FtnAddress& point);

  bool exists() const { return pointDir_.valid(); }
  const std::string& pointPath() const { return pointPath_; }

  // The point's flow files and packets, in name order.
  QueuedFiles List() const;

  // The file a path names (absolute, as a flow file holds it), found inside the root;
  // nothing, with the reason in `why`, for a path outside it, one climbing with "..", or
  // one through a symbolic link.
  std::optional<TreeFile> Find(std::string_view path, std::string* why) const;
  // A file of the point's directory.
  TreeFile InPointDirectory(const std::string& name) const;

  // The busy flag: taken only where none is (one older than an hour is a leftover of a
  // program that died, and is taken over). False when another holds it.
  bool TakeBusyFlag();
  // Removes the flag, when it is still the one this program made.
  void DropBusyFlag();
  ~PointOutbound();

 private:
  std::string root_;
  std::string realRoot_;
  std::string stem_;
  std::string pointPath_;
  FileDescriptor rootDir_;
  FileDescriptor pointDir_;
  FileDescriptor busy_;
};

// Opens `file` for reading when it is a plain file (no link, no FIFO: never waits);
// no descriptor, with the reason in `why`, otherwise.
FileDescriptor OpenTreeFile(const TreeFile& file, std::string* why);

}  // namespace tac::host
