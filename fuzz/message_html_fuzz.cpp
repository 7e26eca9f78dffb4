// The message's text on the web page, from any lines a message or a default message may
// hold (others of the BBS's group may write them): the first byte picks the colour the
// text starts in and whether it is the current message or the default one, the rest is
// the lines, split at LF. The page's text is markup only where the page makes it: every
// '<' opens one of its spans (never one inside another, each closed on its own line) or
// closes one, every '&' starts a numeric reference, no ESC is shown as its glyph and no
// control byte passes; a text without ESC is the escaped text alone.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/files/coloured_html.h"
#include "host/files/message_page.h"

namespace {

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// The <pre>'s body: its markup and its characters per line, checked; the characters of
// each line counted.
std::vector<size_t> CheckBody(std::string_view html) {
  std::vector<size_t> characters{0};
  bool open = false;
  for (size_t i = 0; i < html.size();) {
    const char c = html[i];
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 || c == '\n');
    FUZZ_CHECK(c != '>' && c != '"' && c != '\'' && c != 127);
    if (c == '<') {
      if (StartsWith(html, i, "</span>")) {
        FUZZ_CHECK(open);
        open = false;
        i += 7;
        continue;
      }
      FUZZ_CHECK(!open && StartsWith(html, i, "<span style=\""));
      const size_t end = html.find('>', i);
      FUZZ_CHECK(end != std::string_view::npos);
      const std::string_view tag = html.substr(i, end + 1 - i);
      // Only the page's colours and looks, which hold no '<', '&' or quote of their own.
      const size_t quote = tag.find('"', 13);
      FUZZ_CHECK(quote != std::string_view::npos);
      const std::string_view style = tag.substr(13, quote - 13);
      FUZZ_CHECK(
          style.find_first_not_of("color:#0123456789abcdefbackground;text-decoration:underline") ==
          std::string_view::npos);
      const std::string_view rest = tag.substr(quote);
      FUZZ_CHECK(rest == "\">" || rest == "\" class=\"blink\">");
      open = true;
      i = end + 1;
      continue;
    }
    if (c == '&') {
      FUZZ_CHECK(StartsWith(html, i, "&#x"));
      size_t k = i + 3;
      while (k < html.size() &&
             ((html[k] >= '0' && html[k] <= '9') || (html[k] >= 'A' && html[k] <= 'F'))) {
        ++k;
      }
      FUZZ_CHECK(k > i + 3 && k < html.size() && html[k] == ';');
      // ESC's glyph, the arrow, is never how an escape shows.
      FUZZ_CHECK(html.substr(i, k + 1 - i) != "&#x2190;");
      ++characters.back();
      i = k + 1;
      continue;
    }
    if (c == '\n') {
      FUZZ_CHECK(!open);
      characters.push_back(0);
    } else {
      ++characters.back();
    }
    ++i;
  }
  FUZZ_CHECK(!open);
  return characters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tac::fuzz::InputReader input(data, size);
  const uint8_t settings = input.Byte();
  const std::string text = input.Rest();
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }

  const std::string body =
      tac::host::ColouredHtml(lines, static_cast<tac::PcColour>(settings & 15));
  const std::vector<size_t> characters = CheckBody(body);
  FUZZ_CHECK(characters.size() == lines.size());
  for (size_t l = 0; l < lines.size(); ++l) {
    // Each byte shows as at most one character; the cursor's moves add at most a line.
    FUZZ_CHECK(characters[l] <= lines[l].size() + 80);
  }
  if (text.find('\x1b') == std::string::npos) {
    std::string plain;
    for (size_t l = 0; l < lines.size(); ++l)
      plain += (l > 0 ? "\n" : "") + tac::host::HtmlText(lines[l]);
    FUZZ_CHECK(body == plain);
  }

  // On the whole page the text is inside its one <pre>, as the message or the default.
  tac::host::PublicMessage message;
  message.state =
      (settings & 16) != 0 ? tac::host::MessageState::kCurrent : tac::host::MessageState::kNone;
  message.defaultShown = true;
  message.lines = lines;
  message.defaultLines = lines;
  const std::string page = tac::host::MessageHtml(message);
  const size_t pre = page.find("<pre class=\"message");
  FUZZ_CHECK(pre != std::string::npos);
  const size_t start = page.find('>', pre) + 1;
  FUZZ_CHECK(page.find("</pre>") ==
             page.size() - std::string_view("</pre>\n</main>\n</body>\n</html>\n").size());
  // In the viewer's colour: green for the message, the header's red for the default.
  const bool current = message.state == tac::host::MessageState::kCurrent;
  FUZZ_CHECK(page.substr(start, page.find("</pre>") - start) ==
             tac::host::ColouredHtml(lines, current ? tac::PcColour::kGreen : tac::PcColour::kRed));
  return 0;
}
