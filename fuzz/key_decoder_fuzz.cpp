// Bytes from a terminal or a script, arriving in pieces at any pace. Every key handed out
// is one byte (never NUL, never LF) or code 0 and a code of the key table, and once the
// input has ended every byte held comes out: nothing is stuck behind a half sequence.
// With the terminal's erase character set to 127, the same keys come out but for each 127
// read as Backspace (8).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "fuzz/fuzz_check.h"

namespace {

void CheckKey(const std::string& key) {
  static const std::set<uint8_t> codes = [] {
    std::set<uint8_t> all;
    for (const tac::KeySequence& entry : tac::KeySequences()) all.insert(entry.code);
    return all;
  }();
  if (key.size() == 1) {
    FUZZ_CHECK(key[0] != '\0' && key[0] != '\n');
  } else {
    FUZZ_CHECK(key.size() == 2 && key[0] == '\0');
    FUZZ_CHECK(codes.count(static_cast<uint8_t>(key[1])) == 1);
  }
}

// Takes every key that is complete at `now`.
void Drain(tac::KeyDecoder& decoder, double now, std::vector<std::string>& keys) {
  for (size_t taken = 0;; ++taken) {
    const std::string key = decoder.Next(now);
    if (key.empty()) return;
    CheckKey(key);
    keys.push_back(key);
    FUZZ_CHECK(taken < 100000);
  }
}

// The keys the bytes give, with `erase` as the terminal's erase character.
std::vector<std::string> Keys(const uint8_t* data, size_t size, char erase) {
  tac::fuzz::InputReader input(data, size);
  tac::KeyDecoder decoder;
  decoder.SetEraseKey(erase);
  std::vector<std::string> keys;
  double now = 100.0;
  while (!input.Empty()) {
    // A piece: its length, the time since the last one in 10 ms steps, and its bytes.
    const uint8_t header = input.Byte();
    now += (header >> 4) * 0.01;
    decoder.Feed(input.Text(header & 0x0F), now);
    Drain(decoder, now, keys);
  }
  Drain(decoder, now + 1.0, keys);
  decoder.EndOfInput();
  Drain(decoder, now + 1.0, keys);
  FUZZ_CHECK(decoder.Held() == 0);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> keys = Keys(data, size, '\0');
  for (std::string& key : keys) {
    if (key == "\x7f") key = "\b";
  }
  FUZZ_CHECK(Keys(data, size, '\x7f') == keys);
  return 0;
}
