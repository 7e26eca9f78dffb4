// What a sysop may type at a number question of the set-up program. An entry reads as a
// whole number in range or as nothing (the question is asked again); blanks around it
// change nothing; the number read, typed back in, reads the same; plain digits read as
// their value.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "setup/number_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string entry(reinterpret_cast<const char*>(data), size);
  const std::optional<int16_t> value = tac::ReadEntryNumber(entry);
  FUZZ_CHECK(tac::ReadEntryNumber(" \t" + entry + "\t ") == value);
  if (value) FUZZ_CHECK(tac::ReadEntryNumber(std::to_string(*value)) == value);

  const std::string digits = entry.substr(0, 9);
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
    const long number = std::stol(digits);
    const std::optional<int16_t> read = tac::ReadEntryNumber(digits);
    if (number <= 32767) {
      FUZZ_CHECK(read == static_cast<int16_t>(number));
    } else {
      FUZZ_CHECK(!read);
    }
  }
  return 0;
}
