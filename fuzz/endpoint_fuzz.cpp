// A TCP address as a sysop may type it after --connect or --listen: "HOST:PORT",
// "[IPv6]:PORT" or a bare port. An address is refused with a message or read as a host
// and a port of 1 to 65535 (0 too for a listener, which reads every other address the
// same), and its description reads back as the same address.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "transport/endpoint.h"
#include "transport/transport_error.h"

namespace {

std::optional<tac::transport::Endpoint> Parse(const std::string& text, bool anyPort) {
  try {
    return tac::transport::ParseEndpoint(text, "localhost", anyPort);
  } catch (const tac::transport::TransportError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<tac::transport::Endpoint> listener = Parse(text, true);
  const std::optional<tac::transport::Endpoint> parsed = Parse(text, false);
  if (listener && std::stol(listener->Port) != 0) {
    FUZZ_CHECK(parsed && parsed->Host == listener->Host && parsed->Port == listener->Port);
  }
  if (!parsed) {
    FUZZ_CHECK(!listener || std::stol(listener->Port) == 0);
    return 0;
  }
  const tac::transport::Endpoint& endpoint = *parsed;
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
