#pragma once
// Which character set the caller's terminal shows, found at the start of a call: a UTF-8
// character is sent after a carriage return, and then a request for the cursor position.
// A UTF-8 terminal shows one character, so the cursor stands in column 2; a CP437 one
// shows the character's three bytes as three characters; a terminal that never answers
// is taken for a CP437 one, the character set of the door.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "transport/transport.h"

namespace tac::transport {

enum class Charset { kCp437, kUtf8 };

// A box-drawing line (U+2500) between a carriage return and the cursor position request.
inline constexpr std::string_view kCharsetProbe = "\r\xE2\x94\x80\x1b[6n";
// What is sent once the answer is in: the probe's characters wiped out.
inline constexpr std::string_view kCharsetProbeWipe = "\r   \r";
inline constexpr std::chrono::milliseconds kCharsetProbeWait{500};

struct CursorReport {
  int Row = 0;
  int Column = 0;
};

// Takes the first cursor position report ("ESC [ row ; column R") out of `bytes`, leaving
// everything else the caller typed in its place.
std::optional<CursorReport> TakeCursorReport(std::string& bytes);

// The character set a report of the cursor after the probe shows.
Charset CharsetFromReport(const std::optional<CursorReport>& report);

struct ProbeResult {
  Charset Found = Charset::kCp437;
  std::string Typed;   // the caller's other bytes meanwhile, for the door
  bool Ended = false;  // the caller went while the probe waited
};

// The most of the caller's other bytes kept while the probe waits; a caller who types
// more is not read further until the call begins, so the answer is taken to be lost.
inline constexpr size_t kMostTypedDuringProbe = 32 * 1024;

// Sends the probe and waits up to `wait` for the answer; `cancel` (the hang-up signals'
// pipe) ends the wait early.
ProbeResult ProbeCharset(Transport& caller, int cancel,
                         std::chrono::milliseconds wait = kCharsetProbeWait);

}  // namespace tac::transport
