// The door's CP437 for a caller on a UTF-8 terminal, both ways.
#include <gtest/gtest.h>

#include <string>

#include "host/caller_charset.h"

namespace tac::host {
namespace {

TEST(Utf8Caller, ThePcCharactersGoOutAsUtf8AndControlsStay) {
  Utf8Caller caller;
  // A box corner, a line, a block; ESC sequences, CR LF and BS untouched.
  EXPECT_EQ(caller.ToCaller("\xC9\xCD\xDB\x1b[1;33mA\r\n\b"),
            "\u2554\u2550\u2588\x1b[1;33mA\r\n\b");
}

TEST(Utf8Caller, TypedCharactersComeBackAsTheirCp437Bytes) {
  struct Case {
    const char* what;
    std::string typed;
    std::string door;
  };
  const Case cases[] = {
      {"ASCII and controls", "Hi\r\x1b[A", "Hi\r\x1b[A"},
      {"e acute", "caf\u00e9", "caf\x82"},
      {"no CP437 form", "\u20ac!", "!"},
      {"stray continuation byte", "\x80x", "x"},
      {"broken sequence", "\xC3x", "x"},
  };
  for (const Case& c : cases) {
    Utf8Caller caller;
    EXPECT_EQ(caller.FromCaller(c.typed), c.door) << c.what;
  }
}

TEST(Utf8Caller, ACharacterSplitBetweenReadsIsKeptForTheNext) {
  Utf8Caller caller;
  EXPECT_EQ(caller.FromCaller("a\xC3"), "a");
  EXPECT_EQ(caller.FromCaller("\xA9"), "\x82");
}

}  // namespace
}  // namespace tac::host
