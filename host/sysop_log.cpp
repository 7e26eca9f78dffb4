#include "host/sysop_log.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

namespace tac::host {
namespace {

bool standardErrorForTheSysop = true;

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

}  // namespace

std::string LogLineText(std::string_view text) {
  std::string line;
  for (char c : text.substr(0, kMostLogLine)) {
    const auto byte = static_cast<unsigned char>(c);
    line.push_back(byte < 32 || byte == 127 ? '?' : c);
  }
  return line;
}

void LogToSysop(LogLevel level, std::string_view text) {
  const std::string line = LogLineText(text);
  OpenOnce();
  syslog(Priority(level), "%s", line.c_str());
  if (standardErrorForTheSysop) WriteAll(STDERR_FILENO, "gvhost: " + line + "\n");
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
