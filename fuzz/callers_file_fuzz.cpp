// callers.tmp as a host may write it: any bytes, any line ends, lines longer than one
// read. The viewer finds "ANSI" and "LOCAL" exactly where some line holds them. A filler
// line of chosen length goes first, so the reads' boundaries fall inside the fuzzed bytes.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "viewer/callers_file.h"

namespace {

bool SomeLineHolds(const std::string& text, const std::string& word) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (text.substr(start, end - start).find(word) != std::string::npos) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const uint16_t filler = static_cast<uint16_t>(input.Int16());
  const std::string text = std::string(filler, 'x') + input.Rest();
  const std::string path = tac::fuzz::WriteScratchFile("callers.tmp", text);

  const tac::CallerFlags flags = tac::ScanCallerFile(path);
  FUZZ_CHECK(flags.ansi == SomeLineHolds(text, "ANSI"));
  FUZZ_CHECK(flags.local == SomeLineHolds(text, "LOCAL"));
  return 0;
}
