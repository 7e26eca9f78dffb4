#pragma once
// The bytes a program wrote to its console, read back from the pty.
#include <string>

namespace tac::e2e {

// As the program wrote them: the pty turns each LF into CR LF.
inline std::string Written(const std::string& raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

}  // namespace tac::e2e
