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

}  // namespace

std::string ScratchOf(const std::string& target, std::string_view pid) {
  return target + std::string(kScratchInfix) + std::string(pid);
}

std::string ScratchName(const std::string& target) {
  return ScratchOf(target, std::to_string(getpid()));
}

std::vector<std::string> ScratchFilesOf(const std::string& target) {
  std::vector<std::string> found;
  const std::string prefix = BaseName(target) + std::string(kScratchInfix);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(Beside(target, ".").c_str()), closedir);
  if (!dir) return found;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name.starts_with(prefix) && AllDigits(name.substr(prefix.size()))) {
      found.push_back(Beside(target, name));
    }
  }
  return found;
}

void DeleteDeadWritersScratch(const std::string& target) {
  const size_t pidAt = BaseName(target).size() + kScratchInfix.size();
  for (const std::string& scratch : ScratchFilesOf(target)) {
    if (WriterGone(std::string_view(BaseName(scratch)).substr(pidAt))) unlink(scratch.c_str());
  }
}

void DeleteDeadWritersScratchAt(int dirFd, const std::string& name) {
  const std::string prefix = name + std::string(kScratchInfix);
  const int listing = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing), closedir);
  if (!dir) {
    close(listing);
    return;
  }
  while (dirent* entry = readdir(dir.get())) {
    const std::string_view found = entry->d_name;
    if (!found.starts_with(prefix) || !AllDigits(found.substr(prefix.size()))) continue;
    struct stat info {};
    if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    if (WriterGone(found.substr(prefix.size()))) unlinkat(dirFd, entry->d_name, 0);
  }
}

}  // namespace tac
