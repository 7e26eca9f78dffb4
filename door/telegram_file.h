#pragma once
// Telegram files: one per addressee in the host's display directory, named by the user
// number with ".BBS", plain DOS text that only grows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tac {

// The DOS name of user `userNumber`'s telegram file: the display directory without its
// trailing blanks, then the file's name (records/telegram_file.h).
std::string TelegramPath(std::string_view displayPath, int16_t userNumber);

// The 6 + n lines of one telegram of `message` (its lines 1 to n), sent on `date` at
// `time` by `callerName`. The last line is the single control code 16.
std::vector<std::string> TelegramLines(std::string_view date, std::string_view time,
                                       std::string_view callerName,
                                       const std::vector<std::string>& message);

// Appends the lines at the end of the file, creating it when missing, holding the file's
// lock (OpenTelegramFile) so that appends from several nodes never mix (70 when it cannot
// be had in time).
// Returns only once they are all written, flushed and the file closed; on a failure the
// file is cut back to what it held before and a Failure is thrown.
void AppendTelegram(std::string_view dosName, const std::vector<std::string>& lines);

}  // namespace tac
