#pragma once
// Only plain files are read as the system's files: a FIFO would wait for a writer (or
// never end), a device would never end, and a directory holds no text.
#include <string>

namespace tac {

// Throws the Failure for an open descriptor that is not a plain file: path/file access
// error (75) for a directory, bad file name (64) for a FIFO, socket or device.
void RequirePlainFile(int fd, const std::string& path);

}  // namespace tac
