#include "host/echomail/packet_drop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "host/files/dir_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/scratch_file.h"

namespace tac::host {
namespace {

// Names tried before giving up: a tosser empties its inbound as it tosses.
constexpr uint32_t kNamesTried = 4096;
constexpr const char* kScratchStem = "gvtacbrd";

std::string PacketName(uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.pkt", number);
  return name;
}

// Gives the file `from` the name `to` in the directory `dir` only when no file has that
// name: an existing packet is never replaced. A file system that cannot rename so takes a
// second link instead, and `from` is then deleted.
bool NameWhereNoFileIs(int dir, const std::string& from, const std::string& to) {
  if (renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) return false;
  unlinkat(dir, from.c_str(), 0);
  return true;
}

// The scratch file, made afresh in `dir` and never through a link: one of this pid's
// left by a writer that died is replaced.
FileDescriptor CreateScratch(int dir, const std::string& scratch, const std::string& shown) {
  for (int attempt = 0;; ++attempt) {
    FileDescriptor fd(
        openat(dir, scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.valid()) return fd;
    if (errno != EEXIST || attempt > 0 || unlinkat(dir, scratch.c_str(), 0) != 0) {
      ThrowErrno("cannot create", shown);
    }
  }
}

}  // namespace

std::string DropPacket(const std::string& inbound, std::string_view bytes, uint32_t& nextName) {
  // The inbound is the tosser's group's to write: opened once, never through a link, and
  // every name in it reached through that.
  const FileDescriptor dir(open(inbound.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) ThrowErrno("cannot open the inbound", inbound);
  DeleteDeadWritersScratchAt(dir.get(), kScratchStem);
  const std::string scratch = ScratchOf(kScratchStem, std::to_string(getpid()));
  const std::string shown = InDir(inbound, scratch);
  FileDescriptor fd = CreateScratch(dir.get(), scratch, shown);
  try {
    WriteAll(fd.get(), bytes, shown);
    if (fsync(fd.get()) != 0) ThrowErrno("cannot flush", shown);
    if (fd.close() != 0) ThrowErrno("cannot close", shown);
    // Names climb from where the pass started them, so the tosser takes them in order.
    for (uint32_t tried = 0; tried < kNamesTried; ++tried) {
      const std::string name = PacketName(nextName++);
      if (NameWhereNoFileIs(dir.get(), scratch, name)) {
        if (fsync(dir.get()) != 0) ThrowErrno("cannot flush", inbound);
        return InDir(inbound, name);
      }
      if (errno != EEXIST) ThrowErrno("cannot name the packet", InDir(inbound, name));
    }
    throw Failure(kTooManyFiles, "no free packet name in " + inbound);
  } catch (...) {
    const int error = errno;
    unlinkat(dir.get(), scratch.c_str(), 0);
    errno = error;
    throw;
  }
}

}  // namespace tac::host
