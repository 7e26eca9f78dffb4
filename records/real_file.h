#pragma once
// Where a file really lives, by the one rule for symbolic links all the programs keep.
//
// A node directory holds symbolic links to the shared files, which gvhost made there; a
// program run in it follows them to the real files in the Tacboard directory, and
// whatever replaces a shared file works beside its target, so the links stay links. But a
// link is a path anyone who may write its directory can plant, and the Tacboard directory
// and the display directory are written by every member of the BBS's group. So:
//
//   A symbolic link is followed only where it lies in a directory that nobody but this
//   program's user (or root) may write: owned by that user or root, and writable by
//   neither its group nor others (a node directory gvhost made is one). Anywhere else a
//   link is refused: it is neither followed nor replaced, and the operation that meets
//   it fails (the sysop's log says why).
//
// RealFile applies the rule to a path; the file it leads to is then opened without
// following a link (so a link there, refused or put in place after the look, fails the
// open) and without waiting, and refused unless it is a plain file (OpenPlainFile in
// records/plain_file.h). A change that replaces a file checks it so first.
#include <string>
#include <string_view>

#include "records/failure.h"

namespace tac {

// The path of the file `path` names once the links the rule above allows are followed,
// also to a target that does not exist yet; a path that is no link is returned as it is,
// and so is a link the rule refuses (which no open of the result then follows).
std::string RealFile(std::string path);

// Tells the sysop's log (syslog) that `path` was refused by the rule above, and why, and
// throws the Failure for it with `code` (path/file access error, 75, unless told): the
// detail never reaches a caller, who sees at most the error's number.
[[noreturn]] void RefuseFile(const std::string& path, const std::string& why,
                             int16_t code = kPathFileAccessError);

// Whether a link in the directory `directory` may be followed by the rule above.
bool TrustedForLinks(const std::string& directory);

// `name` in the directory of `path` ("dir/file" gives "dir/name", "file" gives "name").
std::string Beside(const std::string& path, std::string_view name);

// The last part of `path`.
std::string BaseName(const std::string& path);

}  // namespace tac
