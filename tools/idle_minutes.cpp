#include "tools/idle_minutes.h"

namespace tac {

IdleStep CountIdleMinute(int16_t& count, int16_t limit, IdleRule rule) {
  const bool warnFirst = rule == IdleRule::kWarnBeforeLimit;
  if (!warnFirst && limit == 0) return IdleStep::kNone;
  ++count;
  if (warnFirst ? count >= limit : count > limit) return IdleStep::kEnd;
  if (count == (warnFirst ? limit - 1 : limit)) return IdleStep::kWarn;
  return IdleStep::kNone;
}

}  // namespace tac
