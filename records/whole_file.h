#pragma once
// A whole file's bytes, for the small files read in one piece.
#include <optional>
#include <string>

namespace tac {

// The bytes of the file at `path` (a POSIX path); throws a Failure when it cannot be read
// or is not a plain file (a FIFO, a device, a directory).
std::string ReadWholeFile(const std::string& path);

// The same, or nothing when the file does not exist.
std::optional<std::string> ReadWholeFileIfExists(const std::string& path);

}  // namespace tac
