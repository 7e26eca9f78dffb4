#include "records/save_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/json_text.h"
#include "records/plain_file.h"
#include "records/real_file.h"
#include "records/scratch_file.h"
#include "records/whole_file.h"

namespace tac {
namespace {

// The marker's line before the history's old length; the entry follows on the next line.
constexpr std::string_view kHistoryTag = "history ";

// What a file a marker names must hold for its change to have been written whole: the
// CRC-32 of its new bytes, as eight lower-case hex digits.
std::string Checksum(std::string_view bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", crc & 0xffffffffUL);
  return text;
}

bool IsChecksum(std::string_view text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A marker's line for a checked file, "<checksum> <name>": the checksum and the name;
// nothing for a line of any other form.
std::optional<std::pair<std::string, std::string>> SplitCheckedLine(std::string_view line) {
  if (line.size() <= 9 || !IsChecksum(line.substr(0, 8)) || line[8] != ' ') return std::nullopt;
  return std::pair{std::string(line.substr(0, 8)), std::string(line.substr(9))};
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A path a marker may name: absolute, already in its plain form, naming a file (not a
// directory or the root), and holding no byte that would cut it short or hide its end.
bool IsPlainFilePath(const std::string& path) {
  if (!path.starts_with('/') || path.ends_with('/')) return false;
  if (std::any_of(path.begin(), path.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 32; })) {
    return false;
  }
  return std::filesystem::path(path).lexically_normal().string() == path;
}

// The lines of the marker at `path`: a symbolic link's text, or the bytes of a plain file
// (the form of a long marker); nothing when there is no marker.
std::optional<std::string> ReadMarker(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowErrno("cannot examine", path);
  }
  if (!S_ISLNK(st.st_mode)) return ReadWholeFile(path);
  std::string text(static_cast<size_t>(PATH_MAX), '\0');
  const ssize_t got = readlink(path.c_str(), text.data(), text.size());
  if (got < 0) ThrowErrno("cannot read", path);
  text.resize(static_cast<size_t>(got));
  return text;
}

// Takes the history's part out of a marker's lines (after the pid and the paths).
std::optional<HistoryAppend> MarkedHistory(const std::vector<std::string>& lines) {
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.starts_with(kHistoryTag)) continue;
    std::string_view length = line.substr(kHistoryTag.size());
    if (!AllDigits(length) || length.size() > 18 || !ParseJsonObject(lines[i + 1])) {
      return std::nullopt;
    }
    HistoryAppend append;
    append.oldLength = std::stoll(std::string(length));
    append.line = lines[i + 1] + "\n";
    return append;
  }
  return std::nullopt;
}

// The files a marker names in its lines after the pid: the name alone of a file a change replaces
// is the one beside the marker; other lines only count as plain absolute paths of files.
std::vector<std::string> MarkedTargets(const LockedFiles& files,
                                       const std::vector<std::string>& lines) {
  std::vector<std::string> targets;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (IsReplacedName(lines[i])) {
      targets.push_back(Beside(files.marker, lines[i]));
    } else if (IsPlainFilePath(lines[i])) {
      targets.push_back(lines[i]);
    }
  }
  return targets;
}

// A file a marker names outside the lock's own directory, where no change of these files
// ever puts one: such a marker was planted, not written by a change.
std::optional<std::string> ForeignTarget(const LockedFiles& files,
                                         const std::vector<std::string>& lines) {
  const std::filesystem::path own =
      std::filesystem::absolute(files.marker).lexically_normal().parent_path();
  for (size_t i = 1; i < lines.size(); ++i) {
    // A checked file's line: its path after the checksum.
    const auto checked = SplitCheckedLine(lines[i]);
    const std::string& path = checked ? checked->second : lines[i];
    if (IsPlainFilePath(path) && std::filesystem::path(path).parent_path() != own) return path;
  }
  return std::nullopt;
}

// A file a marker names with the checksum of its new bytes.
struct CheckedFile {
  std::string target;
  std::string checksum;
};

// The checked files of a marker's lines: "<checksum> <extension>" for a file a change replaces
// beside the marker, "<checksum> <absolute path>" for any other.
std::vector<CheckedFile> CheckedTargets(const LockedFiles& files,
                                        const std::vector<std::string>& lines) {
  std::vector<CheckedFile> checked;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto line = SplitCheckedLine(lines[i]);
    if (!line) continue;
    const auto& [checksum, name] = *line;
    if (std::optional<std::string> shared = ReplacedNameWithExtension(name)) {
      checked.push_back({Beside(files.marker, *shared), checksum});
    } else if (IsPlainFilePath(name)) {
      checked.push_back({name, checksum});
    }
  }
  return checked;
}

// Where a marker's entry lies in the history: "history <start> <end>".
struct MarkedEntry {
  int64_t start = 0;
  int64_t end = 0;
};
std::optional<MarkedEntry> MarkedEntrySpan(const std::vector<std::string>& lines) {
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.starts_with(kHistoryTag)) continue;
    line.remove_prefix(kHistoryTag.size());
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view start = line.substr(0, blank);
    const std::string_view end = line.substr(blank + 1);
    if (!AllDigits(start) || !AllDigits(end) || start.size() > 18 || end.size() > 18) {
      return std::nullopt;
    }
    MarkedEntry span{std::stoll(std::string(start)), std::stoll(std::string(end))};
    if (span.end <= span.start) return std::nullopt;
    return span;
  }
  return std::nullopt;
}

// Whether the history holds one whole line from `span.start` to `span.end`, a JSON object
// as every entry is.
bool EntryInPlace(const std::string& path, const MarkedEntry& span) {
  constexpr int64_t kLongestEntry = 1 << 20;
  if (span.end - span.start > kLongestEntry) return false;
  FileDescriptor fd;
  try {
    fd = TryOpenPlainFile(path, O_RDONLY);
  } catch (const Failure&) {
    return false;  // refused, the sysop's log says why
  }
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || st.st_size < span.end) return false;
  std::string line(static_cast<size_t>(span.end - span.start), '\0');
  if (pread(fd.get(), line.data(), line.size(), span.start) != static_cast<ssize_t>(line.size())) {
    return false;
  }
  if (line.back() != '\n' || line.find('\n') != line.size() - 1) return false;
  line.pop_back();
  return ParseJsonObject(line).has_value();
}

// Whether `path` holds bytes with `checksum`.
bool Holds(const std::string& path, const std::string& checksum) {
  try {
    const std::optional<std::string> bytes = ReadWholeFileIfExists(path);
    return bytes && Checksum(*bytes) == checksum;
  } catch (const Failure&) {
    return false;
  }
}

// Finishes or undoes a change whose marker names its files with checksums: its new files
// and its entry are flushed only after the marker is in place, so the change is finished
// when every file holds its new bytes (as a scratch file, or already renamed) and the
// entry is whole in the history; otherwise nothing was renamed, and the scratch files and
// any part of the entry go.
void FinishCheckedChange(const LockedFiles& files, const std::string& pid,
                         const std::vector<CheckedFile>& checked,
                         const std::optional<MarkedEntry>& entry) {
  std::vector<std::string> targets;
  bool whole = true;
  for (const CheckedFile& file : checked) {
    const std::string scratch = ScratchOf(file.target, pid);
    whole = whole && Holds(PathExists(scratch) ? scratch : file.target, file.checksum);
    targets.push_back(file.target);
  }
  if (entry) whole = whole && EntryInPlace(files.history, *entry);
  if (whole) {
    for (const std::string& target : targets) {
      const std::string scratch = ScratchOf(target, pid);
      if (PathExists(scratch)) RenameInto(scratch, target);
    }
    SyncDirectories(targets);
    return;
  }
  if (entry) CutHistoryBack(files.history, entry->start);
  for (const std::string& target : targets) {
    RemoveFile(ScratchOf(target, pid));
  }
  syslog(LOG_WARNING, "tacboard: an interrupted change of the message was undone (%s)",
         files.marker.c_str());
}

}  // namespace

std::string MarkerText(const LockedFiles& files, const std::vector<Replacement>& changes,
                       const std::optional<HistoryAppend>& history) {
  const std::filesystem::path markerDirectory =
      std::filesystem::absolute(files.marker).lexically_normal().parent_path();
  std::string text = std::to_string(getpid()) + "\n";
  for (const Replacement& change : changes) {
    const std::filesystem::path target =
        std::filesystem::absolute(change.target).lexically_normal();
    const std::string name = target.filename().string();
    const bool beside = target.parent_path() == markerDirectory && IsReplacedName(name);
    text += Checksum(change.bytes) + " " + (beside ? ExtensionOf(name) : target.string()) + "\n";
  }
  if (history) {
    text += std::string(kHistoryTag) + std::to_string(history->oldLength) + " " +
            std::to_string(history->end()) + "\n";
  }
  return text;
}

void PutMarker(const LockedFiles& files, const std::string& text, OwnScratch& scratch) {
  constexpr size_t kLongestLink = PATH_MAX - 1;
  if (text.size() <= kLongestLink && text.find('\0') == std::string::npos) {
    if (symlink(text.c_str(), files.marker.c_str()) == 0) return;
    // A file system whose links hold less takes the plain file.
    if (errno != ENAMETOOLONG) ThrowErrno("cannot create", files.marker);
  }
  const std::string name = ScratchName(files.marker);
  scratch.Add(name);
  WriteFlushedFile(name, text, "");
  RenameInto(name, files.marker);
  SyncDirectory(files.marker);
}

// Finishes a change whose marker is in place: the renames not yet done, then the marker.
// The files it names are renamed even when this node's links lead elsewhere; the shared
// files as this node sees them are looked at too, for a marker that names none.
void FinishMarkedChange(const LockedFiles& files) {
  std::optional<std::string> marker = ReadMarker(files.marker);
  if (!marker) return;
  std::vector<std::string> lines = SplitDosLines(*marker);
  // A marker is put in place whole by a rename; one that holds no pid was never a
  // finished one (a disk that lost it), so its change is undone like an unmarked one.
  if (std::optional<std::string> foreign = ForeignTarget(files, lines)) {
    // Refused whole and removed, so that it renames nothing and blocks nobody.
    syslog(LOG_WARNING,
           "tacboard: a save marker naming %s, outside the directory of %s, was "
           "refused and removed",
           foreign->c_str(), files.marker.c_str());
    RemoveFile(files.marker);
    return;
  }
  if (!lines.empty() && AllDigits(lines.front())) {
    const std::string pid = lines.front();
    const std::vector<CheckedFile> checked = CheckedTargets(files, lines);
    const std::optional<MarkedEntry> entry = MarkedEntrySpan(lines);
    if (!checked.empty() || entry) {
      FinishCheckedChange(files, pid, checked, entry);
      RemoveFile(files.marker);
      return;
    }
    // A marker of an earlier version: the files by name, the entry itself in its lines.
    std::vector<std::string> targets = MarkedTargets(files, lines);
    for (std::string& target : ReplacedPaths(files)) targets.push_back(std::move(target));
    if (std::optional<HistoryAppend> history = MarkedHistory(lines)) {
      try {
        AppendHistoryEntry(files.history, *history);
      } catch (const Failure& failure) {
        // The entry is appended before any rename: with no file renamed yet, the change
        // is undone like an unmarked one (the scratch files go below); otherwise the
        // files stay as they are and the next lock holder tries again.
        const std::vector<std::string> named = MarkedTargets(files, lines);
        const bool noneRenamed = std::all_of(
            named.begin(), named.end(),
            [&](const std::string& target) { return PathExists(ScratchOf(target, pid)); });
        if (!noneRenamed) throw;
        syslog(LOG_WARNING, "tacboard: an interrupted change of the message was undone: %s",
               failure.what());
        targets.clear();
      }
    }
    for (const std::string& target : targets) {
      const std::string scratch = ScratchOf(target, pid);
      // One already renamed is gone; the marker may even name files that are all gone.
      if (PathExists(scratch)) RenameInto(scratch, target);
    }
    SyncDirectories(targets);
  }
  RemoveFile(files.marker);
}

}  // namespace tac
