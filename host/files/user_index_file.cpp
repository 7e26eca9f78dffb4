#include "host/files/user_index_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// The name a record holds: its first NameLength bytes, all 30 when that is larger.
std::string_view NameOf(std::string_view record) {
  return record.substr(1, std::min<size_t>(static_cast<unsigned char>(record[0]), kUserNameWidth));
}

// Calls `each` with every full record of the index at `path` in order, read a piece at a
// time, until it returns false, and returns the bytes of a partial last record (0 when
// stopped). With `stopped`, a stop fills in the index's records and partial bytes from
// its length. A missing file holds no record.
template <typename Each>
size_t ReadRecords(const std::string& path, Each each, UserSearch* stopped = nullptr) {
  FileDescriptor fd = OpenPlainFile(path, O_RDONLY);
  if (!fd.valid()) return 0;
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
      if (each(std::string_view(buffer.data() + i * kUserRecordSize, kUserRecordSize))) continue;
      struct stat info {};
      if (stopped && fstat(fd.get(), &info) == 0) {
        const auto length = static_cast<size_t>(info.st_size);
        stopped->Records = static_cast<int>(length / kUserRecordSize);
        stopped->TrailingBytes = length % kUserRecordSize;
      }
      return 0;
    }
    held -= full * kUserRecordSize;
    std::copy_n(buffer.data() + full * kUserRecordSize, held, buffer.data());
  }
  return held;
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
  UserIndexContents contents;
  contents.TrailingBytes =
      ForEachUser(path, [&](const UserEntry& user) { contents.Users.push_back(user); });
  return contents;
}

std::optional<std::string> FirstUserName(const std::string& path) {
  std::optional<FileDescriptor> fd = OpenPlainFileIfExists(path);
  if (!fd) return std::nullopt;
  const std::string record = ReadBytesAt(fd->get(), 0, kUserRecordSize, path);
  if (record.size() < kUserRecordSize) return std::nullopt;
  return std::string(NameOf(record));
}

std::string UserIndexLockPath(const std::string& path) {
  return Beside(path, kUserIndexLockName);
}

size_t ForEachUser(const std::string& path, const std::function<void(const UserEntry&)>& each) {
  int number = 0;
  return ReadRecords(path, [&](std::string_view record) {
    each({++number, std::string(NameOf(record))});
    return true;
  });
}

UserSearch SearchUserIndex(const std::string& path, std::string_view name) {
  const std::string wanted = UpperCase(Trimmed(name));
  UserSearch search;
  const size_t trailing = ReadRecords(
      path,
      [&](std::string_view record) {
        ++search.Records;
        if (!IsName(NameOf(record), wanted)) return true;
        search.Number = search.Records;
        return false;
      },
      &search);
  if (search.Number == 0) search.TrailingBytes = trailing;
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
  // Only the index's users that share a name with the new ones are kept.
  std::set<std::string> wanted;
  for (const std::string& given : names) wanted.insert(UpperCase(Trimmed(given)));
  std::set<std::string> taken;
  int users = 0;
  const size_t trailing = ReadRecords(path, [&](std::string_view record) {
    ++users;
    std::string upper = UpperCase(NameOf(record));
    if (wanted.count(upper) != 0) taken.insert(std::move(upper));
    return true;
  });
  if (trailing != 0) {
    throw HostError(path + " ends in a partial record of " + std::to_string(trailing) +
                    " bytes; new records would not line up with their numbers");
  }

  std::string records;
  std::vector<int> numbers;
  int next = users + 1;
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
