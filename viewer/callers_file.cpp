#include "viewer/callers_file.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "records/dos_path.h"
#include "records/file_descriptor.h"

namespace tac {
namespace {

constexpr std::string_view kAnsiWord = "ANSI";
constexpr std::string_view kLocalWord = "LOCAL";
// Both words hold an "A": at 0 in one, at 3 in the other. The scan finds that byte many
// places at a time and compares the words only around it.
constexpr char kSharedByte = 'A';
constexpr size_t kAnsiShared = kAnsiWord.find(kSharedByte);
constexpr size_t kLocalShared = kLocalWord.find(kSharedByte);
// Neither word holds a line end, so a match in the bytes is a match inside one line, and
// the file is searched block by block without finding its lines. A match that starts in
// one block and ends in the next starts in its last few bytes: one fewer than the
// longest word are carried over.
constexpr size_t kKeptTail = kLocalWord.size() - 1;
constexpr size_t kBlockSize = 1 << 18;

// Sixteen bytes at a time, in whichever vector registers the machine has.
using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr size_t kLanes = sizeof(Lanes);
constexpr size_t kLanesPerStep = 4;
constexpr size_t kStep = kLanesPerStep * kLanes;

Lanes Load(const char* bytes) {
  Lanes lanes;
  std::memcpy(&lanes, bytes, kLanes);
  return lanes;
}

Lanes Broadcast(char c) {
  Lanes lanes;
  std::memset(&lanes, c, kLanes);
  return lanes;
}

bool AnySet(const Lanes& lanes) {
  uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Sets the flag of each word that occurs in the bytes.
void FindWords(const char* bytes, size_t size, CallerFlags& flags) {
  auto holds = [&](size_t shared, std::string_view word, size_t sharedAt) {
    return shared >= sharedAt && shared - sharedAt + word.size() <= size &&
           std::memcmp(bytes + shared - sharedAt, word.data(), word.size()) == 0;
  };
  auto compareAround = [&](size_t shared) {
    if (bytes[shared] != kSharedByte) return;
    if (holds(shared, kAnsiWord, kAnsiShared)) flags.ansi = true;
    if (holds(shared, kLocalWord, kLocalShared)) flags.local = true;
  };
  // The places of the shared byte a step covers read from kLocalShared before them to
  // the end of ANSI after them; the first and last few places are compared one by one.
  constexpr size_t kBefore = kLocalShared;
  constexpr size_t kAfter = kAnsiWord.size() - 1 - kAnsiShared;
  size_t at = 0;
  for (; at < std::min(kBefore, size); ++at) compareAround(at);
  const Lanes shared = Broadcast(kSharedByte);
  // Around the shared byte: ANSI's next and last bytes, LOCAL's first and last.
  const Lanes ansiNext = Broadcast(kAnsiWord[kAnsiShared + 1]);
  const Lanes ansiLast = Broadcast(kAnsiWord.back());
  const Lanes localFirst = Broadcast(kLocalWord.front());
  const Lanes localLast = Broadcast(kLocalWord.back());
  constexpr size_t kLocalAfter = kLocalWord.size() - 1 - kLocalShared;
  for (; at + kStep + kAfter <= size; at += kStep) {
    Lanes found[kLanesPerStep];
    Lanes anyShared{};
    for (size_t i = 0; i < kLanesPerStep; ++i) {
      found[i] = Load(bytes + at + i * kLanes) == shared;
      anyShared |= found[i];
    }
    if (!AnySet(anyShared)) continue;  // most steps of most text end here
    for (size_t i = 0; i < kLanesPerStep; ++i) {
      const char* here = bytes + at + i * kLanes;
      // A candidate shares its byte and has two more of one word's bytes around it.
      const Lanes ansi = (Load(here + 1) == ansiNext) & (Load(here + kAfter) == ansiLast);
      const Lanes local =
          (Load(here - kBefore) == localFirst) & (Load(here + kLocalAfter) == localLast);
      const Lanes candidates = found[i] & (ansi | local);
      if (!AnySet(candidates)) continue;
      for (size_t lane = 0; lane < kLanes; ++lane) {
        if (candidates[lane] != 0) compareAround(at + i * kLanes + lane);
      }
    }
  }
  for (; at < size; ++at) compareAround(at);
}

}  // namespace

CallerFlags ScanCallerFile(std::string_view dosName) {
  CallerFlags flags;
  const std::string path = ResolveDosName(dosName);
  // O_NONBLOCK: a FIFO without a writer reads as an empty file instead of hanging.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return flags;

  std::vector<char> buffer(kKeptTail + kBlockSize);
  size_t kept = 0;  // bytes carried over from the end of the block before
  while (!(flags.ansi && flags.local)) {
    ssize_t n = read(fd.get(), buffer.data() + kept, kBlockSize);
    if (n < 0 && errno == EINTR) continue;
    // End of file, or a failed read: the scan stops there and is not tried again.
    if (n <= 0) break;
    const size_t held = kept + static_cast<size_t>(n);
    FindWords(buffer.data(), held, flags);
    kept = std::min(held, kKeptTail);
    std::memmove(buffer.data(), buffer.data() + held - kept, kept);
  }
  return flags;
}

}  // namespace tac
