// File names as a telegram directory may hold them. The base is the part before the
// first "."; the number a name starts with reads without fault; a base that qualifies
// as a telegram is short enough to be a 32-bit number; every user number's own name is
// that user's, and a name of plain digits qualifies exactly when it is such a number.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "records/byte_fields.h"
#include "records/telegram_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const int32_t user = input.Int32();
  const std::string name = input.Rest();

  const std::string_view base = tac::NameBeforeFirstDot(name);
  FUZZ_CHECK(base.find('.') == std::string_view::npos && name.starts_with(base));
  FUZZ_CHECK(!std::isnan(tac::ReadLeadingNumber(name)));
  const std::string asTelegram = std::string(base) + ".bbs";
  const std::optional<int32_t> owner = tac::TelegramUser(asTelegram);
  if (owner) FUZZ_CHECK(!base.empty() && base.size() <= 10 && *owner != 0);
  // A telegram file's name ends in ".BBS" in any case, and its base alone says whose it is.
  if (const std::optional<int32_t> whose = tac::TelegramUser(name)) {
    FUZZ_CHECK(name.size() >= 4 && tac::UpperCase(name.substr(name.size() - 4)) == ".BBS");
    FUZZ_CHECK(whose == owner);
  }

  if (!base.empty() && base.size() <= 10 &&
      base.find_first_not_of("0123456789") == std::string_view::npos) {
    const long long number = std::stoll(std::string(base));
    FUZZ_CHECK(owner.has_value() == (base[0] != '0' && number <= INT32_MAX));
    if (owner) FUZZ_CHECK(*owner == number);
  }
  // Every name the door makes for a user is that user's.
  if (user > 0) FUZZ_CHECK(tac::TelegramUser(tac::TelegramFileName(user)) == user);
  return 0;
}
