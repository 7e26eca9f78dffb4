// The message's colour codes on the web page: each case is a message's lines, started in
// the viewer's green, and the body of the page's <pre> they give.
#include "host/files/coloured_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/files/page_colours.h"

namespace tac::host {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::string html;
};

std::string Span(const std::string& style, const std::string& text) {
  return "<span style=\"" + style + "\">" + text + "</span>";
}

const Case kCases[] = {
    {"plain text, escaped", {"a<b & \"c\""}, "a&#x3C;b &#x26; &#x22;c&#x22;"},
    {"bold yellow", {"\x1b[1;33mHi"}, Span("color:#ffff55", "Hi")},
    {"bold alone brightens the colour in use", {"\x1b[1mHi"}, Span("color:#55ff55", "Hi")},
    {"dark blue, too dark on black, drawn lightened",
     {"\x1b[34mTac"},
     Span("color:#5f5fff", "Tac")},
    {"reset: the terminal's own grey; no codes at all: the same",
     {"\x1b[31mA\x1b[0mB\x1b[31mC\x1b[mD"},
     Span("color:#ff5555", "A") + Span("color:#aaaaaa", "B") + Span("color:#ff5555", "C") +
         Span("color:#aaaaaa", "D")},
    {"back in the block's own colour: no span",
     {"\x1b[31mA\x1b[32mB"},
     Span("color:#ff5555", "A") + "B"},
    {"background, the text made readable on it",
     {"\x1b[44mX\x1b[49mY"},
     Span("color:#55ff55;background:#0000aa", "X") + "Y"},
    {"reverse", {"\x1b[7mR\x1b[27mS"}, Span("color:#000000;background:#00aa00", "R") + "S"},
    {"blink on and off",
     {"\x1b[5mB\x1b[25mC"},
     "<span style=\"color:#00aa00\" class=\"blink\">B</span>C"},
    {"bright colours of today's terminals",
     {"\x1b[91mA\x1b[104mB"},
     Span("color:#ff5555", "A") + Span("color:#ffefef;background:#5555ff", "B")},
    {"unknown codes skipped, the known ones of the same sequence kept",
     {"\x1b[3;53;1;999999mX"},
     Span("color:#55ff55", "X")},
    {"a colour beyond sixteen: its numbers are not codes",
     {"\x1b[38;5;1mX\x1b[48;2;1;1;1mY"},
     "XY"},
    {"sub-parameters are no codes", {"\x1b[4:3mX"}, "X"},
    {"other sequences dropped",
     {"\x1b[2J\x1b[1;1HA\x1b[?25mB\x1b]0;title\x07"
      "C\x1b(BD\x1b"
      "7E\x1b P\x1b]2;t\x1b\\F"},
     "ABCDEF"},
    {"the cursor forward as blanks without colour",
     {"\x1b[31mA\x1b[3CB"},
     Span("color:#ff5555", "A") + "   " + Span("color:#ff5555", "B")},
    {"the cursor forward stops at the screen's edge",
     {std::string(78, 'x') + "\x1b[9999C|"},
     std::string(78, 'x') + "  &#x7C;"},
    {"an escape cut at the line's end is dropped", {"A\x1b[1;3", "B\x1b", "C\x1b]0;t"}, "A\nB\nC"},
    {"a sequence broken by a control byte: dropped, the byte shown", {"\x1b[1\x01X"}, "&#x263A;X"},
    {"colours run on into the next line, each line's spans closed",
     {"\x1b[31mA", "B"},
     Span("color:#ff5555", "A") + "\n" + Span("color:#ff5555", "B")},
    {"codes on codes, never reset: one span after another, never nested, all closed",
     {"\x1b[36mA\x1b[1mB\x1b[5mC"},
     Span("color:#00aaaa", "A") + Span("color:#55ffff", "B") +
         "<span style=\"color:#55ffff\" class=\"blink\">C</span>"},
    {"markup around the codes escaped",
     {"<\x1b[31m&\x1b[0m></span>"},
     "&#x3C;" + Span("color:#ff5555", "&#x26;") +
         Span("color:#aaaaaa", "&#x3E;&#x3C;&#x2F;span&#x3E;")},
};

TEST(ColouredHtml, RendersTheColourCodesAsSpansAndDropsOtherSequences) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ColouredHtml(c.lines, PcColour::kGreen), c.html) << c.what;
  }
}

TEST(ColouredHtml, NeverShowsAnEscapeAsItsGlyph) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ColouredHtml(c.lines, PcColour::kGreen).find("&#x2190;"), std::string::npos)
        << c.what;
  }
}

TEST(PageColours, EveryTextColourIsReadableOnEveryBackground) {
  for (int text = 0; text < 16; ++text) {
    for (int background = 0; background < 16; ++background) {
      const auto t = static_cast<PcColour>(text);
      const auto b = static_cast<PcColour>(background);
      const Rgb drawn = ReadableRgb(t, b);
      EXPECT_GE(ContrastRatio(drawn, PcRgb(b)), kReadableContrast) << text << " on " << background;
      // A colour that is readable as it is stays itself.
      if (ContrastRatio(PcRgb(t), PcRgb(b)) >= kReadableContrast) {
        EXPECT_EQ(drawn, PcRgb(t)) << text << " on " << background;
      }
    }
  }
}

TEST(PageColours, TheDarkColoursOnBlackAreDrawnBright) {
  const struct {
    PcColour colour;
    const char* drawn;
  } cases[] = {{PcColour::kBlue, "#5f5fff"},      {PcColour::kRed, "#ff5555"},
               {PcColour::kMagenta, "#ff55ff"},   {PcColour::kBrown, "#ffff55"},
               {PcColour::kGreen, "#00aa00"},     {PcColour::kCyan, "#00aaaa"},
               {PcColour::kLightGrey, "#aaaaaa"}, {PcColour::kYellow, "#ffff55"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CssColour(ReadableRgb(c.colour, PcColour::kBlack)), c.drawn)
        << ColourNumber(c.colour);
  }
  EXPECT_NEAR(ContrastRatio(PcRgb(PcColour::kBlue), PcRgb(PcColour::kBlack)), 1.58, 0.01);
  EXPECT_NEAR(ContrastRatio(PcRgb(PcColour::kRed), PcRgb(PcColour::kBlack)), 2.71, 0.01);
}

}  // namespace
}  // namespace tac::host
