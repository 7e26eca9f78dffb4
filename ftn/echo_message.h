#pragma once
// The public message as an echomail message of the network's area (the wire format is
// docs/echomail.md): the AREA line, the kludges (MSGID, CHRS, TZUTC and Tacboard's own
// line with the format version, serial, UTC time and origin address), the caller's lines
// (any that would read as a control line escaped), the tear line and the origin line.
// An anonymous author's name is in no field and no line of what is written.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftn/ftn_address.h"
#include "ftn/packet.h"

namespace tac::ftn {

// The Tacboard line's format version written, and the only one read.
inline constexpr int kEchoFormatVersion = 1;
// What a message taken in may hold: more is refused, not cut (the board applies its own,
// smaller, limits of line length and count after these).
inline constexpr size_t kMostEchoLines = 100;
inline constexpr size_t kLongestEchoLine = 200;  // CP437 bytes
inline constexpr size_t kLongestAreaTag = 60;
// The longest BBS name kept from an origin line (as the configuration holds it); a
// longer one is cut.
inline constexpr size_t kLongestBbsName = 60;
// The first byte that marks a caller's line escaped: CP437's no-break space (0xFF),
// U+00A0 in UTF-8 and Latin-1 alike, so the mark lasts through a tosser that recodes.
inline constexpr char kEscapeMark = '\xFF';

struct EchoMessage {
  std::string area;                // the area's tag, as the settings name it
  FtnAddress origin;               // the point that wrote it
  uint32_t serial = 0;             // MSGID's serial, unique for the origin
  std::time_t utcTime = 0;         // the message's time, UTC: orders the messages
  std::string author;              // CP437; empty for an anonymous author
  bool anonymous = false;          // true: the author's name is nowhere in the message
  std::string bbsName;             // the origin BBS's name, CP437 (the origin line)
  std::vector<std::string> lines;  // the message's lines, CP437 as the board stores them
};

// A message within these bounds fits one packed message's text whatever its characters
// (each at most 3 bytes of UTF-8, a line's mark and CR, the kludges and origin line).
static_assert(kMostEchoLines * (2 + 3 * kLongestEchoLine + 1) + 1024 <= kLargestMessageText);

// The packed message that carries `message` from its origin to `boss`: From the author's
// name or "anonymous" (cut to 35 bytes on a whole character), To "All", the text in UTF-8.
// Blanks and NULs around the author's name and after the BBS's name (as their records pad
// them) are not written. A message beyond the bounds above is written, but refused where it
// arrives.
PackedMessage EncodeEchoMessage(const EchoMessage& message, const FtnAddress& boss);

// The Tacboard message a packed message carries; nothing, with the reason in `why`, for a
// message that is not one (no Tacboard line, a version it does not know, a garbled
// field). Text in UTF-8, CP437 or Latin-1 (as its CHRS says; none means CP437) comes back
// as CP437, characters CP437 lacks as "?"; escaped lines come back as written.
std::optional<EchoMessage> DecodeEchoMessage(const PackedMessage& packed,
                                             std::string* why = nullptr);

}  // namespace tac::ftn
