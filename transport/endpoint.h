#pragma once
// A TCP address as a sysop writes it on a command line: "HOST:PORT", "[IPv6]:PORT", or
// a bare "PORT" for the default host.
#include <memory>
#include <string>
#include <string_view>

struct addrinfo;

namespace tac::transport {

struct Endpoint {
  std::string Host;
  std::string Port;  // digits, 1 to 65535 (0 for any, where asked for)
};

// Throws a TransportError naming the text when it is no such address. With `anyPort`,
// port 0 (the kernel picks one for a listener) is taken too.
Endpoint ParseEndpoint(std::string_view text, std::string_view defaultHost, bool anyPort = false);

// "host:port", with brackets around an IPv6 address, for messages.
std::string Describe(const Endpoint& endpoint);

struct AddressListFree {
  void operator()(addrinfo* list) const;
};
using AddressList = std::unique_ptr<addrinfo, AddressListFree>;

// The stream addresses the endpoint stands for, looked up with getaddrinfo and `flags`
// (AI_PASSIVE for a listener). Throws a TransportError when the name is not found.
AddressList Resolve(const Endpoint& endpoint, int flags = 0);

}  // namespace tac::transport
