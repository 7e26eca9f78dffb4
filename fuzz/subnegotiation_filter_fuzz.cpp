// A telnet caller's stream, in pieces, before libtelnet parses it. What comes out is
// never longer than what went in, holds no subnegotiation but whole short ones of the
// options kept, comes out the same however the stream was cut, and passes through the
// filter a second time unchanged. Bytes without IAC (255) pass exactly.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "transport/subnegotiation_filter.h"

namespace {

using tac::transport::SubnegotiationFilter;

constexpr unsigned char kNaws = 31;
constexpr unsigned char kTtype = 24;

// Every IAC SB in `out` starts a kept option's subnegotiation, ended by IAC SE within
// the bound.
void CheckSubnegotiations(const std::string& out) {
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (static_cast<unsigned char>(out[i]) != 255) continue;
    const auto next = static_cast<unsigned char>(out[i + 1]);
    if (next >= 251 && next <= 254) {  // WILL, WONT, DO, DONT and their option (even 255)
      i += 2;
      continue;
    }
    if (next != 250) {  // a doubled 255 or a command of its own
      ++i;
      continue;
    }
    FUZZ_CHECK(i + 2 < out.size());
    const auto option = static_cast<unsigned char>(out[i + 2]);
    FUZZ_CHECK(option == kNaws || option == kTtype);
    size_t end = i + 3;
    while (end + 1 < out.size() && !(static_cast<unsigned char>(out[end]) == 255 &&
                                     static_cast<unsigned char>(out[end + 1]) == 240)) {
      end += static_cast<unsigned char>(out[end]) == 255 ? 2 : 1;
    }
    FUZZ_CHECK(end + 1 < out.size());
    FUZZ_CHECK(end - (i + 3) <= SubnegotiationFilter::kLongestKept + 1);
    i = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const size_t piece = input.Byte() % 16 + 1;
  const std::string stream = input.Rest();

  SubnegotiationFilter whole({kNaws, kTtype});
  const std::string out = whole.Filter(stream);
  SubnegotiationFilter cut({kNaws, kTtype});
  std::string pieces;
  for (size_t at = 0; at < stream.size(); at += piece)
    pieces += cut.Filter(stream.substr(at, piece));

  FUZZ_CHECK(pieces == out);
  FUZZ_CHECK(out.size() <= stream.size());
  if (stream.find('\xff') == std::string::npos) FUZZ_CHECK(out == stream);
  CheckSubnegotiations(out);
  SubnegotiationFilter again({kNaws, kTtype});
  FUZZ_CHECK(again.Filter(out) == out);
  return 0;
}
