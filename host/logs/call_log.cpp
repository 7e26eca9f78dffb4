/*
 * Records a call as text: a heading, each finished screen, the sysop's lines and one closing line.
 * Program bytes go to the ScreenText member, whose callback hands finished screens back to Write.
 * The constructor trims an oversized file before it adds the heading, and End shuts out later
 * sysop lines.
 */
#include "host/logs/call_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/host_error.h"

namespace tac::host {
namespace {

constexpr std::string_view kHeadingStart = "=== ";

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Past the bound, the newest half of the log is kept from its first whole call on, put
// in place by a rename so that a crash leaves the old log or the new one.
void Trim(const std::string& path, int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= kMostCallLogBytes) return;
  // A log of 600000 bytes keeps at most its last 262144, read from offset 337856; one of exactly
  // 524288 is left alone.
  const long keep = kMostCallLogBytes / 2;
  std::string tail(static_cast<size_t>(keep), '\0');
  ssize_t n = pread(fd, tail.data(), tail.size(), info.st_size - keep);
  if (n <= 0) return;
  tail.resize(static_cast<size_t>(n));
  size_t call = tail.find("\n" + std::string(kHeadingStart));
  // With no heading in the kept half the log becomes empty; otherwise + 1 drops the newline before
  // the heading.
  tail.erase(0, call == std::string::npos ? tail.size() : call + 1);
  const std::string scratch = path + ".new-" + std::to_string(getpid());
  FileDescriptor out(open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          info.st_mode & 07777));
  if (!out.valid()) return;
  // The new bytes must be on disk before the rename gives them the log's name; on failure the old
  // log stays.
  if (!WriteAll(out.get(), tail) || fsync(out.get()) != 0 ||
      rename(scratch.c_str(), path.c_str()) != 0) {
    unlink(scratch.c_str());
  }
}

}  // namespace

std::string LogTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

CallLog::CallLog(const std::string& path, std::string_view title, bool utf8Screen)
    : path_(path),
      screen_([this](std::string_view text) { Write(std::string(text) + "\n"); }, utf8Screen) {
  constexpr int kFlags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  fd_ = FileDescriptor(open(path.c_str(), kFlags, 0640));
  if (fd_.valid()) {
    Trim(path, fd_.get());
    // After a trim the first descriptor still refers to the replaced file, so the path is opened
    // again.
    fd_ = FileDescriptor(open(path.c_str(), kFlags, 0640));
  }
  if (!fd_.valid()) {
    throw HostError("cannot open the call log " + path + ": " + std::strerror(errno));
  }
  Write(std::string(kHeadingStart) + LogTimeStamp() + " " + LogLineText(title) + " ===\n");
  CopySysopLogTo(this);
}

CallLog::~CallLog() {
  if (!ended_) End("the call ended");
  // The sysop log must not keep a pointer to a destroyed object.
  CopySysopLogTo(nullptr);
}

void CallLog::SysopLine(std::string_view line) {
  if (!ended_) Write("gvhost: " + std::string(line) + "\n");
}

void CallLog::Screen(std::string_view bytes) {
  screen_.Feed(bytes);
}

void CallLog::End(std::string_view ending) {
  if (ended_) return;
  ended_ = true;
  // Write does not check ended_, so the last screen still gets in.
  screen_.Finish();
  Write("--- " + LogLineText(ending) + " ---\n");
}

void CallLog::Write(std::string_view text) {
  WriteAll(fd_.get(), text);  // a full disk costs the log, not the call
}

}  // namespace tac::host
