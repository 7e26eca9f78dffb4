#include "viewer/callers_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "records/dos_path.h"
#include "records/file_descriptor.h"

namespace tac {
namespace {

constexpr std::string_view kAnsiWord = "ANSI";
constexpr std::string_view kLocalWord = "LOCAL";
// A match that starts in earlier bytes of the line ends within the next chunk only if it
// starts in the last few of them: one byte fewer than the longest word.
constexpr size_t kKeptTail = kLocalWord.size() - 1;

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

CallerFlags ScanCallerFile(std::string_view dosName) {
  CallerFlags flags;
  const std::string path = ResolveDosName(dosName);
  // O_NONBLOCK: a FIFO without a writer reads as an empty file instead of hanging.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return flags;

  std::string line;  // the unended tail of the current line
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file, or a failed read: the scan stops there and is not tried again.
    if (n <= 0) break;
    std::string_view chunk(buffer, static_cast<size_t>(n));
    while (!chunk.empty()) {
      size_t end = 0;
      while (end < chunk.size() && !IsLineEnd(chunk[end])) ++end;
      line.append(chunk.substr(0, end));
      if (line.find(kAnsiWord) != std::string::npos) flags.ansi = true;
      if (line.find(kLocalWord) != std::string::npos) flags.local = true;
      if (end < chunk.size()) {
        line.clear();  // CR, LF or CR LF: the next byte starts a new line
        chunk.remove_prefix(end + 1);
      } else {
        if (line.size() > kKeptTail) line.erase(0, line.size() - kKeptTail);
        chunk = {};
      }
    }
    if (flags.ansi && flags.local) break;  // nothing more to learn
  }
  return flags;
}

}  // namespace tac
