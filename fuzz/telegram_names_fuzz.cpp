// File names as a telegram directory may hold them. The base is the part before the
// first "."; the number a name starts with reads without fault; a base that qualifies
// as a telegram is short enough to be a 32-bit number; every user number's own name
// qualifies, and a name of plain digits qualifies exactly when it is such a number.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "sweeper/telegram_names.h"
#include "tools/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const int32_t user = input.Int32();
  const std::string name = input.Rest();

  const std::string_view base = tac::BaseName(name);
  FUZZ_CHECK(base.find('.') == std::string_view::npos && name.starts_with(base));
  FUZZ_CHECK(!std::isnan(tac::ReadLeadingNumber(name)));
  const bool telegram = tac::IsTelegramBase(base);
  if (telegram) FUZZ_CHECK(!base.empty() && base.size() <= 10);

  if (!base.empty() && base.size() <= 10 &&
      base.find_first_not_of("0123456789") == std::string_view::npos) {
    const long long number = std::stoll(std::string(base));
    FUZZ_CHECK(telegram == (base[0] != '0' && number <= INT32_MAX));
  }
  if (user > 0) FUZZ_CHECK(tac::IsTelegramBase(tac::LongText(user)));
  return 0;
}
