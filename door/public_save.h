#pragma once
// Putting a public message on disk: gvtacbrd.txt and the status record in gvtacbrd.dat,
// so that the status never announces a text that is not fully there.
#include <string>
#include <vector>

#include "records/status_record.h"

namespace tac {

// Temporary files beside the ones they replace (beside the target of a symbolic link).
inline constexpr const char* kMessageTempName = "gvtacbrd.tx~";
inline constexpr const char* kStatusTempName = "gvtacbrd.da~";
inline constexpr const char* kMessageBackupName = "gvtacbrd.tx-";

// Makes gvtacbrd.txt hold `lines`, each ended by CR LF, and `status` the first 39 bytes
// of gvtacbrd.dat (bytes beyond the 39th stay). Both new files are written completely
// and flushed beside the old ones before either is replaced, so a failure (a full disk,
// a directory or a file that cannot be written) leaves the old message and its status
// exactly as they were and throws a Failure.
void WritePublicMessage(const StatusRecord& status, const std::vector<std::string>& lines);

}  // namespace tac
