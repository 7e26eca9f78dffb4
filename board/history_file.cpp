#include "board/history_file.h"

#include <sys/stat.h>
#include <syslog.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "board/history_trim.h"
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
// all blanks) and counted: `entry` holds its entry when it reads as one, and nothing
// otherwise. An entry left there from the line before lends its strings' room to this
// one. A read from the end numbers its lines from the end and keeps the number of the
// earliest broken one.
void TakeLine(std::string_view line, HeldLine& held, HistoryTally& tally, bool fromEnd,
              std::optional<HistoryEntry>& entry) {
  ++tally.Lines;
  if (!entry) entry.emplace();
  if (held.overlong || !ReadHistoryLine(line, *entry)) entry.reset();
  if (!entry && (!IsBlank(line) || held.dropsText)) {
    if (tally.BrokenLines++ == 0 || fromEnd) tally.FirstBrokenLine = tally.Lines;
  }
  held.Clear();
}

// Each line, as it ends, with where it starts: its entry when it reads as one. `visit`
// returns false to stop.
using LineVisit = std::function<bool(std::optional<HistoryEntry>& entry, int64_t start)>;

HistoryTally StreamLines(const ReadAt& read, size_t block, const LineVisit& visit) {
  HistoryTally tally;
  HeldLine held;
  int64_t heldStart = 0;
  bool going = true;
  std::optional<HistoryEntry> entry;
  auto finish = [&](std::string_view line, int64_t start) {
    TakeLine(line, held, tally, false, entry);
    going = visit(entry, start);
  };
  while (going) {
    const auto offset = static_cast<int64_t>(tally.Length);
    const std::string chunk = read(offset, block);
    if (chunk.empty()) break;
    tally.Length += chunk.size();
    tally.EndsCleanly = chunk.back() == '\n';
    std::string_view rest = chunk;
    for (size_t end; going && (end = rest.find('\n')) != std::string_view::npos;
         rest.remove_prefix(end + 1)) {
      const int64_t start = offset + static_cast<int64_t>(chunk.size() - rest.size());
      // A line whole in the block is read where it lies.
      if (held.Empty()) {
        finish(rest.substr(0, end), start);
      } else {
        held.Add(rest.substr(0, end), false);
        finish(held.bytes, heldStart);
      }
    }
    if (going && !rest.empty()) {
      if (held.Empty()) heldStart = offset + static_cast<int64_t>(chunk.size() - rest.size());
      held.Add(rest, false);
    }
  }
  if (going && !held.Empty()) finish(held.bytes, heldStart);
  return tally;
}

// The lines of the first `size` bytes from the last back, each given to `visit` with
// where it starts, until it returns true; `tally` counts them (its EndsCleanly is known
// before the first line is visited).
void WalkBack(int64_t size, const ReadAt& read, size_t block, HistoryTally& tally,
              const std::function<bool(std::optional<HistoryEntry>&, int64_t start)>& visit) {
  tally.Length = static_cast<size_t>(size);
  tally.FromStart = size == 0;
  HeldLine held;
  std::optional<HistoryEntry> entry;
  auto finish = [&](std::string_view line, int64_t start) {
    TakeLine(line, held, tally, true, entry);
    return visit(entry, start);
  };
  bool done = false;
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
      const int64_t at = pos + static_cast<int64_t>(start) + 1;
      if (held.Empty()) {
        done = finish(rest.substr(start + 1), at);
      } else {
        held.Add(rest.substr(start + 1), true);
        done = finish(held.bytes, at);
      }
    }
    if (!done) held.Add(rest, true);
    if (pos == 0 && !done) {
      finish(held.bytes, 0);  // the first line
      tally.FromStart = true;
    }
  }
  if (tally.BrokenLines > 0) {
    // Numbered from the start once every line is read.
    if (tally.FromStart) tally.FirstBrokenLine = tally.Lines - tally.FirstBrokenLine + 1;
  }
}

HistoryTail TailLines(int64_t size, const ReadAt& read, size_t block, size_t count,
                      const std::function<bool(const HistoryEntry&)>& wanted) {
  HistoryTail tail;
  if (count == 0) {
    tail.Tally.Length = static_cast<size_t>(size);
    tail.Tally.FromStart = size == 0;
    return tail;
  }
  // Done once the entries asked for are found.
  WalkBack(size, read, block, tail.Tally, [&](std::optional<HistoryEntry>& entry, int64_t) {
    if (entry && (!wanted || wanted(*entry))) tail.Entries.push_back(std::move(*entry));
    return tail.Entries.size() >= count;
  });
  std::reverse(tail.Entries.begin(), tail.Entries.end());
  return tail;
}

// Every entry given to `each`.
LineVisit EachEntry(const std::function<void(const HistoryEntry&)>& each) {
  return [&each](std::optional<HistoryEntry>& entry, int64_t) {
    if (entry) each(*entry);
    return true;
  };
}

// The history open at `fd` read from `from` up to `to`.
ReadAt ReadPart(int fd, const std::string& path, int64_t from, int64_t to) {
  return [fd, &path, from, to](int64_t offset, size_t length) {
    const int64_t at = from + offset;
    if (at >= to) return std::string();
    return ReadBytesAt(fd, at, std::min<size_t>(length, static_cast<size_t>(to - at)), path);
  };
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
  return StreamLines(ReadPart(fd->get(), path, 0, std::numeric_limits<int64_t>::max()), kReadBlock,
                     EachEntry(each));
}

HistoryTail ReadHistoryTail(const std::string& path, size_t count,
                            const std::function<bool(const HistoryEntry&)>& wanted) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return HistoryTail();
  struct stat st;
  if (fstat(fd->get(), &st) != 0) ThrowErrno("cannot read", path);
  return TailLines(static_cast<int64_t>(st.st_size), ReadPart(fd->get(), path, 0, st.st_size),
                   kReadBlock, count, wanted);
}

HistoryTail ParseHistoryTail(std::string_view bytes, size_t count,
                             const std::function<bool(const HistoryEntry&)>& wanted, size_t block) {
  return TailLines(static_cast<int64_t>(bytes.size()), ReadFrom(bytes), block, count, wanted);
}

HistoryTally ParseHistoryStream(std::string_view bytes,
                                const std::function<void(const HistoryEntry&)>& each,
                                size_t block) {
  return StreamLines(ReadFrom(bytes), block, EachEntry(each));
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

namespace {

// A history up to this size is read whole. An entry is a few hundred bytes, a few
// thousand at most, so its first line lies in the first kHeadBytes.
constexpr int64_t kReadWhole = 64 * 1024;
constexpr int64_t kHeadBytes = 16 * 1024;
// The most of its end a glance reads: the last entries of a history in good order lie
// well within it, and beyond it lie only broken lines.
constexpr int64_t kLongestEnd = 2 * static_cast<int64_t>(kLongestHistoryLine);

// The glance at the end of the history open at `fd` (`size` bytes): the end read from the
// first line feed in it, so that it starts with a whole line, widened until it holds the
// entries asked for, up to kLongestEnd. Its Lines counts only the lines read.
HistoryGlance GlanceAtEnd(int fd, const std::string& path, int64_t size, size_t lastEntries) {
  for (int64_t window = kHeadBytes;; window *= 2) {
    const int64_t from = std::max<int64_t>(0, size - window);
    const std::string end = ReadBytesAt(fd, from, static_cast<size_t>(size - from), path);
    const size_t feed = from == 0 ? 0 : end.find('\n');
    const bool last = from == 0 || window >= kLongestEnd;
    if (feed == std::string::npos && !last) continue;
    HistoryGlance glance;
    if (feed == std::string::npos) {
      // One line longer than a glance reads: a broken one.
      glance.LastReads = false;
      glance.EndsCleanly = end.empty() || end.back() == '\n';
    } else {
      glance = GlanceAtHistory(std::string_view(end).substr(from == 0 ? 0 : feed + 1), lastEntries);
    }
    glance.Length = static_cast<size_t>(size);
    if (glance.Last.size() >= lastEntries || last) return glance;
  }
}

// The line feeds of the history open at `fd`, read in blocks.
size_t CountLineFeeds(int fd, const std::string& path) {
  size_t feeds = 0;
  for (int64_t offset = 0;;) {
    const std::string block = ReadBytesAt(fd, offset, kReadBlock, path);
    if (block.empty()) return feeds;
    feeds += static_cast<size_t>(std::count(block.begin(), block.end(), '\n'));
    offset += static_cast<int64_t>(block.size());
  }
}

int64_t FileSize(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) ThrowErrno("cannot read", path);
  return static_cast<int64_t>(st.st_size);
}

}  // namespace

HistoryGlance GlanceAtHistoryFile(const std::string& path, size_t lastEntries) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return GlanceAtHistory("", lastEntries);
  const int64_t size = FileSize(fd->get(), path);
  if (size <= kReadWhole) {
    return GlanceAtHistory(ReadBytesAt(fd->get(), 0, static_cast<size_t>(size), path), lastEntries);
  }
  HistoryGlance glance = GlanceAtEnd(fd->get(), path, size, lastEntries);
  const std::string head = ReadBytesAt(fd->get(), 0, kHeadBytes, path);
  const size_t headEnd = head.find('\n');
  const std::optional<HistoryEntry> first =
      headEnd == std::string::npos ? std::nullopt : ParseHistoryLine(head.substr(0, headEnd));
  if (first && glance.LastReads && !glance.Last.empty() && glance.Last.back().Id >= first->Id) {
    glance.Lines = static_cast<size_t>(glance.Last.back().Id - first->Id + 1);
  } else {
    glance.Lines = CountLineFeeds(fd->get(), path);
  }
  return glance;
}

HistoryGlance GlanceAtHistoryEnd(const std::string& path, size_t lastEntries) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return GlanceAtHistory("", lastEntries);
  HistoryGlance glance = GlanceAtEnd(fd->get(), path, FileSize(fd->get(), path), lastEntries);
  glance.Lines = 0;
  return glance;
}

FoundEntry FindHistoryEntry(const std::string& path, int64_t id) {
  FoundEntry found;
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return found;
  found.Tally = StreamLines(ReadPart(fd->get(), path, 0, std::numeric_limits<int64_t>::max()),
                            kReadBlock, [&](std::optional<HistoryEntry>& entry, int64_t start) {
                              if (entry && entry->Id == id && !found.Entry) {
                                found.Entry = std::move(*entry);
                                found.Start = start;
                              }
                              return true;
                            });
  return found;
}

std::optional<HistoryEntry> HistoryEntryAt(const std::string& path, int64_t start) {
  std::optional<HistoryEntry> found;
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return found;
  StreamLines(ReadPart(fd->get(), path, start, std::numeric_limits<int64_t>::max()), kReadBlock,
              [&](std::optional<HistoryEntry>& entry, int64_t) {
                found = std::move(entry);
                return false;
              });
  return found;
}

HistoryCut FindHistoryCut(int fd, const std::string& path, int64_t size, size_t count) {
  HistoryCut cut{count == 0 ? size : -1, -1};
  size_t found = 0;
  size_t lines = 0;
  HistoryTally tally;
  WalkBack(size, ReadPart(fd, path, 0, size), kReadBlock, tally,
           [&](std::optional<HistoryEntry>& entry, int64_t start) {
             // The last whole line: the last line, or the one before a line left unended.
             if (++lines == (tally.EndsCleanly ? 1u : 2u)) cut.Settled = start;
             if (entry && found < count && ++found == count) cut.From = start;
             return found >= count && cut.Settled >= 0;
           });
  cut.From = std::max<int64_t>(cut.From, 0);
  cut.Settled = std::max<int64_t>(cut.Settled, 0);
  return cut;
}

HistoryTally StreamHistoryPart(int fd, const std::string& path, int64_t from, int64_t to,
                               const std::function<void(const HistoryEntry&)>& each) {
  return StreamLines(ReadPart(fd, path, from, to), kReadBlock, EachEntry(each));
}

int64_t LastHistoryId(const HistoryContents& history) {
  int64_t last = 0;
  for (const HistoryEntry& entry : history.Entries) last = std::max(last, entry.Id);
  return last;
}

int64_t ReadHistorySize(const std::string& path) {
  // Its first line is a number: a file of the group's is read no further than a number's
  // line could reach.
  constexpr size_t kLongestSizeFile = 4096;
  std::optional<std::string> bytes;
  try {
    if (std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path)) {
      bytes = ReadBytesAt(fd->get(), 0, kLongestSizeFile, path);
    }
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
  // Only the history's last few lines are read, so a long history costs a change no more
  // than a short one; it is cut back before the lock is taken (history_trim.h).
  constexpr size_t kLookBack = 16;
  constexpr size_t kAuthorWidth = 30;  // the status record's Author field
  const LockedFiles& files = held.files();
  HistoryGlance glance = GlanceAtHistoryEnd(files.history, kLookBack);
  // A sysop who keeps one entry keeps only this change's: the history is one line written
  // anew in the change, its id following the last one's.
  const bool onlyThis = ReadHistorySize(files.historySize) == 1;
  if (!onlyThis && (!glance.EndsCleanly || !glance.LastReads)) {
    // No entry may follow a line left unended, nor stay behind a broken one: the history
    // is written anew first.
    TrimHeldHistory(held);
    glance = GlanceAtHistoryEnd(files.history, kLookBack);
  }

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
  if (onlyThis) {
    changes.push_back({files.history, EncodeHistoryLine(entry)});
    ReplaceFiles(held, changes);
    return entry;
  }
  ReplaceFilesWithHistory(held, changes,
                          {static_cast<int64_t>(glance.Length), EncodeHistoryLine(entry)});
  return entry;
}

}  // namespace tac::board
