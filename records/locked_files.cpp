#include "records/locked_files.h"

#include <algorithm>
#include <iterator>

#include "records/config_record.h"
#include "records/dos_path.h"
#include "records/real_file.h"
#include "records/status_record.h"

namespace tac {
namespace {

// The files a change replaces, each with the name a marker gives it when it lies beside
// the marker: the one list the lock's clean-up, the markers and their finish go by.
struct ReplacedFile {
  std::string LockedFiles::*path;
  const char* name;
};
constexpr ReplacedFile kReplacedFiles[] = {
    {&LockedFiles::config, kConfigFileName},
    {&LockedFiles::status, kStatusFileName},
    {&LockedFiles::message, kMessageFileName},
    {&LockedFiles::history, kHistoryFileName},
};

}  // namespace

// The paths of the files a change replaces, in the list's order.
std::vector<std::string> ReplacedPaths(const LockedFiles& files) {
  std::vector<std::string> paths;
  for (const ReplacedFile& file : kReplacedFiles) paths.push_back(files.*file.path);
  return paths;
}

// Every file that may have scratch files beside it: the ones a change replaces and the
// marker.
std::vector<std::string> ScratchOwners(const LockedFiles& files) {
  std::vector<std::string> owners = ReplacedPaths(files);
  owners.push_back(files.marker);
  return owners;
}

// Whether `name` is one of the names of the files that lie beside the marker.
bool IsReplacedName(std::string_view name) {
  return std::any_of(std::begin(kReplacedFiles), std::end(kReplacedFiles),
                     [name](const ReplacedFile& file) { return name == file.name; });
}

// The name a marker gives a file beside it: the files a change replaces share one stem with the
// marker, so the extension names one, and the marker stays short enough to lie in its
// link's inode.
std::string ExtensionOf(std::string_view name) {
  return std::string(name.substr(name.rfind('.') + 1));
}

// The file a change replaces that a marker's extension names, if any.
std::optional<std::string> ReplacedNameWithExtension(std::string_view extension) {
  for (const ReplacedFile& file : kReplacedFiles) {
    if (ExtensionOf(file.name) == extension) return std::string(file.name);
  }
  return std::nullopt;
}

LockedFiles LocateLockedFiles() {
  LockedFiles files;
  files.config = RealFile(ResolveDosName(kConfigFileName));
  files.status = RealFile(ResolveDosName(kStatusFileName));
  files.message = RealFile(ResolveDosName(kMessageFileName));
  files.lock = Beside(files.status, kLockFileName);
  files.marker = Beside(files.status, kSaveMarkerName);
  files.history = Beside(files.status, kHistoryFileName);
  files.historySize = Beside(files.status, kHistorySizeFileName);
  return files;
}

}  // namespace tac
