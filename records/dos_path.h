#pragma once
// DOS file names on a POSIX file system: "\" and "/" both separate, a leading drive
// letter is dropped (the rest is taken from the root), and each part of a name that does
// not exist as written is matched without regard to letter case. This is what lets an
// upper-cased command line, GVUSERS.PTR and "C:\GV\WORK\" work on Linux.
#include <string>
#include <string_view>
#include <vector>

namespace tac {

// The POSIX path for a DOS name. Parts that match nothing stay as written, so a file
// about to be created gets the name it was given.
std::string ResolveDosName(std::string_view dosName);

// The regular files of a directory (a DOS name; empty means the current directory)
// whose extension equals `extension` in any letter case, like a "*.bbs" listing.
// Names only, as the directory holds them, in sorted order.
std::vector<std::string> ListByExtension(std::string_view directory, std::string_view extension);

}  // namespace tac
