#include "records/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "records/dos_path.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/plain_file.h"
#include "records/whole_file.h"

namespace tac {
namespace {

FileDescriptor OpenRecord(const std::string& path, WhenMissing missing, int access) {
  FileDescriptor fd = OpenPlainFile(path, access | (missing == WhenMissing::kCreate ? O_CREAT : 0));
  if (!fd.valid()) ThrowErrno("cannot open", path);
  return fd;
}

}  // namespace

bool FileExists(std::string_view dosName) {
  struct stat st;
  return stat(ResolveDosName(dosName).c_str(), &st) == 0;
}

int64_t FileLength(std::string_view dosName, WhenMissing missing) {
  std::string path = ResolveDosName(dosName);
  FileDescriptor fd = OpenRecord(path, missing, O_RDONLY);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) ThrowErrno("cannot examine", path);
  return st.st_size;
}

std::vector<uint8_t> ReadRecordBytes(std::string_view dosName, size_t count, WhenMissing missing) {
  std::string path = ResolveDosName(dosName);
  FileDescriptor fd = OpenRecord(path, missing, O_RDONLY);
  const std::string held = ReadBytesAt(fd.get(), 0, count, path);
  std::vector<uint8_t> bytes(count, 0);
  std::copy(held.begin(), held.end(), bytes.begin());
  return bytes;
}

void DeleteFile(std::string_view dosName) {
  std::string path = ResolveDosName(dosName);
  if (unlink(path.c_str()) != 0) ThrowErrno("cannot delete", path);
}

}  // namespace tac
