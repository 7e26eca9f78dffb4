#include "host/files/message_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "board/snapshot.h"
#include "host/host_error.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/file_lock.h"
#include "records/scratch_file.h"
#include "records/whole_file.h"

namespace tac::host {
namespace {

// The current directory changed for as long as this lives: the board reads its files by
// their DOS names in the current directory.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir)
      : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!previous_.valid()) ThrowErrno("cannot open", ".");
    if (chdir(dir.c_str()) != 0) ThrowErrno("cannot change to", dir);
  }
  ~InDirectory() {
    if (fchdir(previous_.get()) != 0) std::perror("gvhost: cannot change back");
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  FileDescriptor previous_;
};

// How long an export waits for its turn in the directory before it gives up.
constexpr std::chrono::milliseconds kExportLockWait{2000};

// The file an export writes: the directory its path names, open, and the file's own
// name there, which is never followed. Others may write a web site's directory, and a
// link they plant by the export's name must lead no write elsewhere: a link, a FIFO or
// anything else but a plain file by that name is refused, and the new file is renamed
// over the name itself, so a link planted after the look is replaced, not written through.
class ExportTarget {
 public:
  explicit ExportTarget(const std::string& path) : path_(path) {
    const size_t slash = path.find_last_of('/');
    dirPath_ = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") {
      throw HostError(path + " names a directory, not a file to write the message to");
    }
    dir_ = FileDescriptor(open(dirPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir_.valid()) ThrowErrno("cannot open", dirPath_);
  }

  // Writers of one directory take turns: a lock on the directory itself. Whoever may
  // write the directory may hold it too, so the wait is bounded: a writer holds it for
  // one small file.
  void TakeTurn() const { LockExclusive(dir_.get(), dirPath_, kExportLockWait); }

  // Whether the file is there and holds `bytes`.
  bool Holds(const std::string& bytes) const {
    if (!Exists()) return false;
    // Non-blocking and not through a link, should the name have changed since the look.
    FileDescriptor fd(
        openat(dir_.get(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return false;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ReadBytesAt(fd.get(), 0, bytes.size() + 1, path_) == bytes;
  }

  // Makes the file hold `bytes`: a new file beside it, readable by all (a web server),
  // flushed and renamed over the name. Throws a HostError for a name that is no plain
  // file, a Failure when the writing fails.
  void Replace(const std::string& bytes) const {
    Exists();
    // A writer killed before its rename left its new file here; no one else cleans a web
    // site's directory.
    DeleteDeadWritersScratchAt(dir_.get(), "." + name_);
    const std::string scratch = ScratchOf("." + name_, std::to_string(getpid()));
    FileDescriptor fd = CreateScratch(scratch);
    try {
      fchmod(fd.get(), 0644);
      WriteAll(fd.get(), bytes, path_);
      if (fsync(fd.get()) != 0) ThrowErrno("cannot flush the new file for", path_);
      if (fd.close() != 0) ThrowErrno("cannot close the new file for", path_);
      if (renameat(dir_.get(), scratch.c_str(), dir_.get(), name_.c_str()) != 0) {
        ThrowErrno("cannot replace", path_);
      }
    } catch (...) {
      const int error = errno;
      unlinkat(dir_.get(), scratch.c_str(), 0);
      errno = error;
      throw;
    }
  }

 private:
  // Whether a plain file has the name; throws a HostError for anything else there.
  bool Exists() const {
    struct stat info {};
    if (fstatat(dir_.get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return false;
      ThrowErrno("cannot look at", path_);
    }
    if (S_ISREG(info.st_mode)) return true;
    if (S_ISLNK(info.st_mode)) {
      throw HostError(path_ +
                      " is a symbolic link; the message is written only as a plain file of "
                      "that name, never through a link (remove the link, or name the file it "
                      "leads to)");
    }
    throw HostError(path_ + " is " + (S_ISDIR(info.st_mode) ? "a directory" : "no plain file") +
                    "; the message is written only as a plain file of that name");
  }

  // The new file, made here and nowhere else: an entry of its name (a file an earlier
  // process of this number left, or a link someone planted) is removed, never opened.
  FileDescriptor CreateScratch(const std::string& scratch) const {
    for (int attempt = 0;; ++attempt) {
      FileDescriptor fd(openat(dir_.get(), scratch.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
      if (fd.valid()) return fd;
      if (errno != EEXIST || attempt > 0 || unlinkat(dir_.get(), scratch.c_str(), 0) != 0) {
        ThrowErrno("cannot create the new file for", path_);
      }
    }
  }

  std::string path_;
  std::string dirPath_;
  FileDescriptor dir_;
  std::string name_;
};

}  // namespace

std::optional<MessageFormat> ParseMessageFormat(const std::string& name) {
  if (name == "text") return MessageFormat::kText;
  if (name == "json") return MessageFormat::kJson;
  if (name == "html") return MessageFormat::kHtml;
  return std::nullopt;
}

std::string RenderMessage(const PublicMessage& message, MessageFormat format) {
  switch (format) {
    case MessageFormat::kJson:
      return MessageJson(message);
    case MessageFormat::kHtml:
      return MessageHtml(message);
    case MessageFormat::kText:
      break;
  }
  return MessageText(message);
}

PublicMessage ReadPublicMessage(const std::string& tacboardDir) {
  const InDirectory in(tacboardDir);
  board::SnapshotRequest request;
  request.access = board::Access::kWriteIfAble;
  request.defaultMessage = true;
  request.origin = true;
  const board::Snapshot snapshot = board::TakeSnapshot(request);
  if (snapshot.unfinishedChange) {
    throw HostError("a change of the message in " + tacboardDir +
                    " was left unfinished; a program that may write there finishes it");
  }
  if (snapshot.textFailure) std::rethrow_exception(snapshot.textFailure);
  // The viewer shows the built-in text for an empty default message as for none.
  std::optional<std::vector<std::string>> dft = snapshot.defaultMessage;
  if (dft && dft->empty()) dft.reset();
  PublicMessage message = ViewMessage(snapshot.config, snapshot.status, snapshot.text, dft);
  message.origin = snapshot.origin;
  return message;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  ExportTarget(path).Replace(bytes);
}

void WriteMessageExports(const std::string& tacboardDir, const MessageExports& exports) {
  std::string failures;
  for (const auto& [path, format] : {std::pair{exports.Html, MessageFormat::kHtml},
                                     std::pair{exports.Json, MessageFormat::kJson}}) {
    if (path.empty()) continue;
    // One that cannot be written leaves the other to be written all the same.
    try {
      // Writers take turns on the file's directory; each reads the message afresh.
      const ExportTarget target(path);
      target.TakeTurn();
      const std::string bytes = RenderMessage(ReadPublicMessage(tacboardDir), format);
      if (!target.Holds(bytes)) target.Replace(bytes);
    } catch (const std::exception& error) {
      failures += (failures.empty() ? "" : "; ") + std::string(error.what());
    }
  }
  if (!failures.empty()) throw HostError(failures);
}

}  // namespace tac::host
