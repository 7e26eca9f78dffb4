#pragma once
// The files the shared files' lock covers: the configuration, the message's status and
// text (gvtacbrd.cfg, .dat and .txt, which all nodes share), the history and its size
// beside them, and the lock file and the save marker themselves; and among them the files
// a change replaces together (see file_replacement.h), under the lock (see
// shared_files_lock.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tac {

inline constexpr const char* kLockFileName = "gvtacbrd.lck";
inline constexpr const char* kSaveMarkerName = "gvtacbrd.sav";
// The message's history and the number of entries it keeps, beside gvtacbrd.dat.
inline constexpr const char* kHistoryFileName = "gvtacbrd.his";
inline constexpr const char* kHistorySizeFileName = "gvtacbrd.hsz";

// The files the lock covers, as the current directory names them, with links followed;
// the lock file and the marker live beside the real gvtacbrd.dat.
struct LockedFiles {
  std::string config;
  std::string status;
  std::string message;
  std::string lock;
  std::string marker;
  std::string history;
  std::string historySize;
};
LockedFiles LocateLockedFiles();

// The paths of the files a change replaces, in one fixed order.
std::vector<std::string> ReplacedPaths(const LockedFiles& files);

// Every file that may have scratch files beside it: the ones a change replaces and the
// marker.
std::vector<std::string> ScratchOwners(const LockedFiles& files);

// Whether `name` is the name of one of the files a change replaces (which lie beside the
// marker).
bool IsReplacedName(std::string_view name);

// The name a marker gives a file beside it: the files a change replaces share one stem with the
// marker, so the extension names one, and the marker stays short enough to lie in its
// link's inode.
std::string ExtensionOf(std::string_view name);

// The file a change replaces that a marker's extension names, if any.
std::optional<std::string> ReplacedNameWithExtension(std::string_view extension);

}  // namespace tac
