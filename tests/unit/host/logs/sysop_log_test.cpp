// The sysop's log as it is written: control characters and stray bytes from a caller's
// name never reach a terminal or the journal raw, while UTF-8 text stays readable.
#include "host/logs/sysop_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tac::host {
namespace {

TEST(SysopLogText, ControlsAndStrayBytesShowAsAQuestionMarkAndUtf8StaysAsItIs) {
  struct Case {
    const char* what;
    std::string text;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"plain ASCII", "call start: node 1, Ann Lee", "call start: node 1, Ann Lee"},
      {"C0: an escape sequence, a line end, a tab", "Ann\x1b[2J\r\n\tLee", "Ann?[2J???Lee"},
      {"DEL", "Ann\x7f", "Ann?"},
      {"C1 in UTF-8: CSI, NEL, the first and last C1",
       "a\xc2\x9b"
       "31mb\xc2\x85"
       "c\xc2\x80\xc2\x9f",
       "a?31mb?c??"},
      {"C1 as one byte: CSI, OSC",
       "a\x9b"
       "31mb\x9d",
       "a?31mb?"},
      {"valid UTF-8: accents, box lines, a no-break space, an emoji",
       "Jos\xc3\xa9 \xe2\x95\x94\xe2\x95\x90 \xc2\xa0 \xf0\x9f\x98\x80",
       "Jos\xc3\xa9 \xe2\x95\x94\xe2\x95\x90 \xc2\xa0 \xf0\x9f\x98\x80"},
      {"CP437 bytes are no UTF-8",
       "Jos\x82 Stra\xe1"
       "e",
       "Jos? Stra?e"},
      {"an overlong ESC, a surrogate, beyond U+10FFFF", "\xc0\x9b|\xed\xa0\x80|\xf4\x90\x80\x80",
       "??|???|????"},
      {"a character cut short", "ab\xe2\x95", "ab??"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogLineText(c.text), c.logged) << c.what;

  // A long line is cut at the bound, a character the cut splits shown as '?'.
  const std::string longLine = std::string(kMostLogLine - 1, 'x') + "\xc3\xa9 and more";
  EXPECT_EQ(LogLineText(longLine), std::string(kMostLogLine - 1, 'x') + "?");
}

TEST(SysopLogText, ACallersNameIsLoggedAsTheDoorShowsIt) {
  EXPECT_EQ(CallerNameForLog("Jos\x82"), "Jos\xc3\xa9");
  EXPECT_EQ(LogLineText(CallerNameForLog("Ann\x9b"
                                         "31m")),
            "Ann\xc2\xa2"
            "31m")
      << "CP437's cent";
  EXPECT_EQ(LogLineText(CallerNameForLog("Ann\x1b[2J")), "Ann?[2J");
}

}  // namespace
}  // namespace tac::host
