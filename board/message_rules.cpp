#include "board/message_rules.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "records/dos_text.h"
#include "records/failure.h"

namespace tac::board {

int16_t MessageLinesAllowed(int16_t maxLines) {
  return std::max<int16_t>(maxLines, 0);
}

std::string NotACallersMessage(const std::vector<std::string>& lines, int16_t maxLines) {
  const int16_t allowed = MessageLinesAllowed(maxLines);
  if (lines.empty()) return "it holds no line";
  if (lines.size() > static_cast<size_t>(allowed)) {
    return "it holds " + std::to_string(lines.size()) + " lines, and a message holds at most " +
           std::to_string(allowed) + " (the configuration's lines per message)";
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "its line " + std::to_string(i + 1);
    if (lines[i].size() > static_cast<size_t>(kMessageLineLength)) {
      return where + " holds " + std::to_string(lines[i].size()) +
             " characters, and a line at most " + std::to_string(kMessageLineLength);
    }
    for (const char c : lines[i]) {
      if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
        return where + " holds the control code " + std::to_string(static_cast<uint8_t>(c));
      }
    }
  }
  return "";
}

bool HoldsMessage(const StatusRecord& status) {
  return status.MsgPresent == 1;
}

bool IsExpired(const StatusRecord& status) {
  return status.Expired != 0;
}

bool SavingAllowed(const ConfigRecord& config) {
  return config.SavingOff != 1;
}

bool ShowsAuthor(const StatusRecord& status) {
  return status.NameShown == 1;
}

bool FirstToSee(const StatusRecord& status) {
  return status.FirstSeen == 0 && status.NameShown == 1;
}

void CheckCountCanGoOn(const StatusRecord& status) {
  if (status.TimesShown == INT16_MAX) throw Failure(kOverflow, "TimesShown cannot count on");
}

void CountOneShowing(StatusRecord& status, int16_t showLimit) {
  CheckCountCanGoOn(status);
  ++status.TimesShown;
  if (status.TimesShown > showLimit) status.Expired = 1;
  if (FirstToSee(status)) status.FirstSeen = 1;
}

bool SameMessage(const StatusRecord& stored, const std::string& messagePath,
                 const StatusRecord& shown, const std::vector<std::string>& shownText) {
  if (stored.Author != shown.Author || stored.NameShown != shown.NameShown ||
      stored.MsgPresent != shown.MsgPresent || stored.LineCount != shown.LineCount) {
    return false;
  }
  try {
    return ReadDosTextFile(messagePath) == shownText;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tac::board
