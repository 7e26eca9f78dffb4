// A caller's terminal program sending today's keys in pieces at any pace. What reaches
// the door holds no Delete (127), no more bytes and no more ESCs than were typed (a
// sequence is dropped whole; a lone ESC is let go once its wait is over, and is then
// only followed by what was typed after the sequences dropped). Without an ESC, the
// bytes pass as typed but for 127 read as 8 and the LF or NUL after a CR dropped.
// Pieces arriving together read as one piece.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "transport/key_normaliser.h"

namespace {

using tac::transport::KeyNormaliser;

void CheckDoorBytes(const std::string& typed, const std::string& out) {
  FUZZ_CHECK(out.find('\x7f') == std::string::npos);
  FUZZ_CHECK(out.size() <= typed.size());
  FUZZ_CHECK(std::count(out.begin(), out.end(), '\x1b') <=
             std::count(typed.begin(), typed.end(), '\x1b'));
}

// The bytes a PC terminal program sends for keys typed without any ESC.
std::string PlainKeys(const std::string& typed) {
  std::string out;
  for (size_t i = 0; i < typed.size(); ++i) {
    if (i > 0 && typed[i - 1] == '\r' && (typed[i] == '\n' || typed[i] == '\0')) continue;
    out += typed[i] == '\x7f' ? '\b' : typed[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  KeyNormaliser timed;
  KeyNormaliser together;
  KeyNormaliser::Clock::time_point now{};
  std::string typed;
  std::string togetherOut;
  while (!input.Empty()) {
    // A piece: its length, the time since the last one in 25 ms steps, and its bytes.
    const uint8_t header = input.Byte();
    now += std::chrono::milliseconds(25 * (header >> 4));
    const std::string piece = input.Text(header & 0x0F);
    typed += piece;

    // A held ESC whose wait is over goes out alone, before what comes next.
    const auto until = timed.HeldUntil();
    std::string out = until && now >= *until ? timed.Release(now) : std::string();
    FUZZ_CHECK(out.empty() || out == "\x1b");
    out += timed.Normalise(piece, now);
    for (char c : out) FUZZ_CHECK(c != '\x7f');

    togetherOut += together.Normalise(piece, KeyNormaliser::Clock::time_point{});
  }
  CheckDoorBytes(typed, togetherOut);
  if (typed.find('\x1b') == std::string::npos) FUZZ_CHECK(togetherOut == PlainKeys(typed));
  FUZZ_CHECK(togetherOut == KeyNormaliser().Normalise(typed, KeyNormaliser::Clock::time_point{}));

  // Once the input ends, whatever is held is let go or dropped, and nothing stays held.
  const auto until = together.HeldUntil();
  if (until) {
    const std::string released = together.Release(*until);
    FUZZ_CHECK(released.empty() || released == "\x1b");
  }
  FUZZ_CHECK(!together.HeldUntil());
  return 0;
}
