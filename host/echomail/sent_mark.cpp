#include "host/echomail/sent_mark.h"

#include <fcntl.h>

#include <charconv>

#include "board/history_entry.h"
#include "host/logs/sysop_log.h"
#include "records/new_file.h"
#include "records/plain_file.h"
#include "records/scratch_file.h"
#include "records/whole_file.h"

namespace tac::host {
namespace {

constexpr size_t kLongestMark = 64;

// "2027-01-03T21:04:00Z".
bool IsTimestamp(std::string_view text) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

std::string EncodeSentMark(const SentMark& mark) {
  return std::to_string(mark.id) + " " + mark.time + "\n";
}

std::optional<SentMark> ParseSentMark(std::string_view text) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  text.remove_suffix(1);
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  SentMark mark;
  const char* end = text.data() + blank;
  const auto [stop, error] = std::from_chars(text.data(), end, mark.id);
  if (error != std::errc() || stop != end || mark.id < 1 || mark.id > board::kLargestHistoryId) {
    return std::nullopt;
  }
  mark.time = text.substr(blank + 1);
  if (!IsTimestamp(mark.time)) return std::nullopt;
  return mark;
}

std::optional<SentMark> ReadSentMark(const std::string& path) {
  FileDescriptor fd = OpenPlainFile(path, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  std::optional<SentMark> mark = ParseSentMark(ReadBytesAt(fd.get(), 0, kLongestMark, path));
  if (!mark) {
    LogWarning(path +
               " holds no entry's id and time: the saves dated from the echomail "
               "settings on are sent");
  }
  return mark;
}

void WriteSentMark(const std::string& path, const SentMark& mark) {
  const std::string scratch = ScratchName(path);
  OwnScratch own;
  own.Add(scratch);
  WriteFlushedFile(scratch, EncodeSentMark(mark), path);
  RenameInto(scratch, path);
  own.Release();
  SyncDirectory(path);
}

}  // namespace tac::host
