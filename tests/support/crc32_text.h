#pragma once
// The CRC-32 of some bytes as eight lower-case hex digits, worked out with zlib: what a
// save marker gives as the checksum of a file's new bytes.
#include <zlib.h>

#include <cstdio>
#include <string>

namespace tac::testing {

inline std::string Crc32Text(const std::string& bytes) {
  char text[9];
  std::snprintf(
      text, sizeof text, "%08lx",
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  return text;
}

}  // namespace tac::testing
