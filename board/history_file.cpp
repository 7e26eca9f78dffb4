#include "board/history_file.h"

#include <sys/stat.h>
#include <syslog.h>

#include <algorithm>
#include <charconv>

#include "records/byte_fields.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/whole_file.h"

namespace tac::board {

HistoryContents ParseHistory(std::string_view bytes) {
  HistoryContents history;
  history.Length = bytes.size();
  history.EndsCleanly = bytes.empty() || bytes.back() == '\n';
  size_t number = 0;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    ++number;
    if (std::optional<HistoryEntry> entry = ParseHistoryLine(line)) {
      history.Entries.push_back(std::move(*entry));
    } else if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
      if (history.BrokenLines++ == 0) history.FirstBrokenLine = number;
    }
  }
  return history;
}

HistoryContents ReadHistory(const std::string& path) {
  return ParseHistory(ReadWholeFileIfExists(path).value_or(""));
}

namespace {

// The bytes of a history from `offset`, up to `length` (fewer at its end).
using ReadAt = std::function<std::string(int64_t offset, size_t length)>;

constexpr size_t kReadBlock = 64 * 1024;

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r") == std::string_view::npos;
}

// One line as it is gathered from blocks read, at most kLongestHistoryLine of it held.
struct HeldLine {
  std::string bytes;
  bool overlong = false;
  bool dropsText = false;  // something other than blanks was dropped past the cap

  bool Empty() const { return bytes.empty() && !overlong; }
  void Add(std::string_view piece, bool atFront) {
    if (overlong || bytes.size() + piece.size() > kLongestHistoryLine) {
      overlong = true;
      dropsText = dropsText || !IsBlank(piece) || !IsBlank(bytes);
      bytes.clear();
      return;
    }
    bytes.insert(atFront ? 0 : bytes.size(), piece);
  }
  void Clear() { *this = HeldLine(); }
};

// A line ended, judged as ParseHistory judges it (a line past the cap broken unless it is
// all blanks) and counted: its entry when it reads as one. A read from the end numbers
// its lines from the end and keeps the number of the earliest broken one.
std::optional<HistoryEntry> TakeLine(std::string_view line, HeldLine& held, HistoryTally& tally,
                                     bool fromEnd) {
  ++tally.Lines;
  std::optional<HistoryEntry> entry;
  if (!held.overlong) entry = ParseHistoryLine(line);
  if (!entry && (!IsBlank(line) || held.dropsText)) {
    if (tally.BrokenLines++ == 0 || fromEnd) tally.FirstBrokenLine = tally.Lines;
  }
  held.Clear();
  return entry;
}

HistoryTally StreamLines(const ReadAt& read, size_t block,
                         const std::function<void(const HistoryEntry&)>& each) {
  HistoryTally tally;
  HeldLine held;
  auto finish = [&](std::string_view line) {
    if (std::optional<HistoryEntry> entry = TakeLine(line, held, tally, false)) each(*entry);
  };
  for (;;) {
    const std::string chunk = read(static_cast<int64_t>(tally.Length), block);
    if (chunk.empty()) break;
    tally.Length += chunk.size();
    tally.EndsCleanly = chunk.back() == '\n';
    std::string_view rest = chunk;
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
      // A line whole in the block is read where it lies.
      if (held.Empty()) {
        finish(rest.substr(0, end));
      } else {
        held.Add(rest.substr(0, end), false);
        finish(held.bytes);
      }
    }
    if (!rest.empty()) held.Add(rest, false);
  }
  if (!held.Empty()) finish(held.bytes);
  return tally;
}

HistoryTail TailLines(int64_t size, const ReadAt& read, size_t block, size_t count,
                      const std::function<bool(const HistoryEntry&)>& wanted) {
  HistoryTail tail;
  HistoryTally& tally = tail.Tally;
  tally.Length = static_cast<size_t>(size);
  tally.FromStart = size == 0;
  HeldLine held;
  // True once the entries asked for are found.
  auto finish = [&](std::string_view line) {
    std::optional<HistoryEntry> entry = TakeLine(line, held, tally, true);
    if (entry && (!wanted || wanted(*entry))) tail.Entries.push_back(std::move(*entry));
    return tail.Entries.size() >= count;
  };
  bool done = count == 0;
  for (int64_t pos = size; pos > 0 && !done;) {
    const size_t length = static_cast<size_t>(std::min<int64_t>(pos, static_cast<int64_t>(block)));
    pos -= static_cast<int64_t>(length);
    std::string chunk = read(pos, length);
    if (pos + static_cast<int64_t>(length) == size) {
      // The last line feed ends the last line; no line follows it.
      tally.EndsCleanly = !chunk.empty() && chunk.back() == '\n';
      if (tally.EndsCleanly) chunk.pop_back();
    }
    std::string_view rest = chunk;
    for (size_t start; !done && (start = rest.rfind('\n')) != std::string_view::npos;
         rest.remove_suffix(rest.size() - start)) {
      if (held.Empty()) {
        done = finish(rest.substr(start + 1));
      } else {
        held.Add(rest.substr(start + 1), true);
        done = finish(held.bytes);
      }
    }
    if (!done) held.Add(rest, true);
    if (pos == 0 && !done) {
      finish(held.bytes);  // the first line
      tally.FromStart = true;
    }
  }
  std::reverse(tail.Entries.begin(), tail.Entries.end());
  if (tally.BrokenLines > 0) {
    // Numbered from the start once every line is read.
    if (tally.FromStart) tally.FirstBrokenLine = tally.Lines - tally.FirstBrokenLine + 1;
  }
  return tail;
}

ReadAt ReadFrom(std::string_view bytes) {
  return [bytes](int64_t offset, size_t length) {
    const auto from = std::min(bytes.size(), static_cast<size_t>(offset));
    return std::string(bytes.substr(from, length));
  };
}

}  // namespace

HistoryTally StreamHistory(const std::string& path,
                           const std::function<void(const HistoryEntry&)>& each) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return HistoryTally();
  return StreamLines(
      [&](int64_t offset, size_t length) { return ReadBytesAt(fd->get(), offset, length, path); },
      kReadBlock, each);
}

HistoryTail ReadHistoryTail(const std::string& path, size_t count,
                            const std::function<bool(const HistoryEntry&)>& wanted) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return HistoryTail();
  struct stat st;
  if (fstat(fd->get(), &st) != 0) ThrowErrno("cannot read", path);
  return TailLines(
      static_cast<int64_t>(st.st_size),
      [&](int64_t offset, size_t length) { return ReadBytesAt(fd->get(), offset, length, path); },
      kReadBlock, count, wanted);
}

HistoryTail ParseHistoryTail(std::string_view bytes, size_t count,
                             const std::function<bool(const HistoryEntry&)>& wanted, size_t block) {
  return TailLines(static_cast<int64_t>(bytes.size()), ReadFrom(bytes), block, count, wanted);
}

HistoryTally ParseHistoryStream(std::string_view bytes,
                                const std::function<void(const HistoryEntry&)>& each,
                                size_t block) {
  return StreamLines(ReadFrom(bytes), block, each);
}

HistoryGlance GlanceAtHistory(std::string_view bytes, size_t lastEntries) {
  HistoryGlance glance;
  glance.Length = bytes.size();
  glance.EndsCleanly = bytes.empty() || bytes.back() == '\n';
  glance.Lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  bool last = true;
  while (!bytes.empty() && glance.Last.size() < lastEntries) {
    if (bytes.back() == '\n') bytes.remove_suffix(1);
    const size_t start = bytes.rfind('\n') == std::string_view::npos ? 0 : bytes.rfind('\n') + 1;
    std::optional<HistoryEntry> entry = ParseHistoryLine(bytes.substr(start));
    if (entry) {
      glance.Last.insert(glance.Last.begin(), std::move(*entry));
    } else if (last) {
      glance.LastReads = false;
    }
    last = false;
    bytes = bytes.substr(0, start);
  }
  return glance;
}

HistoryGlance GlanceAtHistoryFile(const std::string& path, size_t lastEntries) {
  // A history up to this size is read whole. An entry is a few hundred bytes, a few
  // thousand at most, so its first line lies in the first kHeadBytes.
  constexpr int64_t kReadWhole = 64 * 1024;
  constexpr int64_t kHeadBytes = 16 * 1024;
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return GlanceAtHistory("", lastEntries);
  struct stat st;
  if (fstat(fd->get(), &st) != 0) ThrowErrno("cannot read", path);
  const auto size = static_cast<int64_t>(st.st_size);
  if (size > kReadWhole) {
    const std::string head = ReadBytesAt(fd->get(), 0, kHeadBytes, path);
    const size_t headEnd = head.find('\n');
    const std::optional<HistoryEntry> first =
        headEnd == std::string::npos ? std::nullopt : ParseHistoryLine(head.substr(0, headEnd));
    // The end read from the first line feed in it, so that it starts with a whole line,
    // widened until it holds the entries asked for.
    for (int64_t window = kHeadBytes; first; window *= 2) {
      const int64_t from = std::max<int64_t>(0, size - window);
      const std::string end = ReadBytesAt(fd->get(), from, static_cast<size_t>(size - from), path);
      const size_t start = from == 0 ? 0 : end.find('\n');
      if (start == std::string::npos) continue;
      HistoryGlance glance =
          GlanceAtHistory(std::string_view(end).substr(from == 0 ? 0 : start + 1), lastEntries);
      if (glance.Last.size() < lastEntries && from > 0) continue;
      if (!glance.LastReads || glance.Last.empty() || glance.Last.back().Id < first->Id) break;
      glance.Lines = static_cast<size_t>(glance.Last.back().Id - first->Id + 1);
      glance.Length = static_cast<size_t>(size);
      return glance;
    }
  }
  return GlanceAtHistory(ReadBytesAt(fd->get(), 0, static_cast<size_t>(size), path), lastEntries);
}

int64_t LastHistoryId(const HistoryContents& history) {
  int64_t last = 0;
  for (const HistoryEntry& entry : history.Entries) last = std::max(last, entry.Id);
  return last;
}

int64_t ReadHistorySize(const std::string& path) {
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFileIfExists(path);
  } catch (...) {
    return kDefaultHistorySize;
  }
  if (!bytes) return kDefaultHistorySize;
  std::vector<std::string> lines = SplitDosLines(*bytes);
  if (lines.empty()) return kDefaultHistorySize;
  std::string_view text = lines.front();
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int64_t size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size() || size < 1 ||
      size > kLargestHistorySize) {
    return kDefaultHistorySize;
  }
  return size;
}

std::string BrokenHistoryNote(const HistoryContents& history) {
  return std::string(kHistoryFileName) + ": " + std::to_string(history.BrokenLines) +
         (history.BrokenLines == 1 ? " broken line skipped" : " broken lines skipped") +
         " (the first is line " + std::to_string(history.FirstBrokenLine) + ")";
}

std::string BrokenHistoryNote(const HistoryTally& tally) {
  if (tally.FromStart) {
    HistoryContents counted;
    counted.BrokenLines = tally.BrokenLines;
    counted.FirstBrokenLine = tally.FirstBrokenLine;
    return BrokenHistoryNote(counted);
  }
  return std::string(kHistoryFileName) + ": " + std::to_string(tally.BrokenLines) +
         (tally.BrokenLines == 1 ? " broken line skipped" : " broken lines skipped") +
         " in the last " + std::to_string(tally.Lines) + " lines";
}

HistoryEntry ReplaceFilesWithEntry(const SharedFilesLock& held, std::vector<Replacement> changes,
                                   HistoryEntry entry) {
  // Most changes append to a history in good order: only its first line and its last few
  // are read, so a long history costs a save no more than a short one.
  constexpr size_t kLookBack = 16;
  constexpr size_t kAuthorWidth = 30;  // the status record's Author field
  const LockedFiles& files = held.files();
  const HistoryGlance glance = GlanceAtHistoryFile(files.history, kLookBack);
  const auto keep = static_cast<size_t>(ReadHistorySize(files.historySize));
  const bool append = glance.EndsCleanly && glance.LastReads && glance.Lines < keep + keep / 8;

  entry.Id = NextHistoryId(glance.Last.empty() ? 0 : glance.Last.back().Id);
  // The status keeps 30 characters of an author's name: a revive, removal or reset of a
  // message entered with a longer name takes the whole name from that entry.
  if (entry.Change != MessageChange::kSave) {
    for (auto e = glance.Last.rbegin(); e != glance.Last.rend(); ++e) {
      if (e->Author.size() > kAuthorWidth && e->Lines == entry.Lines &&
          TrimTrailingBlanks(e->Author.substr(0, kAuthorWidth)) == entry.Author) {
        entry.Author = e->Author;
        break;
      }
    }
  }
  if (entry.Time.empty()) entry.Time = UtcTimestamp(std::time(nullptr));

  if (append) {
    ReplaceFilesWithHistory(held, changes,
                            {static_cast<int64_t>(glance.Length), EncodeHistoryLine(entry)});
    return entry;
  }
  // Written anew: the entries kept, without a broken line, the ids going on.
  const HistoryContents history = ReadHistory(files.history);
  if (history.BrokenLines > 0) {
    syslog(LOG_WARNING, "tacboard: %s", BrokenHistoryNote(history).c_str());
  }
  entry.Id = std::max(entry.Id, NextHistoryId(LastHistoryId(history)));
  std::string kept;
  const size_t from = history.Entries.size() - std::min(history.Entries.size(), keep - 1);
  for (size_t i = from; i < history.Entries.size(); ++i) {
    kept += EncodeHistoryLine(history.Entries[i]);
  }
  kept += EncodeHistoryLine(entry);
  changes.push_back({files.history, std::move(kept)});
  ReplaceFiles(held, changes);
  return entry;
}

}  // namespace tac::board
