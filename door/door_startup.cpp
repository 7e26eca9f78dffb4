#include "door/door_startup.h"

#include <optional>

#include "records/byte_fields.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/record_file.h"
#include "records/shared_files.h"

namespace tac {

bool LoadConfiguration(ConfigRecord& config, StatusRecord& status) {
  if (!FileExists(kConfigFileName) || !FileExists(kStatusFileName)) return false;
  std::optional<SharedFilesLock> lock;
  try {
    lock.emplace();
  } catch (const LockTimeout&) {
    throw;
  } catch (const Failure&) {
    // No lock file can be made (a read-only directory): nobody can change the files
    // there either, and each is replaced whole, so they read as they are.
  }
  try {
    config =
        DecodeConfig(ReadRecordBytes(kConfigFileName, ConfigRecord::kSize, WhenMissing::kFail));
    status =
        DecodeStatus(ReadRecordBytes(kStatusFileName, StatusRecord::kSize, WhenMissing::kFail));
  } catch (const Failure&) {
    return false;
  }
  return true;
}

void LoadCurrentMessage(std::vector<std::string>& lines) {
  std::vector<std::string> fileLines = ReadDosTextFile(kMessageFileName);
  for (size_t i = 1; i < lines.size() && i - 1 < fileLines.size(); ++i) {
    lines[i] = fileLines[i - 1];
  }
}

std::string DoorCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return UpperCase(line);
}

std::vector<std::string> EmptyMessageLines(int16_t maxLines) {
  return std::vector<std::string>(maxLines < 0 ? 0 : static_cast<size_t>(maxLines) + 1);
}

}  // namespace tac
