#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tac::testing {
namespace {

std::string Extended(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

// All keys the decoder gives for `bytes` arriving at once, with the input then ended.
std::vector<std::string> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes, 0.0);
  decoder.EndOfInput();
  std::vector<std::string> keys;
  for (std::string key; !(key = decoder.Next(0.0)).empty();) keys.push_back(key);
  return keys;
}

struct TerminalKey {
  const char* terminal;
  std::string bytes;
  int code;
};

// What common terminals send for the PC's function and cursor keys.
const std::vector<TerminalKey> kTerminalKeys = {
    {"xterm F1", "\033OP", 59},
    {"xterm F2", "\033OQ", 60},
    {"xterm F3", "\033OR", 61},
    {"xterm F4", "\033OS", 62},
    {"vt220 F1", "\033[11~", 59},
    {"vt220 F2", "\033[12~", 60},
    {"vt220 F3", "\033[13~", 61},
    {"vt220 F4", "\033[14~", 62},
    {"linux F1", "\033[[A", 59},
    {"linux F2", "\033[[B", 60},
    {"linux F3", "\033[[C", 61},
    {"linux F4", "\033[[D", 62},
    {"linux F5", "\033[[E", 63},
    {"F5", "\033[15~", 63},
    {"F6", "\033[17~", 64},
    {"F7", "\033[18~", 65},
    {"F8", "\033[19~", 66},
    {"F9", "\033[20~", 67},
    {"F10", "\033[21~", 68},
    {"F11", "\033[23~", 133},
    {"F12", "\033[24~", 134},
    {"Up", "\033[A", 72},
    {"Up (application)", "\033OA", 72},
    {"Down", "\033[B", 80},
    {"Down (application)", "\033OB", 80},
    {"Right", "\033[C", 77},
    {"Right (application)", "\033OC", 77},
    {"Left", "\033[D", 75},
    {"Left (application)", "\033OD", 75},
    {"xterm Home", "\033[H", 71},
    {"xterm Home (application)", "\033OH", 71},
    {"vt220/tmux/screen Home", "\033[1~", 71},
    {"rxvt Home", "\033[7~", 71},
    {"xterm End", "\033[F", 79},
    {"xterm End (application)", "\033OF", 79},
    {"vt220/tmux/screen End", "\033[4~", 79},
    {"rxvt End", "\033[8~", 79},
    {"Insert", "\033[2~", 82},
    {"Delete", "\033[3~", 83},
    {"PgUp", "\033[5~", 73},
    {"PgDn", "\033[6~", 81},
};

TEST(KeyDecoderTest, EveryTerminalSequenceGivesItsPcKey) {
  for (const TerminalKey& key : kTerminalKeys) {
    SCOPED_TRACE(key.terminal);
    EXPECT_EQ(Decode(key.bytes + "x"), (std::vector<std::string>{Extended(key.code), "x"}));
  }
}

// A sequence arriving one byte at a time, each within the escape wait of the last.
TEST(KeyDecoderTest, SequencesArrivingInPiecesStillGiveOneKey) {
  for (const TerminalKey& key : kTerminalKeys) {
    SCOPED_TRACE(key.terminal);
    KeyDecoder decoder;
    double now = 10.0;
    std::vector<std::string> keys;
    for (char byte : key.bytes) {
      decoder.Feed(std::string(1, byte), now);
      now += 0.03;
      if (std::string k = decoder.Next(now); !k.empty()) keys.push_back(k);
    }
    now += 1.0;
    for (std::string k; !(k = decoder.Next(now)).empty();) keys.push_back(k);
    EXPECT_EQ(keys, std::vector<std::string>{Extended(key.code)});
  }
}

TEST(KeyDecoderTest, LoneEscapeIsTheEscKeyOnceNothingFollows) {
  KeyDecoder decoder;
  decoder.Feed("\033", 5.0);
  EXPECT_EQ(decoder.Next(5.0), "");
  EXPECT_EQ(decoder.Next(5.04), "");
  EXPECT_EQ(decoder.Next(5.06), "\033");
  EXPECT_EQ(decoder.Next(5.07), "");

  // The start of a sequence with no end in time: ESC, then the rest as typed keys.
  decoder.Feed("\033[", 6.0);
  EXPECT_EQ(decoder.Next(6.01), "");
  EXPECT_EQ(decoder.Next(6.1), "\033");
  EXPECT_EQ(decoder.Next(6.1), "[");

  // At the end of the input there is nothing to wait for.
  EXPECT_EQ(Decode("\033"), std::vector<std::string>{"\033"});
  EXPECT_EQ(Decode("\033\033[B"), (std::vector<std::string>{"\033", Extended(80)}));
  // ESC and a letter that starts no sequence: both keys at once.
  EXPECT_EQ(Decode("\033y"), (std::vector<std::string>{"\033", "y"}));
}

TEST(KeyDecoderTest, OrdinaryBytesLineEndsAndOddBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"LF is Enter", "a\nb", {"a", "\r", "b"}},
      {"CR LF is one Enter", "a\r\nb", {"a", "\r", "b"}},
      {"two LFs are two Enters", "\n\n", {"\r", "\r"}},
      {"two CRs are two Enters", "\r\r", {"\r", "\r"}},
      {"LF after a CR and a key", "\rx\n", {"\r", "x", "\r"}},
      {"DEL stays DEL", "\x7f", {"\x7f"}},
      {"BS and TAB", "\b\t", {"\b", "\t"}},
      {"NUL is nothing", std::string("a\0b", 3), {"a", "b"}},
      {"bytes above 127", "\x81\xff", {"\x81", "\xff"}},
      {"unknown sequences are dropped", "\033[1;5Aq\033[200~r\033Ozs", {"q", "r", "s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
}

// No sequence may be the start of another, or the longer one could never be read.
TEST(KeyDecoderTest, NoSequenceStartsAnother) {
  for (const KeySequence& a : KeySequences()) {
    for (const KeySequence& b : KeySequences()) {
      if (&a == &b) continue;
      EXPECT_FALSE(b.bytes.starts_with(a.bytes)) << a.bytes.substr(1);
    }
  }
}

}  // namespace
}  // namespace tac::testing
