#include "host/call/node_telegrams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <vector>

#include "host/files/dir_path.h"
#include "host/logs/sysop_log.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/telegram_file.h"

namespace tac::host {
namespace {

// Moves one node telegram file's bytes to the shared file `to`.
void PassOn(const std::string& from, const std::string& to) {
  FileDescriptor source = OpenTelegramFile(from, O_RDWR);
  if (!source.valid()) return;  // passed on meanwhile
  struct stat st {};
  if (fstat(source.get(), &st) != 0) ThrowErrno("cannot examine", from);
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  const ssize_t got = pread(source.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) ThrowErrno("cannot read", from);
  bytes.resize(static_cast<size_t>(got));

  // The Tacboard directory is the group's: a link or FIFO planted there is refused. A
  // logon that took the user's file away meanwhile leaves a new one to append to.
  FileDescriptor target = OpenTelegramFile(to, O_WRONLY | O_CREAT | O_APPEND);
  struct stat before {};
  if (fstat(target.get(), &before) != 0) ThrowErrno("cannot examine", to);
  try {
    WriteAll(target.get(), bytes, to);
    if (fsync(target.get()) != 0) ThrowErrno("cannot flush", to);
  } catch (const Failure&) {
    // Half a telegram would run into the next: the file is left as it was, the node's
    // copy kept for the next try.
    [[maybe_unused]] int cut = ftruncate(target.get(), before.st_size);
    throw;
  }
  if (unlink(from.c_str()) != 0) ThrowErrno("cannot delete", from);
}

}  // namespace

int PassOnNodeTelegrams(const std::string& nodeDir, const std::string& tacboardDir) {
  std::vector<std::string> names;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(nodeDir.c_str()), closedir);
    if (!dir) return 0;
    while (dirent* entry = readdir(dir.get())) {
      if (TelegramUser(entry->d_name)) names.emplace_back(entry->d_name);
    }
  }
  int passed = 0;
  for (const std::string& name : names) {
    const std::string from = InDir(nodeDir, name);
    struct stat st {};
    // Links to the shared files, which an earlier version made, lead there already.
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::string to = ResolveDosName(InDir(tacboardDir, name));
    try {
      PassOn(from, to);
      ++passed;
    } catch (const std::exception& error) {
      LogError("a telegram in " + from + " is kept there for now: " + error.what());
    }
  }
  return passed;
}

}  // namespace tac::host
