#include "records/dos_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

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

// Calls `each` with every entry of `directory` but "." and "..", in the listing's order.
template <typename Each>
void ForEachEntry(const std::string& directory, Each each) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()),
                                          closedir);
  if (!dir) return;
  while (dirent* entry = readdir(dir.get())) {
    if (std::string_view name = entry->d_name; name != "." && name != "..") each(*entry);
  }
}

std::vector<DirectoryEntry> DirectoryEntries(const std::string& directory) {
  std::vector<DirectoryEntry> entries;
  ForEachEntry(directory, [&](const dirent& entry) {
    entries.push_back({entry.d_name, entry.d_type});
  });
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

// More spellings than any directory holds entries: never all tried.
constexpr size_t kMostLetters = 40;
constexpr uint64_t kTooManySpellings = uint64_t{1} << kMostLetters;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The spellings of a name in every letter case, in byte order (the all upper-case one
// first, the all lower-case one last): the letters only change, bit k-1-j of a spelling's
// number putting the j-th of the k letters in lower case.
class Spellings {
 public:
  explicit Spellings(std::string name) : name_(std::move(name)) {
    for (size_t i = 0; i < name_.size(); ++i) {
      if (IsLetter(name_[i])) letters_.push_back(i);
    }
  }
  // How many there are, at most kTooManySpellings.
  uint64_t Count() const {
    return letters_.size() < kMostLetters ? uint64_t{1} << letters_.size() : kTooManySpellings;
  }
  // Spelling `number`: of a name of more letters than a number has bits, the first letters
  // stay upper case.
  std::string operator[](uint64_t number) const {
    std::string spelling = name_;
    const size_t k = letters_.size();
    for (size_t j = 0; j < k; ++j) {
      char& c = spelling[letters_[j]];
      const size_t bit = k - 1 - j;
      const bool lower = bit < 64 && ((number >> bit) & 1);
      c = static_cast<char>(lower ? (c | 0x20) : (c & ~0x20));
    }
    return spelling;
  }
  std::string AllUpper() const { return WithLetters(false); }
  std::string AllLower() const { return WithLetters(true); }

 private:
  std::string WithLetters(bool lower) const {
    std::string spelling = name_;
    for (size_t i : letters_) {
      char& c = spelling[i];
      c = static_cast<char>(lower ? (c | 0x20) : (c & ~0x20));
    }
    return spelling;
  }

  std::string name_;
  std::vector<size_t> letters_;
};

// Names of up to four letters (COM1, 17.BBS) are tried in all their spellings: a listing
// of a large directory costs far more than 16 lookups.
constexpr uint64_t kSpellingsAlwaysTried = 16;

// A name absent as written costs, where the directory is large, fewer lookups of its other
// spellings than one listing: a directory holds about one entry per 32 bytes of its size
// (ext4 gives 26 to 29 for short names), and a lookup of a missing name costs about what
// reading three entries of a listing does (0.55 and 0.2 microseconds on ext4).
constexpr uint64_t kDirectoryBytesPerEntry = 32;
constexpr uint64_t kEntriesPerLookup = 3;

uint64_t EntriesAbout(const std::string& directory) {
  struct stat st;
  if (stat(directory.empty() ? "." : directory.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size) / kDirectoryBytesPerEntry;
}

// The first spelling of `name` that exists in `directory`, tried from the number `from` on.
std::optional<std::string> FirstSpelling(const std::string& directory, const Spellings& spellings,
                                         uint64_t from = 0) {
  for (uint64_t number = from; number < spellings.Count(); ++number) {
    std::string spelling = spellings[number];
    if (Exists(directory + spelling)) return spelling;
  }
  return std::nullopt;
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

std::vector<std::string> NamesInDirectory(const std::string& directory,
                                          const std::vector<std::string>& names) {
  const std::string dir =
      directory.empty() || directory.back() == '/' ? directory : directory + "/";
  std::vector<std::string> found = names;
  std::vector<size_t> unsure;  // the names a look at a few spellings did not settle
  uint64_t spellingsLeft = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (name.empty() || name == "." || name == ".." || Exists(dir + name)) continue;
    const Spellings spellings(name);
    if (spellings.Count() == 1) continue;  // no letter: no other spelling
    // All upper case, all lower case: the two a DOS name is most often spelled in.
    if (Exists(dir + spellings.AllUpper())) {
      found[i] = spellings.AllUpper();
    } else if (Exists(dir + spellings.AllLower())) {
      found[i] = spellings.AllLower();
    } else if (spellings.Count() <= kSpellingsAlwaysTried) {
      found[i] = FirstSpelling(dir, spellings, 1).value_or(name);
    } else {
      unsure.push_back(i);
      spellingsLeft = std::min(spellingsLeft + spellings.Count(), kTooManySpellings);
    }
  }
  if (unsure.empty()) return found;

  if (spellingsLeft < EntriesAbout(dir) / kEntriesPerLookup) {
    for (size_t i : unsure)
      found[i] = FirstSpelling(dir, Spellings(names[i]), 1).value_or(names[i]);
    return found;
  }
  // One listing for all of them; of several spellings there, the first in byte order.
  std::vector<std::optional<std::string>> matches(unsure.size());
  ForEachEntry(dir, [&](const dirent& entry) {
    for (size_t u = 0; u < unsure.size(); ++u) {
      if (strcasecmp(entry.d_name, names[unsure[u]].c_str()) == 0 &&
          (!matches[u] || *matches[u] > entry.d_name)) {
        matches[u] = entry.d_name;
      }
    }
  });
  for (size_t u = 0; u < unsure.size(); ++u) {
    if (matches[u]) found[unsure[u]] = *matches[u];
  }
  return found;
}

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
    result += NamesInDirectory(result, {part}).front() + "/";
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
