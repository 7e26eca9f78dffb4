#pragma once
// Only plain files are the system's files: a FIFO would wait for a writer (or never end),
// a device would never end, and a directory holds no text. Every file of a directory
// others may write (the Tacboard directory, the display directory) is opened here.
#include <sys/types.h>

#include <string>

#include "records/file_descriptor.h"

namespace tac {

// How a link standing in a file's place is met.
enum class LinkRule {
  kRealFile,     // followed where records/real_file.h allows: a node's links to the shared files
  kNeverFollow,  // never followed, not even from a trusted directory: a file only the program
                 // itself makes there, such as gvhost's node lock
};

// Throws the Failure for an open descriptor that is not a plain file: path/file access
// error (75) for a directory, bad file name (64) for a FIFO, socket or device.
void RequirePlainFile(int fd, const std::string& path);

// Opens `path` with `flags` (O_RDONLY, O_RDWR | O_CREAT, ...) and, when created, `mode`,
// by the link rule of records/real_file.h (or by `links`): a link is followed only where
// RealFile allows,
// the file reached never through a further link, never waiting (a FIFO in its place
// opens at once, or not at all) and never as the controlling terminal; then refused
// unless it is a plain file. A refusal tells the sysop's log why and throws the same
// Failure everywhere: path/file access error (75) for a link or a directory, bad file name
// (64) for a FIFO, socket or device. Returns no descriptor when the file does not exist (and
// `flags` hold no O_CREAT); throws a Failure otherwise.
FileDescriptor OpenPlainFile(const std::string& path, int flags, mode_t mode = 0644,
                             LinkRule links = LinkRule::kRealFile);

// The same, but an open that fails for any other reason than a refused file returns no
// descriptor, errno telling why: for a caller that then tries another way.
FileDescriptor TryOpenPlainFile(const std::string& path, int flags, mode_t mode = 0644,
                                LinkRule links = LinkRule::kRealFile);

}  // namespace tac
