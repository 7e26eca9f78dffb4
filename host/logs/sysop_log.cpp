#include "host/logs/sysop_log.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "records/cp437_text.h"

namespace tac::host {
namespace {

bool standardErrorForTheSysop = true;
SysopLogCopy* copyTo = nullptr;
bool keeping = false;
std::vector<std::string> kept;

int Priority(LogLevel level) {
  switch (level) {
    case LogLevel::kError:
      return LOG_ERR;
    case LogLevel::kWarning:
      return LOG_WARNING;
    default:
      return LOG_INFO;
  }
}

void OpenOnce() {
  static bool opened = false;
  if (opened) return;
  // LOG_NDELAY: the connection to the log is made now, before a call may fill the
  // descriptor table.
  openlog("gvhost", LOG_PID | LOG_NDELAY, LOG_USER);
  opened = true;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The UTF-8 character at the start of `text`: its length (1 for a byte that begins
// none) and whether it is shown, being no control (C0, DEL, C1: U+0080 to U+009F).
struct Character {
  size_t length = 1;
  bool shown = false;
};

Character FirstCharacter(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {1, lead >= 32 && lead != 127};
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || length > text.size()) return {};
  char32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {};
    code = (code << 6) | (next & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {length, code > 0x9F};
}

}  // namespace

std::string LogLineText(std::string_view text) {
  text = text.substr(0, kMostLogLine);
  std::string line;
  while (!text.empty()) {
    const Character character = FirstCharacter(text);
    if (character.shown) {
      line.append(text.substr(0, character.length));
    } else {
      line.push_back('?');
    }
    text.remove_prefix(character.length);
  }
  return line;
}

void LogToSysop(LogLevel level, std::string_view text) {
  const std::string line = LogLineText(text);
  OpenOnce();
  syslog(Priority(level), "%s", line.c_str());
  if (standardErrorForTheSysop) WriteAll(STDERR_FILENO, "gvhost: " + line + "\n");
  if (copyTo != nullptr) {
    copyTo->SysopLine(line);
  } else if (keeping && kept.size() < kMostKeptLines) {
    kept.push_back(line);
  }
}

std::string CallerNameForLog(std::string_view cp437) {
  return Cp437ToUtf8(cp437);
}

void CopySysopLogTo(SysopLogCopy* copy) {
  copyTo = copy;
  if (copy == nullptr) return;
  keeping = false;
  std::vector<std::string> lines;
  lines.swap(kept);
  for (const std::string& line : lines) copy->SysopLine(line);
}

void KeepLinesForTheCallLog() {
  keeping = true;
}

bool LinesKeptForTheCallLog() {
  return !kept.empty();
}

void KeepStandardErrorForTheCaller() {
  standardErrorForTheSysop = false;
}

bool StandardErrorIsSameAs(int fd) {
  struct stat error {};
  struct stat other {};
  if (fstat(STDERR_FILENO, &error) != 0 || fstat(fd, &other) != 0) return false;
  return error.st_dev == other.st_dev && error.st_ino == other.st_ino;
}

}  // namespace tac::host
