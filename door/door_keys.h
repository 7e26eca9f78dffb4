#pragma once
// The door's waits for a key, as its screens use them. Each wait watches the carrier,
// the time limit and the caller's inactivity, and ends the session instead of returning
// when one of them runs out.
#include <string>

namespace tac {

class DoorKeys {
 public:
  // The next key from either side.
  virtual std::string WaitKey() = 0;
  // Any key, the idle count starting afresh first.
  virtual void WaitAnyKey() = 0;
  // The closing screen at the end of the caller's time.
  [[noreturn]] virtual void TimeOverEnd() = 0;

 protected:
  ~DoorKeys() = default;
};

}  // namespace tac
