#pragma once
// The caller's telnet stream with its subnegotiations sorted before libtelnet parses it:
// a subnegotiation of an option gvhost uses (window size, terminal type) is passed on
// whole once its end has come, and only while it is short; any other, and one that runs
// past the bound, is dropped whole, so that neither its bytes nor a half of it reach the
// door and libtelnet's own buffer never fills. Everything outside a subnegotiation
// passes as it came.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tac::transport {

class SubnegotiationFilter {
 public:
  // Longer than any window size or terminal type a client sends.
  static constexpr size_t kLongestKept = 256;

  explicit SubnegotiationFilter(std::initializer_list<unsigned char> kept);

  // The bytes for the telnet parser, in order; a subnegotiation is held until it ends.
  std::string Filter(std::string_view bytes);

 private:
  enum class State { kData, kIac, kOption, kSbOption, kSbData, kSbIac };
  void Take(unsigned char byte, std::string& out);
  void EndSubnegotiation(std::string& out);

  bool kept_[256] = {};
  State state_ = State::kData;
  bool keeping_ = false;  // the subnegotiation under way is passed on at its end
  std::string held_;      // IAC SB option and its body so far
};

}  // namespace tac::transport
