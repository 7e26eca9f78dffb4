#include "transport/endpoint.h"

#include <gtest/gtest.h>

#include "transport/transport_error.h"

namespace tac::transport {
namespace {

TEST(Endpoint, ReadsTheFormsASysopWrites) {
  struct Case {
    const char* text;
    const char* host;
    const char* port;
  };
  const Case cases[] = {
      {"2323", "127.0.0.1", "2323"},
      {"0.0.0.0:23", "0.0.0.0", "23"},
      {"bbs.example:65535", "bbs.example", "65535"},
      {"[::1]:2323", "::1", "2323"},
  };
  for (const Case& c : cases) {
    Endpoint endpoint = ParseEndpoint(c.text, "127.0.0.1");
    EXPECT_EQ(endpoint.Host, c.host) << c.text;
    EXPECT_EQ(endpoint.Port, c.port) << c.text;
  }
  EXPECT_EQ(Describe(ParseEndpoint("[::1]:23", "x")), "[::1]:23");
}

TEST(Endpoint, RefusesWhatIsNoAddress) {
  for (const char* text : {"", "host:", ":23", "0", "65536", "host:http", "::1:23", "[::1]23",
                           "[::1", "12345678", "-5"}) {
    EXPECT_THROW(ParseEndpoint(text, "127.0.0.1"), TransportError) << text;
  }
}

}  // namespace
}  // namespace tac::transport
