#include "board/message_rules.h"

#include <cstdint>
#include <exception>

#include "records/dos_text.h"
#include "records/failure.h"

namespace tac::board {

bool HoldsMessage(const StatusRecord& status) {
  return status.MsgPresent == 1;
}

bool IsExpired(const StatusRecord& status) {
  return status.Expired == 1;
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
