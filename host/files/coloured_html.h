#pragma once
// The message's text for the web page, in the colours a caller's ANSI terminal shows it:
// a message or a default message may hold the terminal's colour codes (SGR sequences,
// ESC "[1;33m"), which callers see as colours. On the page they become <span>s in the
// page's colours (host/files/page_colours.h); every other escape sequence is dropped, never
// shown as characters, and every character of the text is escaped.
#include <string>
#include <string_view>
#include <vector>

#include "console/pc_colour.h"

namespace tac::host {

// Caller text for the page: letters, digits and blanks as they are, every other
// character as a numeric reference, so nothing in it can be read as markup; the control
// bytes as the PC screen draws them.
std::string HtmlText(std::string_view cp437);

// The body of the page's <pre> for `lines` (CP437), which start in `colour` on black, as
// the caller's terminal is left before them. The colours run on from line to line as on
// the terminal; each line's spans are closed at its end and never nested. An escape
// sequence cut off by the line's end is dropped. ESC "[nC" (the cursor forward, as
// drawings use it) becomes blanks, to at most 80 columns.
std::string ColouredHtml(const std::vector<std::string>& lines, PcColour colour);

// The page's style for text shown blinking (the class "blink" of ColouredHtml's spans);
// still for a reader who asks for less motion.
extern const char* const kBlinkStyle;

}  // namespace tac::host
