// The node's call log: the local screen read back as plain text, a heading a call, and
// the bound that drops the oldest calls.
#include "host/logs/call_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/logs/screen_text.h"
#include "host/logs/sysop_log.h"
#include "tests/support/temp_dir.h"

namespace tac::host {
namespace {

using tac::testing::ReadFileBytes;
using tac::testing::TempDir;
using tac::testing::WriteFileBytes;

// The screens ScreenText hands over for `bytes`, the last one finished at the end.
std::vector<std::string> Screens(const std::string& bytes, bool utf8 = true) {
  std::vector<std::string> screens;
  ScreenText text([&](std::string_view screen) { screens.emplace_back(screen); }, utf8);
  text.Feed(bytes);
  text.Finish();
  return screens;
}

TEST(ScreenTextTest, TheConsolesBytesBecomeTheScreensPlainLines) {
  const std::string begin = "\x1b[?1049h\x1b[1;25r\x1b[0;37;40m\x1b[2J\x1b[H\x1b[?25h";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> screens;
  };
  const std::vector<Case> cases = {
      {"positioned text", begin + "Top\x1b[3;5H\x1b[0;93;44mthird", {"Top\n\n    third\n"}},
      {"each clear ends a screen", "one\x1b[2J\x1b[Htwo", {"one\n", "two\n"}},
      {"a blank screen is no screen", "\x1b[2J\x1b[H\x1b[2J\x1b[Hx", {"x\n"}},
      {"UTF-8, and a byte that begins none read as CP437",
       "\xE2\x95\x94 caf\xC3\xA9 \xC9!",
       {"\u2554 caf\u00e9 \u2554!\n"}},
      {"line ends, a line feed alone, backspace",
       "ab\b c\r\nnext\x1b"
       "Ddown",
       {"a c\nnext\n    down\n"}},
      {"a title and the bell show nothing",
       "\x1b]0;title\x07"
       "bell\x07!",
       {"bell!\n"}},
      {"past column 80 the line wraps",
       std::string(81, 'w'),
       {std::string(80, 'w') + "\n" + "w\n"}},
      {"leaving the alternate screen: the report after it",
       "menu\x1b[?1049lError  53 ",
       {"menu\n", "Error  53\n"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Screens(c.bytes), c.screens) << c.what;
  }

  // Without a UTF-8 locale the programs send CP437 as it is, whatever it looks like.
  EXPECT_EQ(Screens("\xC9\xCD\xBB caf\x82", false),
            std::vector<std::string>{"\u2554\u2550\u2557 caf\u00e9\n"});

  std::string lines;
  for (int n = 1; n <= 26; ++n) lines += "line " + std::to_string(n) + "\r\n";
  std::vector<std::string> scrolled = Screens(lines);
  ASSERT_EQ(scrolled.size(), 1u);
  EXPECT_TRUE(scrolled[0].starts_with("line 3\n")) << "two lines scrolled away";
  EXPECT_TRUE(scrolled[0].ends_with("line 26\n"));
}

TEST(ScreenTextTest, TheLastLineIsTheDoorsLastWords) {
  ScreenText text([](std::string_view) {}, true);
  text.Feed("\x1b[2J\x1b[HMenu\x1b[20;1HPress a key\x1b[?1049l");
  EXPECT_EQ(text.LastLine(), "Press a key") << "the screen just left";
  text.Feed("Error  70 \r\n");
  EXPECT_EQ(text.LastLine(), "Error  70");
}

TEST(CallLogTest, EachCallAddsAHeadingItsScreensAndItsEnd) {
  TempDir dir;
  {
    CallLog log("calls.log", "call on node 2, Ann Lee (telnet socket 5)");
    log.Screen("\x1b[2J\x1b[HHello\r\n");
    log.End("the caller hung up");
  }
  { CallLog log("calls.log", "call on node 2, Bob Ray (telnet socket 5)"); }
  const std::string text = ReadFileBytes("calls.log");
  const std::string stamp = "=== " + LogTimeStamp().substr(0, 10);
  EXPECT_TRUE(text.starts_with(stamp)) << text;
  EXPECT_NE(text.find(" call on node 2, Ann Lee (telnet socket 5) ===\nHello\n\n"
                      "--- the caller hung up ---\n=== "),
            std::string::npos)
      << text;
  EXPECT_TRUE(
      text.ends_with(" call on node 2, Bob Ray (telnet socket 5) ===\n"
                     "--- the call ended ---\n"))
      << text;
}

// The sysop's lines of a call: those from before its log opened after the heading, then
// those while it is open, none once it has ended.
TEST(CallLogTest, TheSysopsLinesOfTheCallGoInTheLog) {
  TempDir dir;
  KeepStandardErrorForTheCaller();
  KeepLinesForTheCallLog();
  LogWarning("no telegrams for Ann\x1b[2J: no index");
  {
    CallLog log("calls.log",
                "call on node 2, Ann\x9b"
                "31m (telnet socket 5)");
    EXPECT_FALSE(LinesKeptForTheCallLog());
    LogInfo("call start: node 2");
    log.End("the caller hung up");
    LogInfo("call end: node 2: the caller hung up");
  }
  LogInfo("the message's export could not be written");
  EXPECT_FALSE(LinesKeptForTheCallLog()) << "a call log took them: none kept after it";
  const std::string text = ReadFileBytes("calls.log");
  ASSERT_TRUE(text.starts_with("=== ")) << text;
  EXPECT_EQ(text.substr(text.find(" call on")),
            " call on node 2, Ann?31m (telnet socket 5) ===\n"
            "gvhost: no telegrams for Ann?[2J: no index\n"
            "gvhost: call start: node 2\n"
            "--- the caller hung up ---\n");
}

TEST(CallLogTest, PastItsBoundTheOldestCallsGo) {
  TempDir dir;
  std::string old;
  for (int n = 0; old.size() <= static_cast<size_t>(kMostCallLogBytes); ++n) {
    old += "=== 2026-01-01 00:00:00 call " + std::to_string(n) + " ===\n" + std::string(1000, 'x') +
           "\n--- the caller hung up ---\n";
  }
  WriteFileBytes("calls.log", old);
  { CallLog log("calls.log", "the newest call"); }
  const std::string text = ReadFileBytes("calls.log");
  EXPECT_LE(text.size(), static_cast<size_t>(kMostCallLogBytes / 2) + 200);
  EXPECT_TRUE(text.starts_with("=== 2026-01-01 00:00:00 call ")) << "whole calls only";
  EXPECT_NE(text.find(old.substr(old.size() - 1100)), std::string::npos) << "the newest kept";
  EXPECT_NE(text.find(" the newest call ===\n"), std::string::npos);
}

TEST(CallLogTest, ALinkWhereTheLogGoesIsNotFollowed) {
  TempDir dir;
  WriteFileBytes("elsewhere", "keep\n");
  ASSERT_EQ(symlink("elsewhere", "calls.log"), 0);
  EXPECT_THROW(CallLog("calls.log", "a call"), HostError);
  EXPECT_EQ(ReadFileBytes("elsewhere"), "keep\n");
}

}  // namespace
}  // namespace tac::host
