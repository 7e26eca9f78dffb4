#include "tests/support/directory_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace tac::testing {
namespace {

EntryState StateOf(const std::filesystem::path& entry) {
  const std::string path = entry.string();
  EntryState state;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    state.kind = "gone";
    return state;
  }
  state.mode = info.st_mode & 07777;
  state.size = info.st_size;
  state.mtime_ns =
      static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  if (S_ISREG(info.st_mode)) {
    state.kind = "file";
    state.contents = ReadFileBytes(path);
  } else if (S_ISDIR(info.st_mode)) {
    state.kind = "dir";
  } else if (S_ISLNK(info.st_mode)) {
    state.kind = "link";
    state.contents = std::filesystem::read_symlink(entry).string();
  } else {
    state.kind = "other";
  }
  return state;
}

}  // namespace

DirectorySnapshot SnapshotDirectory(const std::string& root) {
  DirectorySnapshot snapshot;
  // The root itself too: an entry made and removed again still changes its time.
  snapshot["."] = StateOf(root);
  // Named by the path alone: std::filesystem::relative would follow a link such as COM1
  // to its pty and name the entry after that.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    snapshot[entry.path().lexically_relative(root).string()] = StateOf(entry.path());
  }
  return snapshot;
}

std::string DescribeChanges(const DirectorySnapshot& before, const DirectorySnapshot& after) {
  std::string lines;
  for (const auto& [name, state] : before) {
    auto found = after.find(name);
    if (found == after.end()) {
      lines += "- " + name + "\n";
    } else if (!(found->second == state)) {
      lines += "~ " + name + "\n";
    }
  }
  for (const auto& [name, state] : after) {
    if (!before.contains(name)) lines += "+ " + name + "\n";
  }
  return lines;
}

}  // namespace tac::testing
