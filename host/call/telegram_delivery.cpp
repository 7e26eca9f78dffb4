#include "host/call/telegram_delivery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "board/logon_time.h"
#include "host/call/call_bridge.h"
#include "host/call/caller_charset.h"
#include "host/files/board_paths.h"
#include "host/files/dir_path.h"
#include "host/files/user_index_file.h"
#include "records/byte_fields.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/scratch_file.h"
#include "records/stop_point.h"
#include "records/telegram_file.h"

namespace tac::host {
namespace {

constexpr const char* kPauseText = "Press any key to continue...";
constexpr const char* kClear = "\x1b[2J\x1b[H";
constexpr std::chrono::milliseconds kSendLimit{10000};
// The most of a telegram file shown at one logon.
constexpr long kMostShown = 256 * 1024;

std::string CallerLine(std::string_view line) {
  std::string shown;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) shown.push_back(c);
  }
  return shown;
}

bool Send(const TelegramReader& reader, const std::string& text) {
  const Utf8Caller translation;  // the door's CP437 as the caller's UTF-8
  return SendNow(*reader.Connection, reader.Utf8 ? translation.ToCaller(text) : text, kSendLimit);
}

// Seconds since midnight on the local clock, the clock the programs count minutes on.
double SecondOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

// Waits for one key of the caller, as long as the logon viewer waits for its key.
TelegramsRead WaitForViewersKey(const TelegramReader& reader) {
  const auto end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(board::LogonSecondsLeft(SecondOfDay())));
  switch (WaitForKey(*reader.Connection, end)) {
    case KeyWait::kKey:
      return TelegramsRead::kAll;
    case KeyWait::kTimeUp:
      return TelegramsRead::kTimeUp;
    case KeyWait::kGone:
      break;
  }
  return TelegramsRead::kCallerGone;
}

}  // namespace

std::string TelegramFileFor(const std::string& tacboardDir, const ConfigRecord& config,
                            int number) {
  // The door writes them where the programs run; a relative display directory is taken
  // inside the Tacboard directory, where the node's links (or, for the Tacboard
  // directory itself, the passing on of the node's telegrams) lead.
  const std::string file = TelegramFileName(number);
  std::optional<std::string> inside = InsideBoard(config.DisplayPath);
  std::string dir =
      inside ? InDir(tacboardDir, *inside) : ResolveDosName(TrimTrailingBlanks(config.DisplayPath));
  return ResolveDosName(InDir(dir, file));
}

std::optional<WaitingTelegrams> ReadTelegrams(const std::string& path) {
  FileDescriptor fd = OpenTelegramFile(path, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(std::min<long>(info.st_size, kMostShown)), '\0');
  ssize_t n = pread(fd.get(), bytes.data(), bytes.size(), 0);
  if (n <= 0) return std::nullopt;
  bytes.resize(static_cast<size_t>(n));
  WaitingTelegrams waiting;
  waiting.Length = static_cast<long>(bytes.size());
  for (const std::string& line : SplitDosLines(bytes)) {
    if (line == "\x10") continue;  // the end mark of each telegram
    waiting.Lines.push_back(CallerLine(line));
  }
  return waiting;
}

void RemoveShownTelegrams(const std::string& path, long length) {
  FileDescriptor fd = OpenTelegramFile(path, O_RDWR);
  if (!fd.valid()) return;
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) ThrowErrno("cannot examine", path);
  if (info.st_size <= length) {
    // The writers look again once they hold the lock, so one that opened the file
    // before it went writes to the new one.
    if (unlink(path.c_str()) != 0) ThrowErrno("cannot remove", path);
    return;
  }
  // A telegram came while these were shown: what follows them goes into a new file that
  // replaces the old one whole, so a crash leaves one or the other, never a cut file. A
  // writer waiting on the old file's lock finds it removed and opens the new one.
  const std::string scratch = ScratchName(path);
  FileDescriptor fresh(
      open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fresh.valid()) ThrowErrno("cannot create", scratch);
  try {
    fchmod(fresh.get(), info.st_mode & 07777);
    std::string chunk(64 * 1024, '\0');
    for (off_t at = length; at < info.st_size;) {
      const ssize_t n = pread(fd.get(), chunk.data(), chunk.size(), at);
      if (n <= 0) ThrowErrno("cannot read", path);
      if (write(fresh.get(), chunk.data(), static_cast<size_t>(n)) != n) {
        ThrowErrno("cannot write", scratch);
      }
      at += n;
    }
    if (fsync(fresh.get()) != 0) ThrowErrno("cannot flush", scratch);
    if (fresh.close() != 0) ThrowErrno("cannot close", scratch);
    StopPoint("telegrams-cut-written");
    if (rename(scratch.c_str(), path.c_str()) != 0) ThrowErrno("cannot replace", path);
  } catch (...) {
    unlink(scratch.c_str());
    throw;
  }
}

TelegramsRead ShowTelegrams(const TelegramReader& reader, const std::vector<std::string>& lines) {
  TelegramsRead read = TelegramsRead::kAll;
  for (size_t start = 0; start < lines.size() && read == TelegramsRead::kAll;
       start += kTelegramLinesPerScreen) {
    std::string screen = reader.Ansi ? kClear : "\r\n\r\n\r\n";
    for (size_t i = start; i < lines.size() && i < start + kTelegramLinesPerScreen; ++i) {
      screen += lines[i] + "\r\n";
    }
    screen += std::string("\r\n") + kPauseText;
    read = Send(reader, screen) ? WaitForViewersKey(reader) : TelegramsRead::kCallerGone;
  }
  if (read != TelegramsRead::kCallerGone && !Send(reader, "\r\n")) {
    return TelegramsRead::kCallerGone;
  }
  return read;
}

}  // namespace tac::host
