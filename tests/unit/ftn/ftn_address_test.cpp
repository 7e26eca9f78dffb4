// FTN addresses read from the settings and from messages, and written back.
#include "ftn/ftn_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tac::ftn {
namespace {

TEST(FtnAddress, ParsesAndFormats) {
  struct Case {
    const char* text;
    std::optional<FtnAddress> address;
    const char* formatted;
  } cases[] = {
      {"21:1/101", FtnAddress{21, 1, 101, 0}, "21:1/101"},
      {"21:1/101.9", FtnAddress{21, 1, 101, 9}, "21:1/101.9"},
      {"2:5020/1@fidonet", FtnAddress{2, 5020, 1, 0}, "2:5020/1"},
      {"65535:65535/65535.65535", FtnAddress{65535, 65535, 65535, 65535},
       "65535:65535/65535.65535"},
      {"21:1/101.0", FtnAddress{21, 1, 101, 0}, "21:1/101"},
      {"0:1/101", std::nullopt, ""},
      {"21:1/65536", std::nullopt, ""},
      {"21:1", std::nullopt, ""},
      {"21:1/101.", std::nullopt, ""},
      {"21:1/101 ", std::nullopt, ""},
      {"21:-1/101", std::nullopt, ""},
      {"21:1/101@", std::nullopt, ""},
      {"21:1/101@net/../x", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::optional<FtnAddress> read = ParseFtnAddress(c.text);
    EXPECT_EQ(read, c.address) << c.text;
    if (read) {
      EXPECT_EQ(FormatFtnAddress(*read), c.formatted) << c.text;
    }
  }
}

}  // namespace
}  // namespace tac::ftn
