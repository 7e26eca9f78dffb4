#include "console/info_request.h"

#include <cstdio>
#include <string>

namespace tac {

std::string_view TacboardVersion() {
  return TACBOARD_VERSION;
}

bool AnswerInfoRequest(int argc, const char* const* argv, std::string_view name,
                       std::string_view usage) {
  if (argc != 2) return false;
  const std::string_view arg = argv[1];
  std::string answer;
  if (arg == "--help") {
    answer = usage;
  } else if (arg == "--version") {
    answer = std::string(name) + " " + std::string(TacboardVersion()) + "\n";
  } else {
    return false;
  }
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace tac
