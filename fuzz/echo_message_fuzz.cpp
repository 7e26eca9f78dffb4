// An echomail message as a tosser hands it on: the input is the From field, a NUL, and
// the message's text (from a packet, so without NUL). A message that reads as Tacboard's
// reads back the same once written again (fuzz/echo_message_check.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/echo_message_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\0');
  if (end == std::string_view::npos || end > 35) return 0;
  tac::ftn::PackedMessage packed;
  packed.from = std::string(input.substr(0, end));
  packed.text = std::string(input.substr(end + 1));
  if (packed.text.find('\0') != std::string::npos) return 0;
  tac::fuzz::CheckEchoMessage(packed);
  return 0;
}
