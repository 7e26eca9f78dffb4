#pragma once
// The idle-minute count both kinds of wait keep: each minute change without a key counts
// one, and the count calls for a warning and then the end. The door and the toolkit
// differ only in where those fall.
#include <cstdint>

namespace tac {

enum class IdleRule {
  kWarnBeforeLimit,  // the door's key wait: a warning a minute before the limit, the end at it
  kBellsAtLimit,     // the toolkit's waits: no limit when it is 0; bells at it, the end after
};

enum class IdleStep { kNone, kWarn, kEnd };

// Counts one idle minute in `count` and says what it calls for.
IdleStep CountIdleMinute(int16_t& count, int16_t limit, IdleRule rule);

}  // namespace tac
