#pragma once
// Named points inside the saves, where the crash tests stop a real program to kill it or
// to let another one run. Only the environment variable TACBOARD_STOP_AT arms them; a
// sysop never sets it, and without it a point costs one comparison.
#include <string_view>

namespace tac {

// When TACBOARD_STOP_AT equals `name`: writes "[stopped at <name>]" to standard error
// and stops this process with SIGSTOP (a SIGCONT carries on). Otherwise nothing.
void StopPoint(std::string_view name);

}  // namespace tac
