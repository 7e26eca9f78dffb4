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

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()),
                                          closedir);
  if (!dir) return names;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The entry of `directory` spelled like `part` in another letter case, or `part` itself.
std::string MatchPart(const std::string& directory, const std::string& part) {
  for (const std::string& name : DirectoryEntries(directory)) {
    if (strcasecmp(name.c_str(), part.c_str()) == 0) return name;
  }
  return part;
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
  for (const std::string& name : DirectoryEntries(dir)) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    if (strcasecmp(name.substr(dot + 1).c_str(), std::string(extension).c_str()) != 0) continue;
    std::string path = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) matches.push_back(name);
  }
  return matches;
}

}  // namespace tac
