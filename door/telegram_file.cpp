#include "door/telegram_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/byte_fields.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/file_lock.h"
#include "records/plain_file.h"
#include "records/scratch_file.h"
#include "records/stop_point.h"
#include "tools/number_text.h"

namespace tac {
namespace {

// A file taken away this many times in a row while the door waited is written anyway.
constexpr int kMostReopenings = 8;

}  // namespace

std::string TelegramFileName(std::string_view displayPath, int16_t userNumber) {
  return TrimTrailingBlanks(displayPath) + IntText(userNumber) + ".BBS";
}

std::vector<std::string> TelegramLines(std::string_view date, std::string_view time,
                                       std::string_view callerName,
                                       const std::vector<std::string>& message) {
  std::vector<std::string> lines;
  lines.reserve(message.size() + 6);
  lines.emplace_back();
  lines.push_back("Tacboard for Gavelin BBS!  Telegram sent " + std::string(date) + " at " +
                  std::string(time));
  lines.push_back("by " + TrimTrailingBlanks(callerName));
  lines.emplace_back("Start:");
  lines.insert(lines.end(), message.begin(), message.end());
  lines.emplace_back("Stop:");
  lines.emplace_back(1, '\x10');
  return lines;
}

void AppendTelegram(std::string_view dosName, const std::vector<std::string>& lines) {
  const std::string path = ResolveDosName(dosName);
  FileDescriptor fd;
  struct stat st {};
  // The host takes a file away once its reader has seen it, under the same lock: a file
  // that went while this one waited for the lock is opened again, so the telegram lands
  // in the file the reader will see next.
  for (int attempt = 0;; ++attempt) {
    // The display directory is the group's: a link or FIFO planted there is refused.
    fd = OpenPlainFile(path, O_WRONLY | O_CREAT | O_APPEND);
    // Another node may append to the same file at the same moment: one at a time, so two
    // telegrams never interleave and a cut-back below never takes the other's lines.
    LockExclusive(fd.get(), path);
    StopPoint("telegram-locked");
    if (fstat(fd.get(), &st) != 0) ThrowErrno("cannot examine", path);
    if (st.st_nlink != 0 || attempt == kMostReopenings) break;
  }
  // A reader killed while it cut this file left its copy; the lock is this writer's now.
  DeleteDeadWritersScratch(path);
  try {
    WriteAll(fd.get(), JoinDosLines(lines), path);
    if (fsync(fd.get()) != 0) ThrowErrno("cannot flush", path);
  } catch (const Failure&) {
    // Half a telegram would run into the next one: leave the earlier ones as they were.
    // Should even that fail, the Failure of the write is still the one to report.
    [[maybe_unused]] int cut = ftruncate(fd.get(), st.st_size);
    throw;
  }
  if (fd.close() != 0) ThrowErrno("cannot close", path);
}

}  // namespace tac
