#pragma once
// The PC's character set, CP437, as Unicode: the glyph each byte shows on the PC screen,
// and the text of a message carried into UTF-8 and back for the files and pages meant for
// today's tools (the history, the web page).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tac {

// The Unicode character a CP437 byte shows on the PC screen: the graphic forms of the
// control bytes (a smiling face for 1, a house for 127), ASCII, the upper half; 0 shows
// as a blank.
char32_t Cp437Glyph(uint8_t byte);

// The UTF-8 form of `cp437` with every byte as its glyph, as the PC screen shows it.
std::string Cp437GlyphsToUtf8(std::string_view cp437);

// The UTF-8 form of `cp437` that turns back into the same bytes: the control bytes (0 to
// 31 and 127) stay control characters, every other byte becomes its glyph.
std::string Cp437ToUtf8(std::string_view cp437);

// The CP437 bytes of UTF-8 text written by Cp437ToUtf8 (the glyph forms of the control
// bytes read as those bytes too); nothing for text that is not UTF-8 or holds a character
// CP437 lacks.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

// Lines a sysop may have written in today's editors, as CP437: when they are well-formed
// UTF-8 holding a character beyond ASCII, each such character becomes its CP437 byte ("?"
// where CP437 has none, or only a control byte); any other text is CP437 already and
// stays as it is.
std::vector<std::string> EditorTextToCp437(std::vector<std::string> lines);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsUtf8(std::string_view text);

// One character in UTF-8.
std::string Utf8Char(char32_t c);

}  // namespace tac
