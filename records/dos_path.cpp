#include "records/dos_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace tac {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

struct DirectoryEntry {
  std::string name;
  unsigned char type;  // the listing's DT_ code; DT_UNKNOWN where the file system gives none
};

std::vector<DirectoryEntry> DirectoryEntries(const std::string& directory) {
  std::vector<DirectoryEntry> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()),
                                          closedir);
  if (!dir) return entries;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") entries.push_back({std::move(name), entry->d_type});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

// The entry of `directory` spelled like `part` in another letter case, or `part` itself.
std::string MatchPart(const std::string& directory, const std::string& part) {
  for (const DirectoryEntry& entry : DirectoryEntries(directory)) {
    if (strcasecmp(entry.name.c_str(), part.c_str()) == 0) return entry.name;
  }
  return part;
}

// A regular file, or a link to one. The listing's type answers without a stat call
// where the file system gives it; a link is followed.
bool IsRegularFile(const std::string& path, unsigned char type) {
  if (type == DT_REG) return true;
  if (type != DT_UNKNOWN && type != DT_LNK) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ResolveDosName(std::string_view dosName) {
  std::string name(dosName);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.erase(0, 2);
  }
  bool absolute = !name.empty() && name.front() == '/';
  bool trailing = name.size() > 1 && name.back() == '/';

  std::string result = absolute ? "/" : "";
  size_t pos = 0;
  while (pos <= name.size()) {
    size_t next = name.find('/', pos);
    if (next == std::string::npos) next = name.size();
    std::string part = name.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    std::string candidate = result + part;
    if (part != "." && part != ".." && !Exists(candidate)) {
      candidate = result + MatchPart(result, part);
    }
    result = candidate + "/";
  }
  if (!result.empty() && result != "/" && !trailing) result.pop_back();
  return result;
}

std::vector<std::string> ListByExtension(std::string_view directory, std::string_view extension) {
  std::string dir = directory.empty() ? std::string() : ResolveDosName(directory);
  std::vector<std::string> matches;
  const std::string wanted(extension);
  for (DirectoryEntry& entry : DirectoryEntries(dir)) {
    const std::string& name = entry.name;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    if (strcasecmp(name.c_str() + dot + 1, wanted.c_str()) != 0) continue;
    std::string path = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
    if (IsRegularFile(path, entry.type)) matches.push_back(std::move(entry.name));
  }
  return matches;
}

}  // namespace tac
