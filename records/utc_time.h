#pragma once
// A moment in UTC as ISO 8601 text to the second, "2026-12-25T21:04:00Z": the form the
// message's history and the network's messages both carry.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tac {

// `when` as UTC in ISO 8601, to the second.
std::string UtcTimestamp(std::time_t when);

// The time UtcTimestamp wrote as `text` (from 1970 on); nothing for any other text, or a
// date that is none (a 13th month, 31 February, a 61st second).
std::optional<std::time_t> ParseUtcTimestamp(std::string_view text);

}  // namespace tac
