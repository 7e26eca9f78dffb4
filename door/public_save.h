#pragma once
// Putting a public message on disk: gvtacbrd.txt and the status record in gvtacbrd.dat,
// so that the status never announces a text that is not fully there.
#include <string>
#include <vector>

#include "records/status_record.h"

namespace tac {

// Makes gvtacbrd.txt hold `lines`, each ended by CR LF, and `status` the first 39 bytes
// of gvtacbrd.dat (bytes beyond the 39th stay), under the shared files' lock and as one
// change: a failure (a full disk, a directory or a file that cannot be written, a lock
// that cannot be had) or a kill leaves the old message and its status exactly as they
// were, or the new pair whole. Throws a Failure.
void WritePublicMessage(const StatusRecord& status, const std::vector<std::string>& lines);

// The sysop's reactivation as one locked read-modify-write of gvtacbrd.dat: the record
// read from the file, TimesShown 1 and Expired 0, every other byte kept. Returns it.
StatusRecord ReactivateStoredMessage();

}  // namespace tac
