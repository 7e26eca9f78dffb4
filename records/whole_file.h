#pragma once
// A whole file's bytes, for the small files read in one piece.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "records/file_descriptor.h"

namespace tac {

// The bytes of the file at `path` (a POSIX path); throws a Failure when it cannot be read
// or is not a plain file (a FIFO, a device, a directory).
std::string ReadWholeFile(const std::string& path);

// The same, or nothing when the file does not exist.
std::optional<std::string> ReadWholeFileIfExists(const std::string& path);

// The file at `path` open for reading (by OpenPlainFile's rules), or nothing when it does
// not exist; throws a Failure when it cannot be opened or is not a plain file.
std::optional<FileDescriptor> OpenPlainFileIfExists(const std::string& path);

// Up to `length` bytes of the open file `fd` from `offset` (fewer at its end); throws a
// Failure naming `path` when it cannot be read.
std::string ReadBytesAt(int fd, int64_t offset, size_t length, const std::string& path);

}  // namespace tac
