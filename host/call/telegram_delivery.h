#pragma once
// Telegrams delivered at logon, as a host does: the caller's own telegram file (their
// number in the user index, ".BBS", in the configured display directory) shown after the
// logon viewer, a screen at a time, and then taken away so that it is shown once. A
// telegram another node appends while the caller reads is kept for the next logon.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/config_record.h"
#include "transport/transport.h"

namespace tac::host {

// The telegram file of user `number` for this Tacboard directory.
std::string TelegramFileFor(const std::string& tacboardDir, const ConfigRecord& config, int number);

// The telegrams waiting in `path`, read under the file's lock: their lines, the way the
// caller sees them (the end mark, byte 16, and other control bytes left out), and how
// many bytes of the file they are. Nothing when there is no file or it is empty.
struct WaitingTelegrams {
  std::vector<std::string> Lines;
  long Length = 0;
};
std::optional<WaitingTelegrams> ReadTelegrams(const std::string& path);

// Takes the first `length` bytes, the ones shown, away under the file's lock: the file
// goes when nothing was added meanwhile, else it keeps the telegrams added.
void RemoveShownTelegrams(const std::string& path, long length);

// How a caller reads: the text goes out in the caller's character set, and a key ends
// each pause; false once the caller is gone.
struct TelegramReader {
  transport::Transport* Connection = nullptr;
  bool Ansi = true;
  bool Utf8 = false;
};

// Lines shown on one screen before a pause.
inline constexpr size_t kTelegramLinesPerScreen = 20;

// How a showing of the telegrams ended: the caller saw them all, pressed no key within the
// logon's time (board/logon_time.h), or is gone.
enum class TelegramsRead { kAll, kTimeUp, kCallerGone };

// Shows the lines a screen at a time, each screen ended by "Press any key to
// continue...", a key waited for as long as the logon viewer waits for one.
TelegramsRead ShowTelegrams(const TelegramReader& reader, const std::vector<std::string>& lines);

}  // namespace tac::host
