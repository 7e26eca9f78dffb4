#pragma once
// Byte-addressed access to the record files: every call opens its file, does its work
// and closes it again, so no file stays open between operations. Names are DOS names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tac {

enum class WhenMissing { kFail, kCreate };

bool FileExists(std::string_view dosName);

// Length of the file in bytes; with kCreate a missing file is created empty first.
int64_t FileLength(std::string_view dosName, WhenMissing missing);

// The first `count` bytes of the file; bytes beyond its end read as zero. With kCreate a
// missing file is created empty (and reads as all zeros); with kFail it throws.
std::vector<uint8_t> ReadRecordBytes(std::string_view dosName, size_t count, WhenMissing missing);

// Deletes the file; throws when that fails.
void DeleteFile(std::string_view dosName);

}  // namespace tac
