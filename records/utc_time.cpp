#include "records/utc_time.h"

namespace tac {

std::string UtcTimestamp(std::time_t when) {
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::optional<std::time_t> ParseUtcTimestamp(std::string_view text) {
  // Exactly the twenty characters UtcTimestamp writes.
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  std::tm parts{};
  parts.tm_year = number(0, 4) - 1900;
  parts.tm_mon = number(5, 2) - 1;
  parts.tm_mday = number(8, 2);
  parts.tm_hour = number(11, 2);
  parts.tm_min = number(14, 2);
  parts.tm_sec = number(17, 2);
  // Before 1970 no entry was written.
  if (parts.tm_year < 70) return std::nullopt;
  const std::tm given = parts;
  const std::time_t when = timegm(&parts);
  // A field out of its range (a 13th month, a 61st second) is no time UtcTimestamp wrote.
  if (parts.tm_year != given.tm_year || parts.tm_mon != given.tm_mon ||
      parts.tm_mday != given.tm_mday || parts.tm_hour != given.tm_hour ||
      parts.tm_min != given.tm_min || parts.tm_sec != given.tm_sec) {
    return std::nullopt;
  }
  return when;
}

}  // namespace tac
