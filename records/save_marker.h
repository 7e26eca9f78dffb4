#pragma once
// The save marker (gvtacbrd.sav beside the lock file): when more than one file changes,
// or the history's entry is appended, a change puts it in place after its new files are
// written, naming its pid, the files it replaces with the checksums of their new bytes
// and where the history's entry lies; whoever takes the lock next finishes a marked change
// when everything it names got there whole, and undoes it otherwise.
#include <optional>
#include <string>
#include <vector>

#include "records/file_replacement.h"
#include "records/history_append.h"
#include "records/locked_files.h"
#include "records/new_file.h"

namespace tac {

// The lines of a marker: the pid; then each file the change replaces, with the checksum
// of its new bytes: a shared file beside the marker by its extension, any other by its
// absolute path; then, for an entry appended to the history, where the entry starts and
// ends. Each line ends in a line feed.
std::string MarkerText(const LockedFiles& files, const std::vector<Replacement>& changes,
                       const std::optional<HistoryAppend>& history);

// Puts the marker with `text` in place, complete or not at all. It is a symbolic link
// holding the text (never followed, only read): made whole in one step, short enough to
// lie in its inode, and needing no flush of its own: the file system records it with the
// directory, in order with the renames that follow the change's flushes. Only a text
// longer than a link may hold is a plain file, flushed and renamed in, and its directory
// flushed.
void PutMarker(const LockedFiles& files, const std::string& text, OwnScratch& scratch);

// Finishes a change whose marker is in place: the renames not yet done, then the marker.
// The files it names are renamed even when this node's links lead elsewhere; the shared
// files as this node sees them are looked at too, for a marker that names none.
void FinishMarkedChange(const LockedFiles& files);

}  // namespace tac
