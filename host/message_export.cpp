#include "host/message_export.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "board/snapshot.h"
#include "host/host_error.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/real_file.h"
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
  const board::Snapshot snapshot = board::TakeSnapshot(request);
  if (snapshot.unfinishedChange) {
    throw HostError("a change of the message in " + tacboardDir +
                    " was left unfinished; a program that may write there finishes it");
  }
  if (snapshot.textFailure) std::rethrow_exception(snapshot.textFailure);
  // The viewer shows the built-in text for an empty default message as for none.
  std::optional<std::vector<std::string>> dft = snapshot.defaultMessage;
  if (dft && dft->empty()) dft.reset();
  return ViewMessage(snapshot.config, snapshot.status, snapshot.text, dft);
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string target = RealFile(path);
  const std::string scratch =
      Beside(target, "." + BaseName(target) + ".new-" + std::to_string(getpid()));
  {
    FileDescriptor fd(
        open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.valid()) ThrowErrno("cannot create", scratch);
    try {
      fchmod(fd.get(), 0644);
      WriteAll(fd.get(), bytes, scratch);
      if (fsync(fd.get()) != 0) ThrowErrno("cannot flush", scratch);
      if (fd.close() != 0) ThrowErrno("cannot close", scratch);
    } catch (...) {
      unlink(scratch.c_str());
      throw;
    }
  }
  if (rename(scratch.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(scratch.c_str());
    errno = error;
    ThrowErrno("cannot replace", target);
  }
}

void WriteMessageExports(const std::string& tacboardDir, const MessageExports& exports) {
  for (const auto& [path, format] : {std::pair{exports.Html, MessageFormat::kHtml},
                                     std::pair{exports.Json, MessageFormat::kJson}}) {
    if (path.empty()) continue;
    // Writers take turns on the file's directory; each reads the message afresh.
    const std::string dir = Beside(RealFile(path), ".");
    FileDescriptor dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid()) ThrowErrno("cannot open", dir);
    while (flock(dirFd.get(), LOCK_EX) != 0) {
      if (errno != EINTR) ThrowErrno("cannot lock", dir);
    }
    const std::string bytes = RenderMessage(ReadPublicMessage(tacboardDir), format);
    if (ReadWholeFileIfExists(path) == bytes) continue;
    WriteFileAtomically(path, bytes);
  }
}

}  // namespace tac::host
