#pragma once
// Scratch files: a file replaced whole is first written as `<file>.new-<pid>` beside it
// and then renamed into place. A writer killed in between leaves its scratch file, which
// the next holder of the file's lock deletes.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tac {

// The scratch file the writer `pid` writes for `target`.
std::string ScratchOf(const std::string& target, std::string_view pid);

// The name this process writes the new form of `target` under.
std::string ScratchName(const std::string& target);

// Every scratch file of `target` that lies beside it, whoever wrote it (a search of its
// directory).
std::vector<std::string> ScratchFilesOf(const std::string& target);

// Deletes the scratch files of `target` whose writers are no longer running: for a file
// whose writers hold its lock while they write, called by the next holder. A writer still
// running (even one of another user) keeps its own.
void DeleteDeadWritersScratch(const std::string& target);

// The same for the file `name` of the open directory `dirFd`, a directory others may
// write too: only plain files this user made are deleted, through the directory and
// never through a link; a file of another user's, by whatever name, is theirs.
void DeleteDeadWritersScratchAt(int dirFd, const std::string& name);

}  // namespace tac
