// The message's web page: what it says a caller is shown, and that every colour of its
// text can be read on its black.
#include "host/files/message_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "host/files/page_colours.h"

namespace tac::host {
namespace {

PublicMessage Message(MessageState state, bool defaultShown, bool builtIn) {
  PublicMessage message;
  message.state = state;
  message.bbsName = "Night Owl BBS";
  message.lines = {"\x1b[1;33mHello\x1b[0m there"};
  message.defaultShown = defaultShown;
  message.builtInDefault = builtIn;
  if (defaultShown) {
    message.defaultLines = builtIn ? std::vector<std::string>{"Sorry no messages"}
                                   : std::vector<std::string>{"\x1b[34mWelcome\x1b[0m!"};
  }
  return message;
}

TEST(MessagePage, SaysWhenTheDefaultMessageIsShown) {
  const struct {
    MessageState state;
    bool defaultShown;
    bool builtIn;
    const char* note;  // nullptr: none
    const char* block;
  } cases[] = {
      {MessageState::kCurrent, true, false, nullptr,
       "<pre class=\"message\"><span style=\"color:#ffff55\">Hello</span><span "
       "style=\"color:#aaaaaa\"> there</span></pre>"},
      {MessageState::kNone, true, false,
       "<p class=\"state\">No message has been left: the default message is shown.</p>",
       "<pre class=\"message default\"><span style=\"color:#5f5fff\">Welcome</span><span "
       "style=\"color:#aaaaaa\">&#x21;</span></pre>"},
      {MessageState::kExpired, true, false,
       "<p class=\"state\">The last message has expired: the default message is shown.</p>",
       "<pre class=\"message default\">"},
      {MessageState::kNone, true, true,
       "<p class=\"state\">No message has been left: the default message is shown.</p>",
       "<pre class=\"message default builtin\">Sorry no messages</pre>"},
      {MessageState::kExpired, false, false,
       "<p class=\"state\">The last message has expired: callers are shown no message.</p>",
       nullptr},
  };
  for (const auto& c : cases) {
    const std::string page = MessageHtml(Message(c.state, c.defaultShown, c.builtIn));
    if (c.note) {
      EXPECT_NE(page.find(c.note), std::string::npos) << page;
    } else {
      EXPECT_EQ(page.find("<p class=\"state\">"), std::string::npos) << page;
    }
    if (c.block) {
      EXPECT_NE(page.find(c.block), std::string::npos) << page;
    } else {
      EXPECT_EQ(page.find("<pre"), std::string::npos) << page;
    }
    EXPECT_EQ(page.find("\x1b"), std::string::npos) << page;
  }
}

TEST(MessagePage, EveryColourStandsOutFromTheBlackAndDrawingsKeepTheirColumns) {
  const std::string page = MessageHtml(Message(MessageState::kCurrent, true, false));
  const std::regex colour("[{;\"]color:#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})");
  int found = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), colour);
       it != std::sregex_iterator(); ++it, ++found) {
    const Rgb rgb{static_cast<uint8_t>(std::stoi((*it)[1], nullptr, 16)),
                  static_cast<uint8_t>(std::stoi((*it)[2], nullptr, 16)),
                  static_cast<uint8_t>(std::stoi((*it)[3], nullptr, 16))};
    EXPECT_GE(ContrastRatio(rgb, PcRgb(PcColour::kBlack)), kReadableContrast) << it->str();
  }
  EXPECT_GE(found, 10) << page;
  EXPECT_NE(page.find("h1 .tac{color:#5f5fff}"), std::string::npos) << page;
  EXPECT_NE(page.find("pre{font:inherit;margin:0;white-space:pre;overflow-x:auto;"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("pre-wrap"), std::string::npos) << page;
}

// A current message from another BBS names it on the page and in the JSON, with its
// MSGID, escaped like the callers' text; this BBS's own, or an expired one, does not.
TEST(MessagePage, AMessageFromAnotherBbsNamesItAndItsMsgid) {
  PublicMessage message = Message(MessageState::kCurrent, true, false);
  message.author = "Zoe";
  const std::string localPage = MessageHtml(message);
  const std::string localJson = MessageJson(message);
  message.origin = board::NetworkOrigin{{21, 1, 102, 0}, 0x2A, "<b>Far</b> \x82t\xE9"};
  const std::string page = MessageHtml(message);
  const std::string origin =
      "<p class=\"by\">It came from another BBS: <span "
      "class=\"author\">&#x3C;b&#x3E;Far&#x3C;&#x2F;b&#x3E; "
      "&#xE9;t&#x398;</span> <span class=\"msgid\">(21:1/102 0000002a)</span></p>\n";
  EXPECT_NE(page.find("Zoe</span></p>\n" + origin + "<pre"), std::string::npos) << page;
  std::string withoutOrigin = page;
  withoutOrigin.erase(withoutOrigin.find(origin), origin.size());
  EXPECT_EQ(withoutOrigin, localPage);
  EXPECT_EQ(MessageJson(message), localJson.substr(0, localJson.size() - 2) +
                                      ",\"origin\":\"21:1/102\",\"origin_bbs\":"
                                      "\"\\u003cb\\u003eFar\\u003c/b\\u003e \u00e9t\u0398\","
                                      "\"msgid\":\"21:1/102 0000002a\"}\n");

  message.state = MessageState::kExpired;
  EXPECT_EQ(MessageHtml(message).find("another BBS"), std::string::npos);
  EXPECT_EQ(MessageJson(message).find("origin"), std::string::npos);
}

}  // namespace
}  // namespace tac::host
