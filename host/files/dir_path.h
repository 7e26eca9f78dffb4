#pragma once
// Names of the host's files: a name inside a directory, the current one when none is given.
#include <string>
#include <string_view>

namespace tac::host {

inline std::string InDir(const std::string& dir, std::string_view name) {
  std::string base = dir.empty() ? "." : dir;
  if (base.back() != '/') base += '/';
  return base + std::string(name);
}

}  // namespace tac::host
