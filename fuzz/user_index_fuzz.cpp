// GVUSERS.PTR as any file may hold it: records of a length byte and 30 name bytes, a
// partial last record, any bytes in a name. The door's lookup gives the number of the
// first record whose name matches, as a plainer reading of the same bytes does; a name
// the host stand-in adds to the index (by hand or for a drop file's caller) is then
// found under its new number, and one it refuses leaves the index as it was.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/user_index.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "host/files/user_index_file.h"
#include "host/host_error.h"
#include "records/byte_fields.h"
#include "records/whole_file.h"

namespace {

constexpr size_t kRecord = 31;

// The door's rule: the file length over 31 rounded to the nearest whole number, the name
// compared with trailing blanks dropped and letters upper-cased; zeros past the end.
int16_t PlainLookup(std::string index, const std::string& name) {
  if (index.empty()) return -2;
  const size_t records = std::min<size_t>((index.size() + kRecord / 2) / kRecord, 32767);
  index.resize(records * kRecord, '\0');
  const std::string key = tac::UpperCase(tac::TrimTrailingBlanks(name));
  for (size_t n = 0; n < records; ++n) {
    const size_t length = std::min<size_t>(static_cast<uint8_t>(index[n * kRecord]), 30);
    if (tac::UpperCase(index.substr(n * kRecord + 1, length)) == key) {
      return static_cast<int16_t>(n + 1);
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const uint8_t head = input.Byte();
  const bool asCaller = head >= 128;  // joins as a drop file's caller, else as users add
  const std::string name = input.Text(head % 40);
  const std::string index = input.Rest();
  const std::string path = tac::fuzz::WriteScratchFile(tac::host::kUserIndexName, index);
  const std::string workPath = tac::fuzz::ScratchDir() + "/";

  const int16_t found = tac::FindUser(workPath, name);
  FUZZ_CHECK(found == PlainLookup(index, name));

  const tac::host::UserIndexContents contents = tac::host::ReadUserIndex(path);
  FUZZ_CHECK(contents.Users.size() == index.size() / kRecord);
  FUZZ_CHECK(contents.TrailingBytes == index.size() % kRecord);
  if (found > 0 && static_cast<size_t>(found) <= contents.Users.size()) {
    const tac::host::UserEntry& user = contents.Users[static_cast<size_t>(found - 1)];
    FUZZ_CHECK(user.Number == found);
    FUZZ_CHECK(tac::UpperCase(user.Name) == tac::UpperCase(tac::TrimTrailingBlanks(name)));
  }

  int added = 0;
  if (asCaller) {
    added = tac::host::AddCallerIfNew(path, name);
  } else {
    try {
      const std::vector<int> numbers = tac::host::AddUsers(path, {name});
      FUZZ_CHECK(numbers.size() == 1);
      added = numbers[0];
    } catch (const tac::host::HostError&) {
    }
  }
  if (added == 0) {
    // An unfit or taken name, or a partial last record: the index is unchanged.
    FUZZ_CHECK(tac::ReadWholeFile(path) == index);
    return 0;
  }
  FUZZ_CHECK(added == static_cast<int>(contents.Users.size()) + 1);
  FUZZ_CHECK(tac::FindUser(workPath, tac::TrimLeadingBlanks(name)) == added);
  return 0;
}
