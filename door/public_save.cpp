#include "door/public_save.h"

#include <string>
#include <string_view>

#include "records/dos_text.h"
#include "records/record_file.h"
#include "records/shared_files.h"

namespace tac {
namespace {

std::string_view AsText(const std::array<uint8_t, StatusRecord::kSize>& record) {
  return std::string_view(reinterpret_cast<const char*>(record.data()), record.size());
}

}  // namespace

void WritePublicMessage(const StatusRecord& status, const std::vector<std::string>& lines) {
  const SharedFilesLock lock;
  const SharedFiles& files = lock.files();
  const auto record = EncodeStatus(status);
  ReplaceFiles(lock, {{files.message, JoinDosLines(lines)},
                      {files.status, WithHead(files.status, AsText(record))}});
}

StatusRecord ReactivateStoredMessage() {
  const SharedFilesLock lock;
  const SharedFiles& files = lock.files();
  StatusRecord status =
      DecodeStatus(ReadRecordBytes(files.status, StatusRecord::kSize, WhenMissing::kCreate));
  status.TimesShown = 1;
  status.Expired = 0;
  ReplaceFiles(lock, {{files.status, WithHead(files.status, AsText(EncodeStatus(status)))}});
  return status;
}

}  // namespace tac
