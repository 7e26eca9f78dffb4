#pragma once
// The public message as callers see it at logon now, for the sysop's shell and for a
// BBS's web site: plain text, JSON for web front ends, and one small self-contained HTML
// page (no scripts, nothing fetched from elsewhere), CP437 carried into UTF-8. The
// author of a secret message is never in the JSON or the page.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/history_entry.h"
#include "records/config_record.h"
#include "records/status_record.h"

namespace tac::host {

enum class MessageState { kCurrent, kExpired, kNone };

struct PublicMessage {
  MessageState state = MessageState::kNone;
  std::string bbsName;             // CP437, trailing blanks removed
  std::string author;              // CP437; empty for a secret message or none
  bool secret = false;             // a current message posted without the name
  std::vector<std::string> lines;  // the message's lines, current or expired (CP437)
  // What callers get instead when the message is expired or absent: the default
  // message's lines, the built-in text (an empty or missing default), or nothing at all.
  std::vector<std::string> defaultLines;
  bool builtInDefault = false;  // "This message was sent by me:" and its one line
  bool defaultShown = false;    // the configuration shows a default message
  int16_t timesShown = 0;
  int16_t showLimit = 0;
  // Where a present message came from, when another BBS wrote it.
  std::optional<board::NetworkOrigin> origin;
};

// The message from what the files hold: `text` read for a present message, `dft` the
// default message's lines (nothing when gvtacbrd.dft is empty or missing).
PublicMessage ViewMessage(const ConfigRecord& config, const StatusRecord& status,
                          const std::vector<std::string>& text,
                          const std::optional<std::vector<std::string>>& dft);

// For the sysop's shell: the state, the author (or the secret mark), the showings, the
// BBS and MSGID of a message from another BBS, and the lines; "none: the default message is shown"
// and the default message's lines when there is none, and the default message's lines after an
// expired one's.
std::string MessageText(const PublicMessage& message);

// One JSON object: state, author, secret, lines, default, showings, show_limit, bbs; and
// for a current message from another BBS origin, origin_bbs and msgid.
std::string MessageJson(const PublicMessage& message);

// The HTML page: what a caller sees at logon, every character of the text escaped; a
// current message from another BBS names it, with its MSGID.
std::string MessageHtml(const PublicMessage& message);

}  // namespace tac::host
