#include "transport/subnegotiation_filter.h"

namespace tac::transport {
namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;

}  // namespace

SubnegotiationFilter::SubnegotiationFilter(std::initializer_list<unsigned char> kept) {
  for (unsigned char option : kept) kept_[option] = true;
}

std::string SubnegotiationFilter::Filter(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) Take(static_cast<unsigned char>(byte), out);
  return out;
}

void SubnegotiationFilter::Take(unsigned char byte, std::string& out) {
  switch (state_) {
    case State::kData:
      if (byte == kIac) {
        state_ = State::kIac;  // what it starts is known from the next byte
      } else {
        out += static_cast<char>(byte);
      }
      return;
    case State::kIac:
      if (byte == kSb) {
        state_ = State::kSbOption;
        return;
      }
      out += static_cast<char>(kIac);
      out += static_cast<char>(byte);
      state_ = byte >= kWill && byte <= kDont ? State::kOption : State::kData;
      return;
    case State::kOption:
      out += static_cast<char>(byte);
      state_ = State::kData;
      return;
    case State::kSbOption:
      keeping_ = kept_[byte];
      held_.clear();
      if (keeping_)
        held_ = {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(byte)};
      state_ = State::kSbData;
      return;
    case State::kSbData:
      if (byte == kIac) {
        state_ = State::kSbIac;
      } else if (keeping_) {
        held_ += static_cast<char>(byte);
      }
      break;
    case State::kSbIac:
      if (byte == kSe) {
        EndSubnegotiation(out);
        state_ = State::kData;
        return;
      }
      if (byte == kIac) {  // a 255 of the body, doubled
        if (keeping_) held_.append(2, static_cast<char>(kIac));
        state_ = State::kSbData;
        break;
      }
      // A command inside a subnegotiation cuts it short, as libtelnet reads it: the
      // part before is dropped and the command taken as one.
      keeping_ = false;
      held_.clear();
      state_ = State::kIac;
      Take(byte, out);
      return;
  }
  if (keeping_ && held_.size() > kLongestKept) {
    keeping_ = false;  // too long for what it claims to be: dropped to its end
    held_.clear();
  }
}

void SubnegotiationFilter::EndSubnegotiation(std::string& out) {
  if (keeping_) {
    out += held_;
    out += static_cast<char>(kIac);
    out += static_cast<char>(kSe);
  }
  keeping_ = false;
  held_.clear();
}

}  // namespace tac::transport
