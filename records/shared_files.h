#pragma once
// The files all nodes share (gvtacbrd.cfg, .dat and .txt), changed only under one lock
// (see shared_files_lock.h) and replaced together (see file_replacement.h).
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

// The shared files as the current directory names them, with links followed; the lock
// file and the marker live beside the real gvtacbrd.dat.
struct SharedFiles {
  std::string config;
  std::string status;
  std::string message;
  std::string lock;
  std::string marker;
  std::string history;
  std::string historySize;
};
SharedFiles LocateSharedFiles();

// The paths of the files a change replaces, in one fixed order.
std::vector<std::string> ChangedPaths(const SharedFiles& files);

// Every file that may have scratch files beside it: the ones a change replaces and the
// marker.
std::vector<std::string> ScratchOwners(const SharedFiles& files);

// Whether `name` is one of the names of the files a change replaces that lie beside the
// marker.
bool IsSharedName(std::string_view name);

// The name a marker gives a file beside it: the shared files all share one stem with the
// marker, so the extension names one, and the marker stays short enough to lie in its
// link's inode.
std::string ExtensionOf(std::string_view name);

// The shared file beside the marker a marker's extension names, if any.
std::optional<std::string> SharedNameWithExtension(std::string_view extension);

}  // namespace tac
