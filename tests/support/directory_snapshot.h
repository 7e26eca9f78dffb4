#pragma once
// Everything a directory holds, for tests that check a program left it as it was: every
// entry below it with its kind, permissions, size, modification time and contents (or
// link target).
#include <map>
#include <string>

namespace tac::testing {

struct EntryState {
  std::string kind;  // "file", "dir", "link" or "other"
  unsigned mode = 0;
  long long size = 0;
  long long mtime_ns = 0;
  std::string contents;  // a file's bytes, a link's target
  bool operator==(const EntryState&) const = default;
};

using DirectorySnapshot = std::map<std::string, EntryState>;  // by path below the root

DirectorySnapshot SnapshotDirectory(const std::string& root);
// The differences as lines ("+ name", "- name", "~ name"), for a failure message.
std::string DescribeChanges(const DirectorySnapshot& before, const DirectorySnapshot& after);

}  // namespace tac::testing
