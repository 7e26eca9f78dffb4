#include "host/files/user_index_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "host/host_error.h"
#include "records/byte_fields.h"
#include "records/control_byte.h"
#include "records/dos_path.h"
#include "records/dos_text.h"
#include "records/failure.h"
#include "records/file_descriptor.h"
#include "records/file_lock.h"
#include "records/plain_file.h"
#include "records/real_file.h"
#include "records/whole_file.h"

namespace tac::host {
namespace {

constexpr const char* kUserIndexLockName = "GVUSERS.LCK";

std::string Trimmed(std::string_view text) {
  return TrimLeadingBlanks(TrimTrailingBlanks(text));
}

// Whether the stored name, blanks around it aside, is `upper` (in upper case) but for
// letter case; no copy is made, as it runs once for every user of the index.
bool IsName(std::string_view stored, std::string_view upper) {
  while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
  while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
  if (stored.size() != upper.size()) return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    char c = stored[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

void Append(const std::string& path, const std::string& records) {
  FileDescriptor fd = OpenPlainFile(path, O_WRONLY | O_CREAT | O_APPEND);
  WriteAll(fd.get(), records, path);
  if (fd.close() != 0) ThrowErrno("cannot close", path);
}

}  // namespace

std::string UserIndexPath(const std::string& directory) {
  std::string dir = directory.empty() ? "." : directory;
  if (dir.back() != '/') dir += '/';
  return ResolveDosName(dir + kUserIndexName);
}

std::string CheckUserName(std::string_view name) {
  if (name.empty()) return "a user name cannot be empty";
  if (name.size() > kUserNameWidth) {
    return "\"" + std::string(name) + "\" is longer than 30 characters";
  }
  for (unsigned char c : name) {
    // The door's line input takes printable characters only, so nobody could type these.
    if (IsControlByte(c)) return "\"" + std::string(name) + "\" holds a control character";
  }
  return {};
}

std::array<uint8_t, kUserRecordSize> EncodeUserRecord(std::string_view name) {
  std::array<uint8_t, kUserRecordSize> record{};
  std::string stored = FixedText(name, kUserNameWidth);
  record[0] = static_cast<uint8_t>(std::min(name.size(), kUserNameWidth));
  for (size_t i = 0; i < kUserNameWidth; ++i) record[1 + i] = static_cast<uint8_t>(stored[i]);
  return record;
}

UserIndexContents ReadUserIndex(const std::string& path) {
  std::string bytes = ReadWholeFileIfExists(path).value_or("");
  UserIndexContents contents;
  size_t full = bytes.size() / kUserRecordSize;
  contents.TrailingBytes = bytes.size() % kUserRecordSize;
  for (size_t n = 0; n < full; ++n) {
    const char* record = bytes.data() + n * kUserRecordSize;
    size_t length = std::min<size_t>(static_cast<unsigned char>(record[0]), kUserNameWidth);
    contents.Users.push_back({static_cast<int>(n + 1), std::string(record + 1, length)});
  }
  return contents;
}

std::optional<std::string> FirstUserName(const std::string& path) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return std::nullopt;
  const std::string record = ReadBytesAt(fd->get(), 0, kUserRecordSize, path);
  if (record.size() < kUserRecordSize) return std::nullopt;
  return record.substr(1, std::min<size_t>(static_cast<unsigned char>(record[0]), kUserNameWidth));
}

std::string UserIndexLockPath(const std::string& path) {
  return Beside(path, kUserIndexLockName);
}

UserSearch SearchUserIndex(const std::string& path, std::string_view name) {
  const std::string wanted = UpperCase(Trimmed(name));
  UserSearch search;
  FileDescriptor fd = OpenPlainFile(path, O_RDONLY);
  if (!fd.valid()) return search;
  // Whole records a read; a record cut by a short read is completed by the next.
  std::string buffer(kUserRecordSize * 2048, '\0');
  size_t held = 0;
  for (;;) {
    const ssize_t got = read(fd.get(), buffer.data() + held, buffer.size() - held);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("cannot read", path);
    }
    if (got == 0) break;
    held += static_cast<size_t>(got);
    const size_t full = held / kUserRecordSize;
    for (size_t i = 0; i < full; ++i) {
      const char* record = buffer.data() + i * kUserRecordSize;
      ++search.Records;
      if (search.Number != 0) continue;
      const size_t length = std::min<size_t>(static_cast<unsigned char>(record[0]), kUserNameWidth);
      if (IsName(std::string_view(record + 1, length), wanted)) {
        search.Number = search.Records;
      }
    }
    held -= full * kUserRecordSize;
    std::copy_n(buffer.data() + full * kUserRecordSize, held, buffer.data());
  }
  search.TrailingBytes = held;
  return search;
}

int CallerNumber(const std::string& path, const std::string& name, bool add) {
  std::string trimmed = Trimmed(name);
  if (!add) return SearchUserIndex(path, trimmed).Number;
  if (!CheckUserName(trimmed).empty()) return SearchUserIndex(path, trimmed).Number;
  FileLock lock(UserIndexLockPath(path));
  const UserSearch search = SearchUserIndex(path, trimmed);
  if (search.Number != 0) return search.Number;
  if (search.TrailingBytes != 0) return 0;  // new records would not line up
  auto record = EncodeUserRecord(trimmed);
  Append(path, std::string(reinterpret_cast<const char*>(record.data()), record.size()));
  return search.Records + 1;
}

int AddCallerIfNew(const std::string& path, const std::string& name) {
  std::string trimmed = Trimmed(name);
  if (!CheckUserName(trimmed).empty()) return 0;
  FileLock lock(UserIndexLockPath(path));
  const UserSearch search = SearchUserIndex(path, trimmed);
  if (search.Number != 0 || search.TrailingBytes != 0) return 0;
  auto record = EncodeUserRecord(trimmed);
  Append(path, std::string(reinterpret_cast<const char*>(record.data()), record.size()));
  return search.Records + 1;
}

std::vector<int> AddUsers(const std::string& path, const std::vector<std::string>& names) {
  FileLock lock(UserIndexLockPath(path));
  UserIndexContents contents = ReadUserIndex(path);
  if (contents.TrailingBytes != 0) {
    throw HostError(path + " ends in a partial record of " +
                    std::to_string(contents.TrailingBytes) +
                    " bytes; new records would not line up with their numbers");
  }
  std::set<std::string> taken;
  for (const UserEntry& user : contents.Users) taken.insert(UpperCase(user.Name));

  std::string records;
  std::vector<int> numbers;
  int next = static_cast<int>(contents.Users.size()) + 1;
  for (const std::string& given : names) {
    std::string name = Trimmed(given);
    std::string problem = CheckUserName(name);
    if (!problem.empty()) throw HostError(problem);
    if (!taken.insert(UpperCase(name)).second) {
      throw HostError(
          "\"" + name +
          "\" is already a user (the door compares names without regard to letter case)");
    }
    auto record = EncodeUserRecord(name);
    records.append(reinterpret_cast<const char*>(record.data()), record.size());
    numbers.push_back(next++);
  }
  if (!records.empty()) Append(path, records);
  return numbers;
}

}  // namespace tac::host
