#pragma once
// The host's user-name index GVUSERS.PTR: 31-byte records (a length byte and 30 name
// bytes), the record number being the user number. The door only ever reads it.
#include <cstdint>
#include <string_view>

namespace tac {

enum class UserSearch {
  kFound,       // Number is the user's
  kNoMatch,     // no record holds the name (also a file too short to hold one record)
  kUnreadable,  // the index cannot be opened or read: the work path names no directory,
                // the index is a directory, no permission
  kNoIndex,     // the index is absent or empty
};

struct FoundUser {
  UserSearch Outcome = UserSearch::kNoMatch;
  int16_t Number = 0;  // 1 or more when found
  bool found() const { return Outcome == UserSearch::kFound; }
};

// The first record whose name equals `name` (its trailing blanks dropped, letters a to z
// folded to upper case on both sides), looked up in TrimTrailingBlanks(workPath) +
// "GVUSERS.PTR". The index is opened read-only: it is never created, changed or deleted.
FoundUser LookUpUser(std::string_view workPath, std::string_view name);

// The same search as one number, as the host's tools count it: the user number (1 or
// more), 0 for no match, -1 for an unreadable index, -2 for an absent or empty one.
int16_t FindUser(std::string_view workPath, std::string_view name);

}  // namespace tac
