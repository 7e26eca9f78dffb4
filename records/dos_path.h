#pragma once
// DOS file names on a POSIX file system: "\" and "/" both separate, a leading drive
// letter is dropped (the rest is taken from the root), and each part of a name that does
// not exist as written is matched without regard to letter case. This is what lets an
// upper-cased command line, GVUSERS.PTR and "C:\GV\WORK\" work on Linux.
//
// A name is looked up as written first, then all in upper case and all in lower case.
// Only a name found in neither costs more: one of up to four letters (COM1, 17.BBS) is
// looked up in each of its other spellings, a longer one in those of its spellings that
// cost less than a listing of its directory, else the directory is listed once. Of
// several spellings that are there, the one written, then the upper-case one, then the
// lower-case one, then the first in byte order is taken.
#include <string>
#include <string_view>
#include <vector>

namespace tac {

// The POSIX path for a DOS name. Parts that match nothing stay as written, so a file
// about to be created gets the name it was given.
std::string ResolveDosName(std::string_view dosName);

// The names `names` go by in `directory` (a POSIX path; empty means the current
// directory), each found as ResolveDosName finds a part, the ones not there in any
// letter case as written: the directory is listed once at most for all of them.
std::vector<std::string> NamesInDirectory(const std::string& directory,
                                          const std::vector<std::string>& names);

// The regular files of a directory (a DOS name; empty means the current directory)
// whose extension equals `extension` in any letter case, like a "*.bbs" listing.
// Names only, as the directory holds them, in sorted order.
std::vector<std::string> ListByExtension(std::string_view directory, std::string_view extension);

}  // namespace tac
