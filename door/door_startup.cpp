#include "door/door_startup.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "board/snapshot.h"
#include "records/byte_fields.h"
#include "records/failure.h"
#include "records/file_lock.h"
#include "records/record_file.h"

namespace tac {

bool LoadConfiguration(ConfigRecord& config, StatusRecord& status) {
  if (!FileExists(kConfigFileName) || !FileExists(kStatusFileName)) return false;
  try {
    // Where no lock file can be made (a read-only directory) nobody can change the files
    // either, and each is replaced whole, so they read as they are.
    board::Snapshot snapshot = board::TakeSnapshot(
        {.access = board::Access::kWriteIfAble, .text = board::TextWanted::kNone});
    config = snapshot.config;
    status = snapshot.status;
  } catch (const LockTimeout&) {
    throw;
  } catch (const Failure&) {
    return false;
  }
  return true;
}

std::vector<std::string> CurrentMessageLines(std::vector<std::string> fileLines, int16_t lineCount,
                                             int16_t maxLines) {
  const auto bound = [](int16_t count) { return static_cast<size_t>(std::max<int16_t>(count, 0)); };
  const size_t count = std::min({bound(lineCount), bound(maxLines), fileLines.size()});
  std::vector<std::string> lines(1);
  lines.insert(lines.end(), std::make_move_iterator(fileLines.begin()),
               std::make_move_iterator(fileLines.begin() + static_cast<std::ptrdiff_t>(count)));
  return lines;
}

std::string DoorCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return UpperCase(line);
}

}  // namespace tac
