#include "tests/fakes/fake_console.h"

namespace tac::testing {

std::string FakeConsole::ReadKey() {
  if (keys.empty()) return "";
  std::string key = keys.front();
  keys.pop_front();
  return key;
}

void FakeConsole::Type(std::string_view typed) {
  for (char c : typed) keys.emplace_back(1, c);
}

}  // namespace tac::testing
