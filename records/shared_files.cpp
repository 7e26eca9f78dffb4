#include "records/shared_files.h"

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
struct ChangedFile {
  std::string SharedFiles::*path;
  const char* name;
};
constexpr ChangedFile kChangedFiles[] = {
    {&SharedFiles::config, kConfigFileName},
    {&SharedFiles::status, kStatusFileName},
    {&SharedFiles::message, kMessageFileName},
    {&SharedFiles::history, kHistoryFileName},
};

}  // namespace

// The paths of the files a change replaces, in the list's order.
std::vector<std::string> ChangedPaths(const SharedFiles& files) {
  std::vector<std::string> paths;
  for (const ChangedFile& file : kChangedFiles) paths.push_back(files.*file.path);
  return paths;
}

// Every file that may have scratch files beside it: the ones a change replaces and the
// marker.
std::vector<std::string> ScratchOwners(const SharedFiles& files) {
  std::vector<std::string> owners = ChangedPaths(files);
  owners.push_back(files.marker);
  return owners;
}

// Whether `name` is one of the names of the files that lie beside the marker.
bool IsSharedName(std::string_view name) {
  return std::any_of(std::begin(kChangedFiles), std::end(kChangedFiles),
                     [name](const ChangedFile& file) { return name == file.name; });
}

// The name a marker gives a file beside it: the shared files all share one stem with the
// marker, so the extension names one, and the marker stays short enough to lie in its
// link's inode.
std::string ExtensionOf(std::string_view name) {
  return std::string(name.substr(name.rfind('.') + 1));
}

// The shared file beside the marker a marker's extension names, if any.
std::optional<std::string> SharedNameWithExtension(std::string_view extension) {
  for (const ChangedFile& file : kChangedFiles) {
    if (ExtensionOf(file.name) == extension) return std::string(file.name);
  }
  return std::nullopt;
}

SharedFiles LocateSharedFiles() {
  SharedFiles files;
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
