#pragma once
// Drawing the PC's CP437 character set on a terminal.
#include <cstdint>
#include <string>

namespace tac {

// The Unicode character a CP437 byte shows on the PC screen (0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// What to send a terminal for one CP437 glyph: its UTF-8 form when `utf8`. Otherwise
// ASCII alone, which every locale's character set holds: printable ASCII as it is, the
// box lines as "|" and "-" and their corners and joints as "+", blocks and shades as
// "#", and every other glyph as "?". A control byte is never sent as itself.
std::string DrawGlyph(uint8_t byte, bool utf8);

// True when the locale in force (LC_ALL, else LC_CTYPE, else LANG) names UTF-8.
bool LocaleIsUtf8();

}  // namespace tac
