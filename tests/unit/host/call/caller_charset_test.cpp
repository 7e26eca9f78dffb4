// The door's CP437 for a caller on a UTF-8 terminal, both ways.
#include <gtest/gtest.h>

#include <string>

#include "host/call/caller_charset.h"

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

TEST(NameInCp437, DropFileNamesInUtf8BecomeThePcsBytes) {
  struct Case {
    const char* given;
    const char* stored;
  };
  const Case cases[] = {
      {"Jos\xC3\xA9", "Jos\x82"},  // é
      {"\xC3\x85sa M\xC3\xBCller", "\x8fsa M\x81ller"},
      {"Zo\xC3\xAB \xE2\x98\x83", "Zo\x89 ?"},  // a snowman has no CP437 form
      {"\xE4\xB8\xAD", "?"},
      {"plain", "plain"},
      {"Jos\x82", "Jos\x82"},  // no UTF-8: CP437 already
      {"Jos\xC3", "Jos\xC3"},  // cut short: kept as it is
  };
  for (const Case& c : cases) EXPECT_EQ(NameInCp437(c.given), c.stored) << c.given;
}

}  // namespace
}  // namespace tac::host
