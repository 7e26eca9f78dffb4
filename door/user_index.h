#pragma once
// The host's user-name index GVUSERS.PTR: 31-byte records (a length byte and 30 name
// bytes), the record number being the user number. The door only ever reads it.
#include <cstdint>
#include <string_view>

namespace tac {

// The number of the first record whose name equals `name` (its trailing blanks dropped,
// letters a to z folded to upper case on both sides), looked up in
// TrimTrailingBlanks(workPath) + "GVUSERS.PTR".
// Results: 1 or more the user number; 0 no match (also when the file is too short to
// hold one record); -1 the index cannot be opened or read (the work path names no
// directory, the index is a directory, no permission); -2 the index is absent or empty.
// The index is opened read-only: it is never created, changed or deleted.
int16_t FindUser(std::string_view workPath, std::string_view name);

}  // namespace tac
