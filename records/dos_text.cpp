#include "records/dos_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "records/dos_path.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/whole_file.h"

namespace tac {
namespace {

constexpr char kDosEndOfFile = 26;  // Ctrl-Z

void WriteLines(std::string_view dosName, const std::vector<std::string>& lines, int flags) {
  std::string path = ResolveDosName(dosName);
  // Never through a link, never waiting on a FIFO in the file's place.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  FileDescriptor fd(open(path.c_str(), kFlags | flags, 0644));
  if (!fd.valid()) ThrowErrno("cannot open", path);
  WriteAll(fd.get(), JoinDosLines(lines), path);
  if (fd.close() != 0) ThrowErrno("cannot close", path);
}

}  // namespace

std::vector<std::string> SplitDosLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has been started and not yet ended
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == kDosEndOfFile) break;  // what DOS editors put at the end of a text file
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::vector<std::string> ReadDosTextFile(std::string_view dosName) {
  return SplitDosLines(ReadWholeFile(ResolveDosName(dosName)));
}

std::vector<std::string> ReadEditedTextFile(std::string_view dosName) {
  return SplitDosLines(WithoutByteOrderMark(ReadWholeFile(ResolveDosName(dosName))));
}

std::string JoinDosLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

void WriteDosTextFile(std::string_view dosName, const std::vector<std::string>& lines) {
  WriteLines(dosName, lines, O_TRUNC);
}

void AppendDosTextFile(std::string_view dosName, const std::vector<std::string>& lines) {
  WriteLines(dosName, lines, O_APPEND);
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("cannot write", path);
    done += static_cast<size_t>(n);
  }
}

}  // namespace tac
