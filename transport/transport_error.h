#pragma once
// A caller who cannot be served: a handle that is no socket, a connection refused, an
// address that does not parse. The message says which and why, for the BBS's log.
#include <stdexcept>
#include <string>

namespace tac::transport {

class TransportError : public std::runtime_error {
 public:
  explicit TransportError(const std::string& what) : std::runtime_error(what) {}
};

// The message with ": " and strerror(errno) after it.
TransportError ErrnoError(const std::string& what);

}  // namespace tac::transport
