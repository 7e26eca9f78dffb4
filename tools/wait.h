#pragma once
// The one wait of the toolkit and the programs: a loop asks Next for the next event of
// what it watches (a key and the side it came from, the carrier lost, the time up, the
// minute, the end of a pause) and acts on it. Between events it sleeps in WaitRound, so
// no wait spins and the fake clock of the tests sees every one.
#include <string>

namespace tac {

class Terminal;

enum class KeySide { kNone, kCaller, kLocal };

// Which keys a wait reads.
enum class KeyWatch {
  kNone,           // none: they stay queued for the next read (a pause)
  kKeys,           // either side's, the caller's winning when both type at once
  kKeysAndHotKey,  // the same, and the sysop's hot key ends the program
};

struct Watch {
  KeyWatch keys = KeyWatch::kKeys;
  bool minute = false;  // the minute change is an event
  double until = -1;    // a time of day in seconds: past it, the pause is over
  // The carrier, the time and the minute are looked at before the key is read (and the
  // carrier again after it, as a read may find the line hung up); otherwise after, a key
  // read in the same round coming with the event.
  bool lookFirst = false;
};

enum class WaitEventKind { kKey, kCarrierLost, kTimeUp, kMinute, kPauseOver };

struct WaitEvent {
  WaitEventKind kind = WaitEventKind::kKey;
  std::string key;  // the key read in the round, "" for none
  KeySide side = KeySide::kNone;
};

// One wait loop's events. After a minute event the round goes on where it stopped: a key
// read with it comes next, and a round that read none sleeps before the next.
class Wait {
 public:
  Wait(Terminal& terminal, Watch watch) : t_(terminal), watch_(watch) {}
  WaitEvent Next();

 private:
  enum class Resume { kFresh, kHeldKey, kAfterLook, kSleepFirst };

  Terminal& t_;
  Watch watch_;
  Resume resume_ = Resume::kFresh;
  WaitEvent held_;
};

}  // namespace tac
