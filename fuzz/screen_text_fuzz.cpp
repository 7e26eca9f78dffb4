// The door's local screen read back for the node's call log, from any bytes (a caller's
// text reaches that screen), fed in pieces of any size. Every screen handed over is at
// most 25 lines of at most 80 characters of valid UTF-8 without a control byte, and the
// same bytes in one piece give the same screens.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/logs/screen_text.h"

namespace {

// Characters in `line` when it is valid UTF-8; -1 when it is not.
int Utf8Characters(std::string_view line) {
  int count = 0;
  for (size_t i = 0; i < line.size(); ++count) {
    const auto lead = static_cast<unsigned char>(line[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > line.size()) return -1;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return -1;
    }
    i += length;
  }
  return count;
}

void CheckScreen(std::string_view screen) {
  FUZZ_CHECK(!screen.empty() && screen.back() == '\n');
  int lines = 0;
  size_t start = 0;
  while (start < screen.size()) {
    size_t end = screen.find('\n', start);
    std::string_view line = screen.substr(start, end - start);
    ++lines;
    for (char c : line) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != 127);
    const int characters = Utf8Characters(line);
    FUZZ_CHECK(characters >= 0 && characters <= tac::host::ScreenText::kCols);
    start = end + 1;
  }
  FUZZ_CHECK(lines <= tac::host::ScreenText::kRows);
}

std::vector<std::string> Screens(std::string_view bytes, bool utf8, size_t piece) {
  std::vector<std::string> screens;
  tac::host::ScreenText text(
      [&](std::string_view screen) {
        CheckScreen(screen);
        screens.emplace_back(screen);
      },
      utf8);
  for (size_t at = 0; at < bytes.size(); at += piece) text.Feed(bytes.substr(at, piece));
  text.Finish();
  return screens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const bool utf8 = (input.Byte() & 1) != 0;
  const size_t piece = 1 + input.Byte() % 16;
  const std::string bytes = input.Rest();
  FUZZ_CHECK(Screens(bytes, utf8, piece) == Screens(bytes, utf8, bytes.size() + 1));
  return 0;
}
