// The number helpers on any value: IntText and LongText give the bare digits of the
// magnitude (no sign, no blanks, -32768 and INT32_MIN included), PlainNumber adds the
// sign place and a trailing blank, and RoundHalfEven takes a half to the even neighbour.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tools/number_text.h"

namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const int16_t small = input.Int16();
  const int32_t large = input.Int32();
  const std::string valueBytes = input.Text(sizeof(double));
  double value = 0;
  std::memcpy(&value, valueBytes.data(), valueBytes.size());

  const std::string intText = tac::IntText(small);
  FUZZ_CHECK(AllDigits(intText));
  FUZZ_CHECK(intText == std::to_string(small < 0 ? -int32_t{small} : int32_t{small}));
  const std::string longText = tac::LongText(large);
  FUZZ_CHECK(AllDigits(longText));
  FUZZ_CHECK(longText == std::to_string(large < 0 ? -int64_t{large} : int64_t{large}));
  FUZZ_CHECK(tac::PlainNumber(large) == (large < 0 ? "-" : " ") + longText + " ");

  const double rounded = tac::RoundHalfEven(value);
  if (std::isnan(value)) {
    FUZZ_CHECK(std::isnan(rounded));
  } else if (std::isinf(value)) {
    FUZZ_CHECK(rounded == value);
  } else {
    FUZZ_CHECK(rounded == std::floor(rounded));
    FUZZ_CHECK(std::fabs(rounded - value) <= 0.5);
    if (std::fabs(rounded - value) == 0.5) FUZZ_CHECK(std::fmod(rounded, 2.0) == 0.0);
  }
  return 0;
}
