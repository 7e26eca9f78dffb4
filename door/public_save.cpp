#include "door/public_save.h"

#include <string>
#include <string_view>

#include "records/byte_fields.h"
#include "records/dos_text.h"
#include "records/record_file.h"
#include "records/shared_files.h"

namespace tac {

void WritePublicMessage(const StatusRecord& status, const std::vector<std::string>& lines) {
  const SharedFilesLock lock;
  const SharedFiles& files = lock.files();
  const auto record = EncodeStatus(status);
  ReplaceFiles(lock, {{files.message, JoinDosLines(lines)},
                      {files.status, WithHead(files.status, RecordText(record))}});
}

StatusRecord ReactivateStoredMessage() {
  const SharedFilesLock lock;
  const SharedFiles& files = lock.files();
  StatusRecord status =
      DecodeStatus(ReadRecordBytes(files.status, StatusRecord::kSize, WhenMissing::kCreate));
  status.TimesShown = 1;
  status.Expired = 0;
  ReplaceFiles(lock, {{files.status, WithHead(files.status, RecordText(EncodeStatus(status)))}});
  return status;
}

}  // namespace tac
