#include "door/public_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/whole_file.h"

namespace tac {
namespace {

// Creates `path` afresh holding `bytes`, on the disk before this returns. It takes the
// permissions of `replaces` when that exists, since it is about to take its place.
void WriteFlushedFile(const std::string& path, std::string_view bytes,
                      const std::string& replaces) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno("cannot delete", path);
  FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) ThrowErrno("cannot create", path);
  struct stat st;
  if (stat(replaces.c_str(), &st) == 0) fchmod(fd.get(), st.st_mode & 07777);
  WriteAll(fd.get(), bytes, path);
  if (fsync(fd.get()) != 0) ThrowErrno("cannot flush", path);
  if (fd.close() != 0) ThrowErrno("cannot close", path);
}

// `name` in the directory of `path`, so a rename onto `path` stays on one file system.
std::string Beside(const std::string& path, std::string_view name) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(name)
                                    : path.substr(0, slash + 1) + std::string(name);
}

// Where the file at `path` really lives: symbolic links (a node's link to the shared
// message files) are followed, also to a file not written yet, so the link stays a link
// after the replacement. A file that does not exist yet is created as named.
std::string RealFile(std::string path) {
  constexpr int kMostLinks = 40;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) ThrowErrno("cannot follow", path);
    target.resize(static_cast<size_t>(length));
    path = target.starts_with('/') ? target : Beside(path, target);
  }
  errno = ELOOP;
  ThrowErrno("cannot follow", path);
}

// The files are replaced rather than written over, which would slip past a file the
// door may not write (a sysop's write-protected message): one that exists must open for
// writing first, as writing it in place would.
void CheckWritable(const std::string& path) {
  FileDescriptor fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid() && errno != ENOENT) ThrowErrno("cannot write", path);
}

// Removes the temporary files on every way out; a name already renamed is simply gone.
class ScratchFiles {
 public:
  ScratchFiles(std::string text, std::string status, std::string backup)
      : text_(std::move(text)), status_(std::move(status)), backup_(std::move(backup)) {}
  ~ScratchFiles() {
    unlink(text_.c_str());
    unlink(status_.c_str());
    unlink(backup_.c_str());
  }
  const std::string& text() const { return text_; }
  const std::string& status() const { return status_; }
  const std::string& backup() const { return backup_; }

 private:
  std::string text_, status_, backup_;
};

}  // namespace

void WritePublicMessage(const StatusRecord& status, const std::vector<std::string>& lines) {
  const std::string textPath = RealFile(ResolveDosName(kMessageFileName));
  const std::string statusPath = RealFile(ResolveDosName(kStatusFileName));
  CheckWritable(textPath);
  CheckWritable(statusPath);
  ScratchFiles scratch(Beside(textPath, kMessageTempName), Beside(statusPath, kStatusTempName),
                       Beside(textPath, kMessageBackupName));

  WriteFlushedFile(scratch.text(), JoinDosLines(lines), textPath);

  std::string statusBytes = ReadWholeFileIfExists(statusPath).value_or("");
  if (statusBytes.size() < StatusRecord::kSize) statusBytes.resize(StatusRecord::kSize, '\0');
  auto record = EncodeStatus(status);
  std::copy(record.begin(), record.end(), statusBytes.begin());
  WriteFlushedFile(scratch.status(), statusBytes, statusPath);

  // A second name for the old text, so it can be put back should the status record not
  // go into place after the new text has.
  struct stat st;
  const bool hadText = stat(textPath.c_str(), &st) == 0;
  unlink(scratch.backup().c_str());  // one left by an interrupted save would block the link
  const bool backedUp = hadText && link(textPath.c_str(), scratch.backup().c_str()) == 0;

  if (rename(scratch.text().c_str(), textPath.c_str()) != 0) {
    ThrowErrno("cannot replace", textPath);
  }
  if (rename(scratch.status().c_str(), statusPath.c_str()) != 0) {
    int error = errno;
    if (backedUp) {
      rename(scratch.backup().c_str(), textPath.c_str());
    } else if (!hadText) {
      unlink(textPath.c_str());
    }
    errno = error;
    ThrowErrno("cannot replace", statusPath);
  }

  // The renames themselves reach the disk with their directories.
  for (const std::string& file : {textPath, statusPath}) {
    FileDescriptor dir(open(Beside(file, ".").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) fsync(dir.get());
  }
}

}  // namespace tac
