#include "transport/transport_error.h"

#include <cerrno>
#include <cstring>

namespace tac::transport {

TransportError ErrnoError(const std::string& what) {
  return TransportError(what + ": " + std::strerror(errno));
}

}  // namespace tac::transport
