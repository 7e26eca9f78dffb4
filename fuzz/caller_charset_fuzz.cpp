// A caller's UTF-8 terminal, typing any bytes in pieces of any size. Split reads give the
// same keys as one read; every ASCII byte typed reaches the door, in order, whatever
// broken sequences surround it; and the door's CP437 sent to the caller and typed back
// is the same CP437. A drop file's name in UTF-8 becomes the CP437 it spells, one byte a
// character (a CP437 name sent as UTF-8 comes back as it was); a name that is no UTF-8
// stays as it is, and never grows.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/call/caller_charset.h"

namespace {

std::string Ascii(const std::string& bytes) {
  std::string ascii;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 128) ascii += c;
  }
  return ascii;
}

// The ASCII bytes but for `left`, which stands for a character CP437 lacks.
std::string AsciiBut(const std::string& bytes, char left) {
  std::string ascii = Ascii(bytes);
  std::erase(ascii, left);
  return ascii;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const uint8_t piece = input.Byte() % 8 + 1;
  const std::string typed = input.Rest();

  const std::string whole = tac::host::Utf8Caller().FromCaller(typed);
  tac::host::Utf8Caller split;
  std::string pieces;
  for (size_t at = 0; at < typed.size(); at += piece) {
    pieces += split.FromCaller(typed.substr(at, piece));
  }
  FUZZ_CHECK(pieces == whole);
  FUZZ_CHECK(Ascii(whole) == Ascii(typed));

  const std::string asUtf8 = tac::host::Utf8Caller().ToCaller(typed);
  FUZZ_CHECK(tac::host::Utf8Caller().FromCaller(asUtf8) == typed);

  FUZZ_CHECK(tac::host::NameInCp437(asUtf8) == typed);
  const std::string name = tac::host::NameInCp437(typed);
  FUZZ_CHECK(name.size() <= typed.size());
  FUZZ_CHECK(AsciiBut(name, '?') == AsciiBut(typed, '?'));
  if (Ascii(typed) == typed) FUZZ_CHECK(name == typed);
  return 0;
}
