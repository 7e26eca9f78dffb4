#include "door/public_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"

namespace tac {
namespace {

// The whole file, or nothing when it does not exist.
std::string ReadWholeFile(const std::string& path) {
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return {};
    ThrowErrno("cannot open", path);
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno("cannot read", path);
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  if (fd.close() != 0) ThrowErrno("cannot close", path);
  return bytes;
}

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

// Removes the temporary files on every way out; a name already renamed is simply gone.
class ScratchFiles {
 public:
  ~ScratchFiles() {
    unlink(kMessageTempName);
    unlink(kStatusTempName);
    unlink(kMessageBackupName);
  }
};

}  // namespace

void WritePublicMessage(const StatusRecord& status, const std::vector<std::string>& lines) {
  const std::string textPath = ResolveDosName(kMessageFileName);
  const std::string statusPath = ResolveDosName(kStatusFileName);
  ScratchFiles scratch;

  WriteFlushedFile(kMessageTempName, JoinDosLines(lines), textPath);

  std::string statusBytes = ReadWholeFile(statusPath);
  if (statusBytes.size() < StatusRecord::kSize) statusBytes.resize(StatusRecord::kSize, '\0');
  auto record = EncodeStatus(status);
  std::copy(record.begin(), record.end(), statusBytes.begin());
  WriteFlushedFile(kStatusTempName, statusBytes, statusPath);

  // A second name for the old text, so it can be put back should the status record not
  // go into place after the new text has.
  struct stat st;
  const bool hadText = stat(textPath.c_str(), &st) == 0;
  const bool backedUp = hadText && link(textPath.c_str(), kMessageBackupName) == 0;

  if (rename(kMessageTempName, textPath.c_str()) != 0) ThrowErrno("cannot replace", textPath);
  if (rename(kStatusTempName, statusPath.c_str()) != 0) {
    int error = errno;
    if (backedUp) {
      rename(kMessageBackupName, textPath.c_str());
    } else if (!hadText) {
      unlink(textPath.c_str());
    }
    errno = error;
    ThrowErrno("cannot replace", statusPath);
  }

  // The renames themselves reach the disk with the directory.
  FileDescriptor dir(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());
}

}  // namespace tac
