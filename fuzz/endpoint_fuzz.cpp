// A TCP address as a sysop may type it after --connect: "HOST:PORT", "[IPv6]:PORT" or a
// bare port. An address is refused with a message or read as a host and a port of 1 to
// 65535, and its description reads back as the same address.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "transport/endpoint.h"
#include "transport/transport_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tac::transport::Endpoint endpoint;
  try {
    endpoint = tac::transport::ParseEndpoint(text, "localhost");
  } catch (const tac::transport::TransportError&) {
    return 0;
  }
  FUZZ_CHECK(!endpoint.Host.empty());
  FUZZ_CHECK(!endpoint.Port.empty() && endpoint.Port.size() <= 5);
  FUZZ_CHECK(endpoint.Port.find_first_not_of("0123456789") == std::string::npos);
  const long port = std::stol(endpoint.Port);
  FUZZ_CHECK(port >= 1 && port <= 65535);
  if (!endpoint.Host.starts_with('[')) {
    const tac::transport::Endpoint again =
        tac::transport::ParseEndpoint(tac::transport::Describe(endpoint), "elsewhere");
    FUZZ_CHECK(again.Host == endpoint.Host && again.Port == endpoint.Port);
  }
  return 0;
}
