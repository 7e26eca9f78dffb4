#include "records/lock_record.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string_view>

namespace tac {
namespace {

// Two numbers, a blank and a line feed: always the same length, so a new record covers
// the old one whole and the file never needs cutting.
constexpr size_t kRecordSize = 32;

bool ParseNumber(std::string_view& text, uint64_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

std::optional<LockRecord> ReadLockRecord(int fd) {
  char bytes[kRecordSize];
  const ssize_t got = pread(fd, bytes, sizeof bytes, 0);
  if (got != static_cast<ssize_t>(kRecordSize)) return std::nullopt;
  std::string_view text(bytes, static_cast<size_t>(got));
  uint64_t handOvers = 0;
  uint64_t writer = 0;
  if (!ParseNumber(text, handOvers) || !ParseNumber(text, writer) || text != "\n" ||
      writer > static_cast<uint64_t>(INT32_MAX)) {
    return std::nullopt;
  }
  return LockRecord{handOvers, static_cast<pid_t>(writer)};
}

bool WriteLockRecord(int fd, const LockRecord& record) {
  char bytes[kRecordSize + 1];
  std::snprintf(bytes, sizeof bytes, "%20llu %10d\n",
                static_cast<unsigned long long>(record.handOvers), static_cast<int>(record.writer));
  return pwrite(fd, bytes, kRecordSize, 0) == static_cast<ssize_t>(kRecordSize);
}

}  // namespace tac
