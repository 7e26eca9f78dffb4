#pragma once
// A change of the message also appends one line to the history (gvtacbrd.his; the
// board makes its entries and keeps its rules). The save marker then says where the line
// starts and ends: after the marker is in place the line is appended and flushed with the
// new files, then the files renamed, so whoever finishes the change finishes it only when
// the line is whole there, and otherwise cuts it and undoes the change. A failure while
// appending (a full disk) undoes the whole change. When the history is written anew
// (trimmed, or cleaned of a broken line), it is simply one more file the change replaces.
#include <cstdint>
#include <string>

#include "records/file_descriptor.h"

namespace tac {

// A line for the history: one JSON object and its line feed, written right after the
// history's first `oldLength` bytes (its length when the line was made for it).
struct HistoryAppend {
  int64_t oldLength = 0;
  std::string line;
  int64_t end() const { return oldLength + static_cast<int64_t>(line.size()); }
};

// Makes the history hold `append.line` right after its first `append.oldLength` bytes
// (or at its end, when shorter), on the disk before this returns. An entry already all
// there is left as it is; anything after the old length is cut first. On a failure the
// history is cut back to where it was.
void AppendHistoryEntry(const std::string& path, const HistoryAppend& append);

// Writes `append.line` into the history right after its first `append.oldLength` bytes
// (anything after them is cut first), not yet flushed. On a failure the history is cut
// back to where it was.
FileDescriptor WriteHistoryEntry(const std::string& path, const HistoryAppend& append);

// Cuts the history back to `length` bytes, on the disk, when it is longer; a history that
// is missing or refused (a link, no plain file) is left as it is.
void CutHistoryBack(const std::string& path, int64_t length);

}  // namespace tac
