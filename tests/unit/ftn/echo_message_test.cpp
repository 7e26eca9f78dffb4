// The public message as an echomail message: the text on the wire line for line, read
// back as written, caller lines that look like control lines escaped and restored, an
// anonymous author nowhere in the packet, the character sets a tosser may hand on, and
// the messages that are refused.
#include "ftn/echo_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tac::ftn {
namespace {

constexpr std::time_t kTime = 1799010245;  // 2027-01-03 21:04:05 UTC
const FtnAddress kBoss{21, 1, 101, 0};

EchoMessage Sample() {
  EchoMessage message;
  message.area = "TACBOARD";
  message.origin = {21, 1, 101, 9};
  message.serial = 0x00c0ffee;
  message.utcTime = kTime;
  message.author = "Ann Example";
  message.bbsName = "The Gavelin BBS";
  message.lines = {"Hello from 101!", "Second line"};
  return message;
}

TEST(EchoMessage, WireTextIsTheDocumentedForm) {
  const PackedMessage packed = EncodeEchoMessage(Sample(), kBoss);
  EXPECT_EQ(packed.text,
            "AREA:TACBOARD\r"
            "\x01MSGID: 21:1/101.9 00c0ffee\r"
            "\x01"
            "CHRS: UTF-8 4\r"
            "\x01TZUTC: 0000\r"
            "\x01TACBOARD: 1 00c0ffee 2027-01-03T21:04:05Z 21:1/101.9 named\r"
            "Hello from 101!\r"
            "Second line\r"
            "---\r"
            " * Origin: The Gavelin BBS (21:1/101.9)\r");
  EXPECT_EQ(packed.from, "Ann Example");
  EXPECT_EQ(packed.to, "All");
  EXPECT_EQ(packed.subject, "Tacboard");
  EXPECT_EQ(packed.dateTime, "03 Jan 27  21:04:05");
  EXPECT_EQ(packed.origNode, 101);
  EXPECT_EQ(packed.origNet, 1);
  EXPECT_EQ(packed.destNode, 101);
  EXPECT_EQ(packed.destNet, 1);
  EXPECT_EQ(packed.attribute, 0);
}

void ExpectSame(const EchoMessage& read, const EchoMessage& written) {
  EXPECT_EQ(read.area, written.area);
  EXPECT_EQ(read.origin, written.origin);
  EXPECT_EQ(read.serial, written.serial);
  EXPECT_EQ(read.utcTime, written.utcTime);
  EXPECT_EQ(read.author, written.author);
  EXPECT_EQ(read.anonymous, written.anonymous);
  EXPECT_EQ(read.bbsName, written.bbsName);
  EXPECT_EQ(read.lines, written.lines);
}

std::optional<EchoMessage> RoundTrip(const EchoMessage& message, std::string* why) {
  // Through a whole packet, as the network carries it.
  Packet packet;
  packet.header.from = message.origin;
  packet.header.to = kBoss;
  packet.messages.push_back(EncodeEchoMessage(message, kBoss));
  const std::optional<Packet> read = DecodePacket(EncodePacket(packet), why);
  if (!read || read->messages.size() != 1) return std::nullopt;
  return DecodeEchoMessage(read->messages.front(), why);
}

TEST(EchoMessage, ReadsBackWhatItWrote) {
  EchoMessage cp437 = Sample();
  cp437.author =
      "J\x94rg \x8E"
      "berl";  // Jörg Äberl
  cp437.bbsName = "\xC9\xCD BBS \xCD\xBB (Gavelin)";
  cp437.lines = {"\x01\x02\x1B[1;33mcolour\x1B[0m \xB0\xB1\xB2\xDB", "", "a\rb\nc", "\xFF"};
  EchoMessage noLines = Sample();
  noLines.lines.clear();
  noLines.serial = 0xFFFFFFFF;
  noLines.origin = {65535, 65535, 65535, 65535};
  EchoMessage anonymous = Sample();
  anonymous.anonymous = true;
  anonymous.author.clear();
  for (const EchoMessage* message : {&cp437, &noLines, &anonymous}) {
    std::string why;
    const std::optional<EchoMessage> read = RoundTrip(*message, &why);
    ASSERT_TRUE(read) << why;
    ExpectSame(*read, *message);
  }
}

// Each caller line that would read as a control line goes out marked with a leading
// no-break space (and a line that starts with one gets one more), and comes back as it
// was typed.
TEST(EchoMessage, ControlLookingLinesAreEscapedAndRestored) {
  const std::string nbsp = "\xC2\xA0";
  struct Case {
    std::string line, wire;
  } cases[] = {
      {"\x01MSGID: 1:2/3 00000001", nbsp + "\x01MSGID: 1:2/3 00000001"},
      {"AREA:OTHER", nbsp + "AREA:OTHER"},
      {"area:other", nbsp + "area:other"},
      {"SEEN-BY: 1/100", nbsp + "SEEN-BY: 1/100"},
      {"seen-by: 1/100", nbsp + "seen-by: 1/100"},
      {"---", nbsp + "---"},
      {"--- the end", nbsp + "--- the end"},
      {" * Origin: Elsewhere (1:2/3)", nbsp + " * Origin: Elsewhere (1:2/3)"},
      {"\xFF", nbsp + nbsp},
      {"\xFF---", nbsp + nbsp + "---"},
      {"\xFF\xFFx", nbsp + nbsp + nbsp + "x"},
      {"-- two dashes", "-- two dashes"},
      {"x---", "x---"},
      {" AREA:X", " AREA:X"},
      {"* Origin: no blank first", "* Origin: no blank first"},
      {"mid\x01line", "mid\x01line"},
  };
  for (const Case& c : cases) {
    EchoMessage message = Sample();
    message.lines = {c.line};
    const PackedMessage packed = EncodeEchoMessage(message, kBoss);
    EXPECT_NE(packed.text.find("named\r" + c.wire + "\r---\r"), std::string::npos) << c.line;
    std::string why;
    const std::optional<EchoMessage> read = DecodeEchoMessage(packed, &why);
    ASSERT_TRUE(read) << c.line << ": " << why;
    EXPECT_EQ(read->lines, std::vector<std::string>{c.line});
  }
}

// An anonymous author's name is nowhere in the packet's bytes: not in From, not in a
// kludge, not in a line; the far side reads an anonymous message.
TEST(EchoMessage, AnonymousAuthorIsNowhereInThePacket) {
  EchoMessage message = Sample();
  message.anonymous = true;
  message.author = "Zelda Hiddenname";
  Packet packet;
  packet.header.from = message.origin;
  packet.header.to = kBoss;
  packet.messages.push_back(EncodeEchoMessage(message, kBoss));
  const std::string bytes = EncodePacket(packet);
  for (const char* part : {"Zelda", "Hiddenname", "zelda", "ZELDA"}) {
    EXPECT_EQ(bytes.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(packet.messages[0].from, "anonymous");
  const std::optional<EchoMessage> read = DecodeEchoMessage(packet.messages[0]);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->anonymous);
  EXPECT_EQ(read->author, "");
}

// A caller really named "anonymous" is named, not anonymous.
TEST(EchoMessage, TheTacboardLineSaysWhetherTheAuthorIsNamed) {
  EchoMessage message = Sample();
  message.author = "anonymous";
  const std::optional<EchoMessage> read = DecodeEchoMessage(EncodeEchoMessage(message, kBoss));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->anonymous);
  EXPECT_EQ(read->author, "anonymous");
}

TEST(EchoMessage, FromIsCutTo35BytesOnAWholeCharacter) {
  EchoMessage message = Sample();
  message.author = std::string(17, '\x8E');  // 17 x "Ä", 2 bytes each in UTF-8
  message.author += "\x8E";                  // the 18th would end at byte 36
  EXPECT_EQ(EncodeEchoMessage(message, kBoss).from.size(), 34u);
  message.author = std::string(40, 'a');
  EXPECT_EQ(EncodeEchoMessage(message, kBoss).from, std::string(35, 'a'));
  message.author = "  Bob   ";  // blanks around are not the name
  EXPECT_EQ(EncodeEchoMessage(message, kBoss).from, "Bob");
}

// A message as a tosser of another kind might pass it on: in another character set.
PackedMessage Foreign(const std::string& chrs, const std::string& from, const std::string& line,
                      const std::string& bbs) {
  PackedMessage packed;
  packed.from = from;
  packed.text = "AREA:TACBOARD\r\x01MSGID: 21:1/102.9 00000002\r" + chrs +
                "\x01TACBOARD: 1 00000002 2027-01-03T21:04:05Z 21:1/102.9 named\r" + line +
                "\r---\r * Origin: " + bbs + " (21:1/102.9)\r";
  return packed;
}

TEST(EchoMessage, ReadsTheCharacterSetsATosserMayHandOn) {
  struct Case {
    const char* name;
    std::string chrs, from, line, bbs;
    std::string author, text, bbsName;
  } cases[] = {
      {"UTF-8",
       "\x01"
       "CHRS: UTF-8 4\r",
       "J\xC3\xB6rg", "\xE2\x96\x91 caf\xC3\xA9 \xE2\x82\xAC", "B\xC3\xA4r", "J\x94rg",
       "\xB0 caf\x82 ?", "B\x84r"},
      {"UTF-8 malformed",
       "\x01"
       "CHRS: UTF-8 4\r",
       "J\xF6rg", "a\xC3(\xE2\x82", "B", "J?rg", "a?(??", "B"},
      {"CP437",
       "\x01"
       "CHRS: CP437 2\r",
       "J\x94rg", "\xB0 caf\x82", "B\x84r", "J\x94rg", "\xB0 caf\x82", "B\x84r"},
      {"IBMPC",
       "\x01"
       "CHRS: IBMPC 2\r",
       "J\x94rg", "\xB0", "B", "J\x94rg", "\xB0", "B"},
      {"none means CP437", "", "J\x94rg", "\xB0", "B", "J\x94rg", "\xB0", "B"},
      {"LATIN-1",
       "\x01"
       "CHRS: LATIN-1 2\r",
       "J\xF6rg", "caf\xE9 \xA4 \x80", "B\xE4r", "J\x94rg", "caf\x82 ? ?", "B\x84r"},
      {"ISO-8859-1",
       "\x01"
       "CHRS: ISO-8859-1 2\r",
       "J\xF6rg", "\xA0---", "B", "J\x94rg", "---", "B"},
      {"older CHARSET",
       "\x01"
       "CHARSET: LATIN-1 2\r",
       "J\xF6rg", "x", "B", "J\x94rg", "x", "B"},
      {"unknown set keeps ASCII",
       "\x01"
       "CHRS: KOI8-R 2\r",
       "\xEA\xCF", "ab\xC1", "B", "??", "ab?", "B"},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::optional<EchoMessage> read =
        DecodeEchoMessage(Foreign(c.chrs, c.from, c.line, c.bbs), &why);
    ASSERT_TRUE(read) << c.name << ": " << why;
    EXPECT_EQ(read->author, c.author) << c.name;
    EXPECT_EQ(read->lines, std::vector<std::string>{c.text}) << c.name;
    EXPECT_EQ(read->bbsName, c.bbsName) << c.name;
  }
}

// What the tossers add on the way (SEEN-BY, PATH, their own kludges, a line feed after
// each CR) is not the message's.
TEST(EchoMessage, SkipsWhatTheNetworkAdds) {
  PackedMessage packed = EncodeEchoMessage(Sample(), kBoss);
  std::string text;
  for (char c : packed.text) {
    text.push_back(c);
    if (c == '\r') text.push_back('\n');
  }
  packed.text = "AREA:TACBOARD\r\x01PID: Other 1.0\r" + text.substr(15) +
                "SEEN-BY: 1/100 101 102\r\x01PATH: 1/101 100\r";
  std::string why;
  const std::optional<EchoMessage> read = DecodeEchoMessage(packed, &why);
  ASSERT_TRUE(read) << why;
  ExpectSame(*read, Sample());
}

TEST(EchoMessage, RefusesWhatIsNotATacboardMessage) {
  const std::string good = EncodeEchoMessage(Sample(), kBoss).text;
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string manyLines = good;
  for (size_t i = 0; i < kMostEchoLines; ++i) manyLines.insert(manyLines.find("---"), "x\r");
  struct Case {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"netmail", good.substr(14), "no AREA line: not an echomail message"},
      {"empty", "", "no AREA line: not an echomail message"},
      {"empty tag", replaced("AREA:TACBOARD", "AREA:"),
       "an AREA line without a tag that can be one"},
      {"tag with a blank", replaced("AREA:TACBOARD", "AREA:TAC BOARD"),
       "an AREA line without a tag that can be one"},
      {"no Tacboard line", replaced("\x01TACBOARD:", "\x01OTHER:"),
       "no Tacboard line: not a Tacboard message"},
      {"two Tacboard lines", replaced("Hello", "\x01TACBOARD: 1\rHello"), "two Tacboard lines"},
      {"later version", replaced("TACBOARD: 1 ", "TACBOARD: 2 "),
       "a Tacboard line of a version this program does not know"},
      {"short serial", replaced("1 00c0ffee", "1 c0ffee"), "a garbled Tacboard line"},
      {"no time", replaced("2027-01-03T21:04:05Z ", ""), "a garbled Tacboard line"},
      {"local time", replaced("21:04:05Z", "21:04:05+01"), "a garbled Tacboard line"},
      {"no such day", replaced("2027-01-03", "2027-02-30"), "a garbled Tacboard line"},
      {"bad origin", replaced("05Z 21:1/101.9", "05Z 21:1/x"), "a garbled Tacboard line"},
      {"neither named nor anonymous", replaced(" named\r", " secret\r"), "a garbled Tacboard line"},
      {"no MSGID", replaced("\x01MSGID:", "\x01MSGNO:"), "no MSGID"},
      {"two MSGIDs", replaced("Hello", "\x01MSGID: 21:1/101.9 00c0ffee\rHello"), "two MSGID lines"},
      {"MSGID of another serial", replaced("101.9 00c0ffee", "101.9 00c0fff0"),
       "a MSGID other than the Tacboard line's"},
      {"MSGID of another origin", replaced("MSGID: 21:1/101.9", "MSGID: 21:1/101.8"),
       "a MSGID other than the Tacboard line's"},
      {"too many lines", manyLines, "more than 100 lines"},
      {"line too long", replaced("Hello", std::string(kLongestEchoLine + 1, 'h')),
       "a line longer than 200 characters"},
  };
  for (const Case& c : cases) {
    PackedMessage packed = EncodeEchoMessage(Sample(), kBoss);
    packed.text = c.text;
    std::string why;
    EXPECT_FALSE(DecodeEchoMessage(packed, &why)) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  PackedMessage nameless = EncodeEchoMessage(Sample(), kBoss);
  nameless.from.clear();
  std::string why;
  EXPECT_FALSE(DecodeEchoMessage(nameless, &why));
  EXPECT_EQ(why, "a named message without its author");
}

TEST(EchoMessage, BoundsWhatItKeeps) {
  EchoMessage message = Sample();
  message.lines.assign(kMostEchoLines, std::string(kLongestEchoLine, 'x'));
  message.bbsName = std::string(kLongestBbsName + 20, 'B');
  std::string why;
  const std::optional<EchoMessage> read =
      DecodeEchoMessage(EncodeEchoMessage(message, kBoss), &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->lines, message.lines);
  EXPECT_EQ(read->bbsName, std::string(kLongestBbsName, 'B'));
}

}  // namespace
}  // namespace tac::ftn
