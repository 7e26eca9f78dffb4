#include "records/shared_files_lock.h"

#include <string>

#include "records/new_file.h"
#include "records/save_marker.h"
#include "records/scratch_file.h"

namespace tac {
namespace {

// Deletes the scratch files the writer `pid` may have left: their names are known, so the
// directory is not searched.
void DeleteScratchOf(const LockedFiles& files, pid_t pid) {
  for (const std::string& owner : ScratchOwners(files)) {
    RemoveFile(ScratchOf(owner, std::to_string(pid)));
  }
}

// Deletes `<owner>.new-<digits>` beside each owner: under the lock nobody is writing one.
// This searches the directories, so it is only done where the lock file cannot tell whose
// scratch files may be left.
void DeleteLeftScratch(const LockedFiles& files) {
  for (const std::string& owner : ScratchOwners(files)) {
    for (const std::string& scratch : ScratchFilesOf(owner)) RemoveFile(scratch);
  }
}

}  // namespace

SharedFilesLock::SharedFilesLock(std::chrono::milliseconds bound)
    : files_(LocateLockedFiles()), lock_(files_.lock, bound) {
  FinishMarkedChange(files_);
  if (!lock_.keepsRecord() || !lock_.foundRecord()) {
    // A lock file new, left by an earlier version, or another user's: it cannot say who
    // wrote last, so every scratch name is looked for.
    DeleteLeftScratch(files_);
  } else if (lock_.record().writer != 0) {
    DeleteScratchOf(files_, lock_.record().writer);
  }
  if (lock_.record().writer != 0) lock_.Record({lock_.record().handOvers, 0});
}

void SharedFilesLock::NoteWriter(pid_t writer) const {
  lock_.Record({lock_.record().handOvers, writer});
}

}  // namespace tac
