#pragma once
// What every fuzz target shares: a check that stops the run on a broken property (the
// fuzzer keeps the input that did it), and a reader that splits the fuzzer's bytes into
// the few settings a target needs and the input proper.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tac::fuzz {

[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

// Takes settings from the front of the input; past its end every value reads as zero.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const auto byte = static_cast<uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return byte;
  }
  int16_t Int16() {
    const uint8_t low = Byte();
    return static_cast<int16_t>(static_cast<uint16_t>(low | (Byte() << 8)));
  }
  int32_t Int32() {
    const auto low = static_cast<uint16_t>(Int16());
    return static_cast<int32_t>(low |
                                (static_cast<uint32_t>(static_cast<uint16_t>(Int16())) << 16));
  }
  // Up to `count` bytes as text.
  std::string Text(size_t count) {
    const std::string_view taken = bytes_.substr(0, std::min(count, bytes_.size()));
    bytes_.remove_prefix(taken.size());
    return std::string(taken);
  }
  std::string Rest() { return Text(bytes_.size()); }
  bool Empty() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

}  // namespace tac::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::tac::fuzz::CheckFailed(#condition, __FILE__, __LINE__))
