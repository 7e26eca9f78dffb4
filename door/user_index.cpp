#include "door/user_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "records/byte_fields.h"
#include "records/dos_path.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/plain_file.h"

namespace tac {
namespace {

constexpr const char* kIndexName = "GVUSERS.PTR";
constexpr size_t kRecordSize = 31;
constexpr size_t kNameWidth = 30;
constexpr size_t kRecordsPerRead = 1024;
constexpr FoundUser kNotFound{UserSearch::kNoMatch, 0};
constexpr FoundUser kUnreadable{UserSearch::kUnreadable, 0};
constexpr FoundUser kNoRecords{UserSearch::kNoIndex, 0};

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory part of a resolved path ("" for the current directory).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads as many bytes as the file holds at `offset`, up to bytes.size(); the rest stay
// zero. False on a read error.
bool ReadAt(int fd, std::vector<uint8_t>& bytes, off_t offset) {
  std::fill(bytes.begin(), bytes.end(), 0);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FoundUser LookUpUser(std::string_view workPath, std::string_view name) {
  std::string dosName = TrimTrailingBlanks(workPath) + kIndexName;
  if (dosName.find('\0') != std::string::npos) return kUnreadable;
  std::string path = ResolveDosName(dosName);
  if (!IsDirectory(DirectoryOf(path))) return kUnreadable;

  // Read-only and non-blocking (a pipe at that path must not stall the door); never
  // O_CREAT: the index is the host's file.
  FileDescriptor fd;
  try {
    fd = OpenPlainFile(path, O_RDONLY);
  } catch (const Failure&) {
    return kUnreadable;  // a link or FIFO planted in the index's place among them
  }
  if (!fd.valid()) return kNoRecords;
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return kUnreadable;
  if (st.st_size == 0) return kNoRecords;

  // The file length over 31, rounded to the nearest whole number: a partial last record
  // of 16 bytes or more counts, and reads as zeros beyond the bytes present.
  const auto length = static_cast<uint64_t>(st.st_size);
  const uint64_t records = std::min<uint64_t>((length + kRecordSize / 2) / kRecordSize,
                                              std::numeric_limits<int16_t>::max());
  const std::string key = UpperCase(TrimTrailingBlanks(name));

  std::vector<uint8_t> block;
  for (uint64_t first = 0; first < records; first += kRecordsPerRead) {
    const uint64_t count = std::min<uint64_t>(kRecordsPerRead, records - first);
    block.resize(static_cast<size_t>(count) * kRecordSize);
    if (!ReadAt(fd.get(), block, static_cast<off_t>(first * kRecordSize))) return kUnreadable;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* record = block.data() + i * kRecordSize;
      const size_t nameLength = std::min<size_t>(record[0], kNameWidth);
      if (nameLength != key.size()) continue;
      std::string stored(reinterpret_cast<const char*>(record + 1), nameLength);
      if (UpperCase(stored) == key) {
        return {UserSearch::kFound, static_cast<int16_t>(first + i + 1)};
      }
    }
  }
  return kNotFound;
}

int16_t FindUser(std::string_view workPath, std::string_view name) {
  const FoundUser user = LookUpUser(workPath, name);
  switch (user.Outcome) {
    case UserSearch::kFound:
      return user.Number;
    case UserSearch::kNoMatch:
      return 0;
    case UserSearch::kUnreadable:
      return -1;
    case UserSearch::kNoIndex:
      break;
  }
  return -2;
}

}  // namespace tac
