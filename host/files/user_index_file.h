#pragma once
// GVUSERS.PTR as the host keeps it: 31-byte records with no header, a length byte and 30
// name bytes padded with blanks. Record n (from 1) is user n.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tac::host {

inline constexpr const char* kUserIndexName = "GVUSERS.PTR";
inline constexpr size_t kUserRecordSize = 31;
inline constexpr size_t kUserNameWidth = 30;

struct UserEntry {
  int Number = 0;
  std::string Name;
};

struct UserIndexContents {
  std::vector<UserEntry> Users;
  size_t TrailingBytes = 0;  // bytes of a partial last record, which is not listed
};

// The path of the index in a directory: an existing file in any letter case, else
// GVUSERS.PTR.
std::string UserIndexPath(const std::string& directory);

// Empty when the name can go into the index, else why not. The name is taken as given:
// callers trim it first.
std::string CheckUserName(std::string_view name);

std::array<uint8_t, kUserRecordSize> EncodeUserRecord(std::string_view name);

// Calls `each` with every full record of the index in order, read a piece at a time
// (memory stays the same whatever its size), and returns the bytes of a partial last
// record; a missing file holds none.
size_t ForEachUser(const std::string& path, const std::function<void(const UserEntry&)>& each);

// The full records of the index; a missing file holds none.
UserIndexContents ReadUserIndex(const std::string& path);

// The name of user 1, from the first record alone; nothing when the index holds no full
// record (or is missing).
std::optional<std::string> FirstUserName(const std::string& path);

// Appends one record per name (blanks around a name are dropped) and returns the new
// user numbers; the index is read a piece at a time. Nothing is written when any name is unfit,
// already in the index (letter case aside, as the door compares) or given twice, or when the file
// ends in a partial record that would shift every new record. Both read and append under the
// index's lock (GVUSERS.LCK beside it), so two nodes that add at once give two numbers.
std::vector<int> AddUsers(const std::string& path, const std::vector<std::string>& names);

// The lock file beside the index at `path`.
std::string UserIndexLockPath(const std::string& path);

// A caller a BBS sent joins the index unless it holds the name already (letter case
// aside). Returns the new user number, or 0 when nothing was added: the name was there,
// or it is one the index cannot hold (too long, a control character).
int AddCallerIfNew(const std::string& path, const std::string& name);

// Where a name stands in the index, read a piece at a time (memory stays the same
// whatever its size) up to the first user of that name (letter case and blanks around it
// aside): that user's number, 0 when none; and the index's full records and partial last
// bytes, by its length when the user was found before its end.
struct UserSearch {
  int Number = 0;
  int Records = 0;
  size_t TrailingBytes = 0;
};
UserSearch SearchUserIndex(const std::string& path, std::string_view name);

// The caller's user number in one pass over the index: the number the index holds the
// name under or, with `add` and a name the index can hold, the number it joins under.
// 0 when the caller has none.
int CallerNumber(const std::string& path, const std::string& name, bool add);

}  // namespace tac::host
