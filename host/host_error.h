#pragma once
// A failure of the host stand-in that the user can act on: bad arguments, a name the index
// cannot hold, a drop file that cannot be read. main prints it after "gvhost: ".
#include <stdexcept>
#include <string>

namespace tac::host {

class HostError : public std::runtime_error {
 public:
  explicit HostError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace tac::host
