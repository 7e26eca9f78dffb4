#include "console/cp437.h"

#include <cctype>
#include <cstdlib>

#include "records/cp437_text.h"

namespace tac {

char32_t Cp437ToUnicode(uint8_t byte) {
  return Cp437Glyph(byte);
}

std::string DrawGlyph(uint8_t byte, bool utf8) {
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  if (utf8) return Utf8Char(Cp437Glyph(byte));
  if (byte < 0x80) return byte == 0 ? " " : "?";
  const char32_t glyph = Cp437Glyph(byte);
  if (glyph == 0x2502 || glyph == 0x2551) return "|";  // the single and double uprights
  if (glyph == 0x2500 || glyph == 0x2550) return "-";
  if (glyph >= 0x2500 && glyph < 0x2580) return "+";   // corners, joints and crossings
  if (glyph >= 0x2580 && glyph <= 0x25A0) return "#";  // blocks, shades, the square
  return "?";
}

bool LocaleIsUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (!name) return false;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace tac
