#pragma once
// gvhost echomail receive: what the tosser queued for the point in the BSO outbound is
// taken under the busy flag, and of its messages the one that stands highest (the
// board's one rule, see board/network_message.h) is given to the board. Every packet,
// flow file line and message is outside input: bounded, checked, never a path of its
// own. A failure before the board's change leaves every file for the next pass; what was
// taken is deleted after it.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

#include "board/network_message.h"
#include "host/echomail/echomail_settings.h"

namespace tac::host {

inline constexpr const char* kReceiveLockName = "gvtacbrd.rcl";

struct ReceiveOutcome {
  bool busy = false;    // another program held the busy flag: nothing was done
  size_t packets = 0;   // packets taken
  size_t messages = 0;  // messages read in them
  size_t refused = 0;   // packets, lines and messages refused
  std::optional<board::NetworkMessage> best;  // the highest message the board may take
  std::optional<board::TakenIn> takenIn;      // what the board did with it
  std::string note;                           // for the sysop: why nothing was done, if so
};

// One pass in the current directory, the Tacboard directory. Throws a Failure when the
// outbound cannot be read or the board cannot take the message in; nothing is deleted
// then.
ReceiveOutcome TakeInQueued(const EchomailSettings& settings, std::time_t now);

}  // namespace tac::host
