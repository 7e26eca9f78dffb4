#include "records/shared_files.h"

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
#include <iterator>
#include <string_view>

#include "records/config_record.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/json_text.h"
#include "records/plain_file.h"
#include "records/real_file.h"
#include "records/scratch_file.h"
#include "records/status_record.h"
#include "records/stop_point.h"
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

std::string DirectoryOf(const std::string& path) {
  return Beside(path, ".");
}

void SyncDirectory(const std::string& path) {
  FileDescriptor dir(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());
}

// Flushes the directory of each path once, however many of the paths lie in it.
void SyncDirectories(const std::vector<std::string>& paths) {
  std::vector<std::string> done;
  for (const std::string& path : paths) {
    std::string directory = DirectoryOf(path);
    if (std::find(done.begin(), done.end(), directory) != done.end()) continue;
    SyncDirectory(path);
    done.push_back(std::move(directory));
  }
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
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

// The file whose permissions the file at `path` takes: the history names the author of a
// secret message, whom the status file keeps from callers, so it is readable by no more
// users than the status file beside it; any other file keeps its own.
std::string ModeSource(const std::string& path) {
  return BaseName(path) == kHistoryFileName ? Beside(path, kStatusFileName) : path;
}

// Gives the open file `fd` at `path` the permissions of its ModeSource, when that exists.
void TakeMode(int fd, const std::string& path) {
  struct stat source;
  struct stat own;
  if (stat(ModeSource(path).c_str(), &source) != 0 || fstat(fd, &own) != 0) return;
  if ((own.st_mode & 07777) != (source.st_mode & 07777)) fchmod(fd, source.st_mode & 07777);
}

// Creates `path` afresh holding `bytes`, not yet flushed, with the permissions of
// `replaces` (of its ModeSource) when that exists.
FileDescriptor WriteNewFile(const std::string& path, std::string_view bytes,
                            const std::string& replaces) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot delete", path);
  FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) ThrowErrno("cannot create", path);
  if (!replaces.empty()) TakeMode(fd.get(), replaces);
  WriteAll(fd.get(), bytes, path);
  return fd;
}

// A file written and not yet flushed, with its path for the error.
struct Unflushed {
  FileDescriptor fd;
  std::string path;
};

// Puts every file on the disk, each flushed and closed. The writeback of all of them is
// started before the first flush waits, so the disk takes them at once rather than one
// flush after another.
void FlushAll(std::vector<Unflushed>& files) {
  for (const Unflushed& file : files) {
    sync_file_range(file.fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);  // only a head start
  }
  for (Unflushed& file : files) {
    if (fsync(file.fd.get()) != 0) ThrowErrno("cannot flush", file.path);
    if (file.fd.close() != 0) ThrowErrno("cannot close", file.path);
  }
}

// Creates `path` afresh holding `bytes`, on the disk before this returns, with the
// permissions of `replaces` when that exists.
void WriteFlushedFile(const std::string& path, std::string_view bytes,
                      const std::string& replaces) {
  std::vector<Unflushed> file;
  file.push_back({WriteNewFile(path, bytes, replaces), path});
  FlushAll(file);
}

void RenameInto(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) ThrowErrno("cannot replace", to);
}

// The files are replaced rather than written over, which would slip past a file that
// may not be written (a sysop's write-protected message): one that exists must open for
// writing first, as writing it in place would.
// A link standing there is refused too: the rename would put the file in its place.
void CheckWritable(const std::string& path) {
  FileDescriptor fd = TryOpenPlainFile(path, O_WRONLY);
  if (!fd.valid() && errno != ENOENT) ThrowErrno("cannot write", path);
}

// Deletes the scratch files of this process on every way out, until released.
class OwnScratch {
 public:
  ~OwnScratch() {
    for (const std::string& path : paths_) unlink(path.c_str());
  }
  void Add(std::string path) { paths_.push_back(std::move(path)); }
  void Release() { paths_.clear(); }

 private:
  std::vector<std::string> paths_;
};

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

void DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot delete", path);
}

// The files a change replaces, each with the name a marker gives it when it lies beside
// the marker: the one list the lock's clean-up, the markers and their finish go by.
struct ChangedFile {
  std::string SharedFiles::*path;
  const char* name;
};
constexpr ChangedFile kChangedFiles[] = {
    {&SharedFiles::config, kConfigFileName},
    {&SharedFiles::status, kStatusFileName},
    {&SharedFiles::message, kMessageFileName},
    {&SharedFiles::history, kHistoryFileName},
};

// The paths of the files a change replaces, in the list's order.
std::vector<std::string> ChangedPaths(const SharedFiles& files) {
  std::vector<std::string> paths;
  for (const ChangedFile& file : kChangedFiles) paths.push_back(files.*file.path);
  return paths;
}

// Every file that may have scratch files beside it: the ones a change replaces and the
// marker.
std::vector<std::string> ScratchOwners(const SharedFiles& files) {
  std::vector<std::string> owners = ChangedPaths(files);
  owners.push_back(files.marker);
  return owners;
}

// Whether `name` is one of the names of the files that lie beside the marker.
bool IsSharedName(std::string_view name) {
  return std::any_of(std::begin(kChangedFiles), std::end(kChangedFiles),
                     [name](const ChangedFile& file) { return name == file.name; });
}

// The name a marker gives a file beside it: the shared files all share one stem with the
// marker, so the extension names one, and the marker stays short enough to lie in its
// link's inode.
std::string ExtensionOf(std::string_view name) {
  return std::string(name.substr(name.rfind('.') + 1));
}

// The shared file beside the marker a marker's extension names, if any.
std::optional<std::string> SharedNameWithExtension(std::string_view extension) {
  for (const ChangedFile& file : kChangedFiles) {
    if (ExtensionOf(file.name) == extension) return std::string(file.name);
  }
  return std::nullopt;
}

// The lines of a marker: the pid; then each file the change replaces, with the checksum
// of its new bytes: a shared file beside the marker by its extension, any other by its
// absolute path; then, for an entry appended to the history, where the entry starts and
// ends. Each line ends in a line feed.
std::string MarkerText(const SharedFiles& files, const std::vector<Replacement>& changes,
                       const std::optional<HistoryAppend>& history) {
  const std::filesystem::path markerDirectory =
      std::filesystem::absolute(files.marker).lexically_normal().parent_path();
  std::string text = std::to_string(getpid()) + "\n";
  for (const Replacement& change : changes) {
    const std::filesystem::path target =
        std::filesystem::absolute(change.target).lexically_normal();
    const std::string name = target.filename().string();
    const bool beside = target.parent_path() == markerDirectory && IsSharedName(name);
    text += Checksum(change.bytes) + " " + (beside ? ExtensionOf(name) : target.string()) + "\n";
  }
  if (history) {
    text += std::string(kHistoryTag) + std::to_string(history->oldLength) + " " +
            std::to_string(history->end()) + "\n";
  }
  return text;
}

// The history opened for writing (made when missing, never through a link or waiting on
// a FIFO), with `st` its status, and the permissions of the status file.
FileDescriptor OpenHistory(const std::string& path, struct stat& st) {
  FileDescriptor fd(
      open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644));
  if (!fd.valid()) ThrowErrno("cannot open", path);
  if (fstat(fd.get(), &st) != 0) ThrowErrno("cannot read", path);
  if (!S_ISREG(st.st_mode)) throw Failure(kBadFileName, "not a plain file: " + path);
  TakeMode(fd.get(), path);
  return fd;
}

// Writes `line` into the history open at `fd` (`size` bytes long) from `start`, cutting
// anything after `start` first; not yet flushed. On a failure the history is cut back to
// `start`.
void WriteEntryAt(const FileDescriptor& fd, const std::string& path, int64_t size, int64_t start,
                  std::string_view line) {
  try {
    if (size > start && ftruncate(fd.get(), start) != 0) ThrowErrno("cannot shorten", path);
    if (lseek(fd.get(), start, SEEK_SET) < 0) ThrowErrno("cannot seek", path);
    WriteAll(fd.get(), line, path);
  } catch (...) {
    if (ftruncate(fd.get(), start) == 0) fsync(fd.get());
    throw;
  }
}

// Makes the history hold `append.line` right after its first `append.oldLength` bytes
// (or at its end, when shorter), on the disk before this returns. An entry already all
// there is left as it is; anything after the old length is cut first. On a failure the
// history is cut back to where it was.
void AppendHistoryEntry(const std::string& path, const HistoryAppend& append) {
  struct stat st;
  FileDescriptor fd = OpenHistory(path, st);
  const auto size = static_cast<int64_t>(st.st_size);
  const int64_t start = std::min(size, append.oldLength);
  if (size >= start + static_cast<int64_t>(append.line.size())) {
    std::string there(append.line.size(), '\0');
    if (pread(fd.get(), there.data(), there.size(), start) == static_cast<ssize_t>(there.size()) &&
        there == append.line) {
      return;
    }
  }
  WriteEntryAt(fd, path, size, start, append.line);
  StopPoint("save-history-written");
  if (fsync(fd.get()) != 0) {
    const int error = errno;
    if (ftruncate(fd.get(), start) == 0) fsync(fd.get());
    errno = error;
    ThrowErrno("cannot flush", path);
  }
  if (fd.close() != 0) ThrowErrno("cannot close", path);
  if (size == 0) SyncDirectory(path);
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

// The files a marker names in its lines after the pid: a shared file's name alone is the
// one beside the marker; other lines only count as plain absolute paths of files.
std::vector<std::string> MarkedTargets(const SharedFiles& files,
                                       const std::vector<std::string>& lines) {
  std::vector<std::string> targets;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (IsSharedName(lines[i])) {
      targets.push_back(Beside(files.marker, lines[i]));
    } else if (IsPlainFilePath(lines[i])) {
      targets.push_back(lines[i]);
    }
  }
  return targets;
}

// A file a marker names outside the lock's own directory, where no change of these files
// ever puts one: such a marker was planted, not written by a change.
std::optional<std::string> ForeignTarget(const SharedFiles& files,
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

// The checked files of a marker's lines: "<checksum> <extension>" for a shared file beside
// the marker, "<checksum> <absolute path>" for any other.
std::vector<CheckedFile> CheckedTargets(const SharedFiles& files,
                                        const std::vector<std::string>& lines) {
  std::vector<CheckedFile> checked;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto line = SplitCheckedLine(lines[i]);
    if (!line) continue;
    const auto& [checksum, name] = *line;
    if (std::optional<std::string> shared = SharedNameWithExtension(name)) {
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
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < span.end) {
    return false;
  }
  std::string line(static_cast<size_t>(span.end - span.start), '\0');
  if (pread(fd.get(), line.data(), line.size(), span.start) != static_cast<ssize_t>(line.size())) {
    return false;
  }
  if (line.back() != '\n' || line.find('\n') != line.size() - 1) return false;
  line.pop_back();
  return ParseJsonObject(line).has_value();
}

// Cuts the history back to `length` bytes, on the disk, when it is longer.
void CutHistoryBack(const std::string& path, int64_t length) {
  FileDescriptor fd(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= length) {
    return;
  }
  if (ftruncate(fd.get(), length) != 0 || fsync(fd.get()) != 0) ThrowErrno("cannot shorten", path);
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
void FinishCheckedChange(const SharedFiles& files, const std::string& pid,
                         const std::vector<CheckedFile>& checked,
                         const std::optional<MarkedEntry>& entry) {
  std::vector<std::string> targets;
  bool whole = true;
  for (const CheckedFile& file : checked) {
    const std::string scratch = ScratchOf(file.target, pid);
    whole = whole && Holds(Exists(scratch) ? scratch : file.target, file.checksum);
    targets.push_back(file.target);
  }
  if (entry) whole = whole && EntryInPlace(files.history, *entry);
  if (whole) {
    for (const std::string& target : targets) {
      const std::string scratch = ScratchOf(target, pid);
      if (Exists(scratch)) RenameInto(scratch, target);
    }
    SyncDirectories(targets);
    return;
  }
  if (entry) CutHistoryBack(files.history, entry->start);
  for (const std::string& target : targets) {
    DeleteFile(ScratchOf(target, pid));
  }
  syslog(LOG_WARNING, "tacboard: an interrupted change of the message was undone (%s)",
         files.marker.c_str());
}

// Puts the marker with `text` in place, complete or not at all. It is a symbolic link
// holding the text (never followed, only read): made whole in one step, short enough to
// lie in its inode, and needing no flush of its own: the file system records it with the
// directory, in order with the renames that follow the change's flushes. Only a text
// longer than a link may hold is a plain file, flushed and renamed in, and its directory
// flushed.
void PutMarker(const SharedFiles& files, const std::string& text, OwnScratch& scratch) {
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
void FinishMarkedChange(const SharedFiles& files) {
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
    DeleteFile(files.marker);
    return;
  }
  if (!lines.empty() && AllDigits(lines.front())) {
    const std::string pid = lines.front();
    const std::vector<CheckedFile> checked = CheckedTargets(files, lines);
    const std::optional<MarkedEntry> entry = MarkedEntrySpan(lines);
    if (!checked.empty() || entry) {
      FinishCheckedChange(files, pid, checked, entry);
      DeleteFile(files.marker);
      return;
    }
    // A marker of an earlier version: the files by name, the entry itself in its lines.
    std::vector<std::string> targets = MarkedTargets(files, lines);
    for (std::string& target : ChangedPaths(files)) targets.push_back(std::move(target));
    if (std::optional<HistoryAppend> history = MarkedHistory(lines)) {
      try {
        AppendHistoryEntry(files.history, *history);
      } catch (const Failure& failure) {
        // The entry is appended before any rename: with no file renamed yet, the change
        // is undone like an unmarked one (the scratch files go below); otherwise the
        // files stay as they are and the next lock holder tries again.
        const std::vector<std::string> named = MarkedTargets(files, lines);
        const bool noneRenamed =
            std::all_of(named.begin(), named.end(),
                        [&](const std::string& target) { return Exists(ScratchOf(target, pid)); });
        if (!noneRenamed) throw;
        syslog(LOG_WARNING, "tacboard: an interrupted change of the message was undone: %s",
               failure.what());
        targets.clear();
      }
    }
    for (const std::string& target : targets) {
      const std::string scratch = ScratchOf(target, pid);
      // One already renamed is gone; the marker may even name files that are all gone.
      if (Exists(scratch)) RenameInto(scratch, target);
    }
    SyncDirectories(targets);
  }
  DeleteFile(files.marker);
}

// Deletes the scratch files the writer `pid` may have left: their names are known, so the
// directory is not searched.
void DeleteScratchOf(const SharedFiles& files, pid_t pid) {
  for (const std::string& owner : ScratchOwners(files)) {
    DeleteFile(ScratchOf(owner, std::to_string(pid)));
  }
}

// Deletes `<owner>.new-<digits>` beside each owner: under the lock nobody is writing one.
// This searches the directories, so it is only done where the lock file cannot tell whose
// scratch files may be left.
void DeleteLeftScratch(const SharedFiles& files) {
  for (const std::string& owner : ScratchOwners(files)) {
    for (const std::string& scratch : ScratchFilesOf(owner)) DeleteFile(scratch);
  }
}

}  // namespace

SharedFiles LocateSharedFiles() {
  SharedFiles files;
  files.config = RealFile(ResolveDosName(kConfigFileName));
  files.status = RealFile(ResolveDosName(kStatusFileName));
  files.message = RealFile(ResolveDosName(kMessageFileName));
  files.lock = Beside(files.status, kLockFileName);
  files.marker = Beside(files.status, kSaveMarkerName);
  files.history = Beside(files.status, kHistoryFileName);
  files.historySize = Beside(files.status, kHistorySizeFileName);
  return files;
}

SharedFilesLock::SharedFilesLock(std::chrono::milliseconds bound)
    : files_(LocateSharedFiles()), lock_(files_.lock, bound) {
  FinishMarkedChange(files_);
  if (!lock_.keepsRecord() || !lock_.foundRecord()) {
    // A lock file new, left by an earlier version, or another user's: it cannot say who
    // wrote last, so every scratch name is looked for.
    DeleteLeftScratch(files_);
  } else if (lock_.record().writer != 0) {
    DeleteScratchOf(files_, lock_.record().writer);
  }
  if (lock_.record().writer != 0) lock_.Record({lock_.record().handOvers, 0});
}

void SharedFilesLock::NoteWriter(pid_t writer) const {
  lock_.Record({lock_.record().handOvers, writer});
}

namespace {

// Writes `append.line` into the history right after its first `append.oldLength` bytes
// (anything after them is cut first), not yet flushed. On a failure the history is cut
// back to where it was.
FileDescriptor WriteHistoryEntry(const std::string& path, const HistoryAppend& append) {
  struct stat st;
  FileDescriptor fd = OpenHistory(path, st);
  if (static_cast<int64_t>(st.st_size) < append.oldLength) {
    throw Failure(kBadFileName, "shorter than it was a moment ago: " + path);
  }
  WriteEntryAt(fd, path, static_cast<int64_t>(st.st_size), append.oldLength, append.line);
  StopPoint("save-history-written");
  return fd;
}

// ReplaceFiles, and the history's entry appended in the same change. The new files and
// the entry are written first and flushed together, after the marker that names them with
// their checksums is in place: the next lock holder finishes the change if all of them got
// there whole, and undoes it otherwise.
void ChangeFiles(const SharedFilesLock& held, const std::vector<Replacement>& changes,
                 const std::optional<HistoryAppend>& history) {
  const SharedFiles& files = held.files();
  for (const Replacement& change : changes) CheckWritable(change.target);
  if (history) CheckWritable(files.history);

  // Should this process die from here, the next holder knows whose scratch to delete.
  held.NoteWriter(getpid());
  OwnScratch scratch;
  std::vector<Unflushed> written;
  for (const Replacement& change : changes) {
    const std::string name = ScratchName(change.target);
    scratch.Add(name);
    written.push_back({WriteNewFile(name, change.bytes, change.target), name});
  }
  StopPoint("save-scratch");

  const bool marked = changes.size() > 1 || history;
  if (marked) {
    PutMarker(files, MarkerText(files, changes, history), scratch);
    StopPoint("save-marked");
  }
  try {
    if (history) written.push_back({WriteHistoryEntry(files.history, *history), files.history});
    FlushAll(written);
  } catch (...) {
    // Nothing is renamed yet: the change goes as a whole, the old files stand. Should the
    // entry not come out again, the marker stays, and the next lock holder finishes the
    // change or undoes it, so that the history never holds an entry of its own.
    bool entryOut = true;
    try {
      if (history) CutHistoryBack(files.history, history->oldLength);
    } catch (const Failure&) {
      entryOut = false;
    }
    if (!entryOut) {
      scratch.Release();
    } else if (marked) {
      unlink(files.marker.c_str());
      SyncDirectory(files.marker);
    }
    throw;
  }
  // From here the change is complete: should this process die or fail, the next lock
  // holder finishes it.
  scratch.Release();

  std::vector<std::string> targets;
  for (size_t i = 0; i < changes.size(); ++i) {
    RenameInto(ScratchName(changes[i].target), changes[i].target);
    targets.push_back(changes[i].target);
    if (i == 0) StopPoint("save-renamed-one");
  }
  if (history) targets.push_back(files.history);  // a history just made is new there too
  SyncDirectories(targets);
  StopPoint("save-renamed");

  if (marked) DeleteFile(files.marker);
  held.NoteWriter(0);
  StopPoint("save-done");
}

}  // namespace

void ReplaceFiles(const SharedFilesLock& held, const std::vector<Replacement>& changes) {
  ChangeFiles(held, changes, std::nullopt);
}

void ReplaceFilesWithHistory(const SharedFilesLock& held, const std::vector<Replacement>& changes,
                             const HistoryAppend& append) {
  ChangeFiles(held, changes, append);
}

std::string WithHead(const std::string& path, std::string_view head) {
  std::string bytes = ReadWholeFileIfExists(path).value_or("");
  if (bytes.size() < head.size()) bytes.resize(head.size(), '\0');
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

}  // namespace tac
