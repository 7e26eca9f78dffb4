#include "records/scratch_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>

#include "records/real_file.h"

namespace tac {
namespace {

constexpr std::string_view kScratchInfix = ".new-";

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether no process `pid` runs: one of another user still answers (EPERM).
bool WriterGone(std::string_view pid) {
  pid_t number = 0;
  const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), number);
  if (error != std::errc() || end != pid.data() + pid.size() || number <= 0) return true;
  return kill(number, 0) != 0 && errno == ESRCH;
}

// The names, in the open directory `dir`, of the scratch files of the file named `name`;
// each with the writer's pid, the part after the infix.
struct ScratchEntry {
  std::string name;
  std::string_view pid() const { return std::string_view(name).substr(name.rfind('-') + 1); }
};
std::vector<ScratchEntry> ScratchEntriesIn(DIR* dir, const std::string& name) {
  std::vector<ScratchEntry> found;
  const std::string prefix = name + std::string(kScratchInfix);
  while (dirent* entry = readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName.starts_with(prefix) && AllDigits(entryName.substr(prefix.size()))) {
      found.push_back({std::string(entryName)});
    }
  }
  return found;
}

using Directory = std::unique_ptr<DIR, int (*)(DIR*)>;

}  // namespace

std::string ScratchOf(const std::string& target, std::string_view pid) {
  return target + std::string(kScratchInfix) + std::string(pid);
}

std::string ScratchName(const std::string& target) {
  return ScratchOf(target, std::to_string(getpid()));
}

std::vector<std::string> ScratchFilesOf(const std::string& target) {
  std::vector<std::string> found;
  Directory dir(opendir(Beside(target, ".").c_str()), closedir);
  if (!dir) return found;
  for (const ScratchEntry& scratch : ScratchEntriesIn(dir.get(), BaseName(target))) {
    found.push_back(Beside(target, scratch.name));
  }
  return found;
}

void DeleteDeadWritersScratch(const std::string& target) {
  Directory dir(opendir(Beside(target, ".").c_str()), closedir);
  if (!dir) return;
  for (const ScratchEntry& scratch : ScratchEntriesIn(dir.get(), BaseName(target))) {
    if (WriterGone(scratch.pid())) unlink(Beside(target, scratch.name).c_str());
  }
}

void DeleteDeadWritersScratchAt(int dirFd, const std::string& name) {
  const int listing = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  Directory dir(fdopendir(listing), closedir);
  if (!dir) {
    close(listing);
    return;
  }
  for (const ScratchEntry& scratch : ScratchEntriesIn(dir.get(), name)) {
    struct stat info {};
    if (fstatat(dirFd, scratch.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    if (WriterGone(scratch.pid())) unlinkat(dirFd, scratch.name.c_str(), 0);
  }
}

}  // namespace tac
