// A terminal's answer to the character-set probe, among whatever else the caller typed:
// a report taken out leaves the other bytes in order, its numbers are those written in
// it, and bytes without "ESC [" never hold one.
#include <cstdint>
#include <regex>
#include <string>

#include "fuzz/fuzz_check.h"
#include "transport/charset_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  std::string left = typed;
  std::optional<tac::transport::CursorReport> report = tac::transport::TakeCursorReport(left);
  if (typed.find("\x1b[") == std::string::npos) FUZZ_CHECK(!report);
  if (!report) {
    FUZZ_CHECK(left == typed);
    return 0;
  }
  FUZZ_CHECK(left.size() + 6 <= typed.size());  // "ESC [ r ; c R" at the least
  FUZZ_CHECK(report->Row >= 0 && report->Row <= 9999);
  FUZZ_CHECK(report->Column >= 0 && report->Column <= 9999);
  // The report stood where the bytes now go on, as written (leading zeros aside).
  const std::regex form("\x1b\\[0*" + std::to_string(report->Row) + ";0*" +
                        std::to_string(report->Column) + "R");
  bool found = false;
  for (size_t at = 0; at <= left.size() && !found; ++at) {
    if (typed.compare(0, at, left, 0, at) != 0) break;
    size_t length = typed.size() - left.size();
    found = typed.compare(at + length, std::string::npos, left, at) == 0 &&
            std::regex_match(typed.substr(at, length), form);
  }
  FUZZ_CHECK(found);
  return 0;
}
