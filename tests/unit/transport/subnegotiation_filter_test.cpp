#include "transport/subnegotiation_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace tac::transport {
namespace {

constexpr unsigned char kNaws = 31;
constexpr unsigned char kTtype = 24;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

const std::string kSb = Bytes({255, 250});
const std::string kSe = Bytes({255, 240});

TEST(SubnegotiationFilter, PassesShortKeptOnesWholeAndDropsTheRest) {
  const std::string naws = kSb + Bytes({kNaws, 0, 132, 0, 43}) + kSe;
  const std::string longName = kSb + Bytes({kTtype, 0}) + std::string(300, 'Q') + kSe;
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain keys", "abc", "abc"},
      {"commands and doubled 255s", "a" + Bytes({255, 251, 1, 255, 255, 255, 241}) + "b",
       "a" + Bytes({255, 251, 1, 255, 255, 255, 241}) + "b"},
      {"a window size between keys", "a" + naws + "b", "a" + naws + "b"},
      {"a doubled 255 in a kept body", kSb + Bytes({kNaws, 0, 255, 255, 0, 24}) + kSe,
       kSb + Bytes({kNaws, 0, 255, 255, 0, 24}) + kSe},
      {"an option gvhost does not use (compression)", "a" + kSb + Bytes({86}) + kSe + "b", "ab"},
      {"one over the bound", "a" + longName + "b", "ab"},
      {"IAC SE inside a WILL is no end", Bytes({255, 251, 240}) + "x",
       Bytes({255, 251, 240}) + "x"},
      {"a command cuts one short", kSb + Bytes({kTtype, 0}) + "QQ" + Bytes({255, 241}) + "x",
       Bytes({255, 241}) + "x"},
      {"a new one cuts one short",
       kSb + Bytes({kTtype, 0}) + "QQ" + kSb + Bytes({kTtype, 0}) + "VT" + kSe + "x",
       kSb + Bytes({kTtype, 0}) + "VT" + kSe + "x"},
  };
  for (const Case& c : cases) {
    SubnegotiationFilter filter({kNaws, kTtype});
    EXPECT_EQ(filter.Filter(c.in), c.out) << c.what;
    // Byte by byte, the same comes out.
    SubnegotiationFilter slow({kNaws, kTtype});
    std::string out;
    for (char byte : c.in) out += slow.Filter(std::string(1, byte));
    EXPECT_EQ(out, c.out) << c.what << ", byte by byte";
  }
}

// A hundred kilobytes of one subnegotiation, in pieces: none of it comes out, and what
// follows it does.
TEST(SubnegotiationFilter, AHugeOneIsDroppedWholeAcrossReads) {
  SubnegotiationFilter filter({kNaws, kTtype});
  std::string out = filter.Filter(kSb + Bytes({kTtype, 0}));
  for (int i = 0; i < 25; ++i) out += filter.Filter(std::string(4096, 'Q'));
  out += filter.Filter(kSe + "x");
  EXPECT_EQ(out, "x");
}

}  // namespace
}  // namespace tac::transport
