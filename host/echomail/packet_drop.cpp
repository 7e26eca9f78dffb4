#include "host/echomail/packet_drop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "host/files/dir_path.h"
#include "records/failure.h"
#include "records/new_file.h"
#include "records/scratch_file.h"

namespace tac::host {
namespace {

// Names tried before giving up: a tosser empties its inbound as it tosses.
constexpr uint32_t kNamesTried = 4096;

std::string PacketName(uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.pkt", number);
  return name;
}

// Gives the file `from` the name `to` only when no file has that name: an existing packet
// is never replaced. A file system that cannot rename so takes a second link instead
// (`from` is deleted by its owner either way).
bool NameWhereNoFileIs(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return link(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string DropPacket(const std::string& inbound, std::string_view bytes, uint32_t& nextName) {
  const std::string stem = InDir(inbound, "gvtacbrd");
  DeleteDeadWritersScratch(stem);
  const std::string scratch = ScratchName(stem);
  OwnScratch own;
  own.Add(scratch);
  WriteFlushedFile(scratch, bytes, "");
  for (uint32_t tried = 0; tried < kNamesTried; ++tried) {
    const std::string path = InDir(inbound, PacketName(nextName++));
    if (NameWhereNoFileIs(scratch, path)) {
      SyncDirectory(path);
      return path;
    }
    if (errno != EEXIST) ThrowErrno("cannot name the packet", path);
  }
  throw Failure(kTooManyFiles, "no free packet name in " + inbound);
}

}  // namespace tac::host
