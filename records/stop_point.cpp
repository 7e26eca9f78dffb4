#include "records/stop_point.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tac {

void StopPoint(std::string_view name) {
  static const char* const armed = std::getenv("TACBOARD_STOP_AT");
  if (armed == nullptr || name != armed) return;
  const std::string note = "[stopped at " + std::string(name) + "]";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, note.data(), note.size());
  raise(SIGSTOP);
}

}  // namespace tac
