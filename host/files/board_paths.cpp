#include "host/files/board_paths.h"

#include <cctype>
#include <exception>

#include "host/files/dir_path.h"
#include "host/files/user_index_file.h"
#include "host/host_error.h"
#include "host/logs/sysop_log.h"
#include "records/byte_fields.h"
#include "records/dos_path.h"
#include "records/failure.h"
#include "records/record_file.h"

namespace tac::host {

std::optional<std::string> InsideBoard(std::string_view configured) {
  std::string text = TrimTrailingBlanks(configured);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    return std::nullopt;  // a drive letter: from the root
  }
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) return std::nullopt;
  std::string inside;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") inside += (inside.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return inside;
}

ConfigRecord ReadBoardConfig(const std::string& tacboardDir) {
  std::string path = ResolveDosName(InDir(tacboardDir, kConfigFileName));
  if (!FileExists(path)) {
    throw HostError("no " + std::string(kConfigFileName) + " in " + tacboardDir +
                    ": run gvtacset there first");
  }
  return DecodeConfig(ReadRecordBytes(path, ConfigRecord::kSize, WhenMissing::kFail));
}

std::string BoardUserIndexPath(const std::string& tacboardDir, const ConfigRecord& config) {
  std::optional<std::string> inside = InsideBoard(config.WorkPath);
  if (inside) return UserIndexPath(ResolveDosName(InDir(tacboardDir, *inside)));
  return UserIndexPath(ResolveDosName(TrimTrailingBlanks(config.WorkPath)));
}

int CallerOnBoard(const std::string& tacboardDir, const ConfigRecord& config,
                  const std::string& name, bool add) {
  std::string index = BoardUserIndexPath(tacboardDir, config);
  try {
    return CallerNumber(index, name, add);
  } catch (const std::exception& error) {
    LogWarning(CallerNameForLog(name) + " not looked up in " + index + ": " + error.what());
  }
  return 0;
}

}  // namespace tac::host
