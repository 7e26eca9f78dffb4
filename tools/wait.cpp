#include "tools/wait.h"

#include <utility>

#include "tools/terminal.h"

namespace tac {
namespace {

// An event that carries no key.
WaitEvent Only(WaitEventKind kind) {
  WaitEvent event;
  event.kind = kind;
  return event;
}

}  // namespace

WaitEvent Wait::Next() {
  const Resume resume = std::exchange(resume_, Resume::kFresh);
  if (resume == Resume::kHeldKey) return std::exchange(held_, WaitEvent{});
  if (resume == Resume::kSleepFirst) t_.WaitRound(watch_.until, watch_.keys != KeyWatch::kNone);
  bool looked = resume == Resume::kAfterLook;
  for (;;) {
    if (!looked) {
      if (watch_.until >= 0 && t_.clock().SecondsSinceMidnight() > watch_.until) {
        return Only(WaitEventKind::kPauseOver);
      }
      if (watch_.lookFirst) {
        if (t_.CarrierLost()) return Only(WaitEventKind::kCarrierLost);
        if (t_.TimeExpired()) return Only(WaitEventKind::kTimeUp);
        if (watch_.minute && t_.MinuteTick()) {
          resume_ = Resume::kAfterLook;
          return Only(WaitEventKind::kMinute);
        }
      }
    }
    looked = false;

    KeyRead read;
    if (watch_.keys != KeyWatch::kNone) read = t_.ReadKeys(watch_.keys == KeyWatch::kKeysAndHotKey);
    WaitEvent found{WaitEventKind::kKey, std::move(read.key), read.side};
    if (watch_.lookFirst) {
      if (!found.key.empty()) return found;
      if (t_.CarrierLost()) return Only(WaitEventKind::kCarrierLost);
    } else {
      if (t_.CarrierLost()) {
        found.kind = WaitEventKind::kCarrierLost;
        return found;
      }
      if (t_.TimeExpired()) {
        found.kind = WaitEventKind::kTimeUp;
        return found;
      }
      if (watch_.minute && t_.MinuteTick()) {
        if (found.key.empty()) {
          resume_ = Resume::kSleepFirst;
        } else {
          resume_ = Resume::kHeldKey;
          held_ = std::move(found);
        }
        return Only(WaitEventKind::kMinute);
      }
      if (!found.key.empty()) return found;
    }
    t_.WaitRound(watch_.until, watch_.keys != KeyWatch::kNone);
  }
}

}  // namespace tac
