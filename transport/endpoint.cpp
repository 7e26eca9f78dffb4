#include "transport/endpoint.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>

#include "transport/transport_error.h"

namespace tac::transport {
namespace {

bool IsPort(std::string_view text, bool anyPort) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    return false;
  }
  long value = std::stol(std::string(text));
  return value >= (anyPort ? 0 : 1) && value <= 65535;
}

}  // namespace

Endpoint ParseEndpoint(std::string_view text, std::string_view defaultHost, bool anyPort) {
  Endpoint endpoint;
  std::string_view host = defaultHost;
  std::string_view port = text;
  if (text.starts_with('[')) {
    size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      throw TransportError("\"" + std::string(text) + "\" is not [ADDRESS]:PORT");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else if (size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) {
      throw TransportError("\"" + std::string(text) + "\": an IPv6 address goes in brackets");
    }
  }
  if (host.empty()) throw TransportError("\"" + std::string(text) + "\" names no host");
  if (!IsPort(port, anyPort)) {
    throw TransportError("\"" + std::string(text) + "\" needs a port number from 1 to 65535");
  }
  endpoint.Host = host;
  endpoint.Port = port;
  return endpoint;
}

std::string Describe(const Endpoint& endpoint) {
  bool v6 = endpoint.Host.find(':') != std::string::npos;
  return (v6 ? "[" + endpoint.Host + "]" : endpoint.Host) + ":" + endpoint.Port;
}

void AddressListFree::operator()(addrinfo* list) const {
  freeaddrinfo(list);
}

AddressList Resolve(const Endpoint& endpoint, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  int error = getaddrinfo(endpoint.Host.c_str(), endpoint.Port.c_str(), &hints, &found);
  if (error != 0) {
    throw TransportError("cannot find " + Describe(endpoint) + ": " + gai_strerror(error));
  }
  return AddressList(found);
}

}  // namespace tac::transport
