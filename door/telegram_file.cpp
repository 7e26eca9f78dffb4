#include "door/telegram_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/byte_fields.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/stop_point.h"
#include "records/telegram_file.h"

namespace tac {

std::string TelegramPath(std::string_view displayPath, int16_t userNumber) {
  return TrimTrailingBlanks(displayPath) + TelegramFileName(userNumber);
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
  // The host takes a file away once its reader has seen it, under the same lock: the
  // telegram lands in the file the reader will see next. The display directory is the
  // group's: a link or FIFO planted there is refused.
  FileDescriptor fd = OpenTelegramFile(path, O_WRONLY | O_CREAT | O_APPEND);
  StopPoint("telegram-locked");
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) ThrowErrno("cannot examine", path);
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
