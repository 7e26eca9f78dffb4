#include "console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace tac::testing {
namespace {

TEST(Cp437Test, GlyphsDrawAsTheirUnicodeCharacters) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  for (Case c :
       {Case{'A', "A"}, Case{0x01, "\u263A"}, Case{0x10, "\u25BA"}, Case{0x1B, "\u2190"},
        Case{0x7F, "\u2302"}, Case{0x80, "\u00C7"}, Case{0x9B, "\u00A2"}, Case{0xB0, "\u2591"},
        Case{0xC4, "\u2500"}, Case{0xC9, "\u2554"}, Case{0xDB, "\u2588"}, Case{0xE1, "\u00DF"},
        Case{0xFE, "\u25A0"}, Case{0xFF, "\u00A0"}, Case{0x00, " "}}) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(DrawGlyph(c.byte, true), c.utf8);
  }
}

TEST(Cp437Test, WithoutUtf8OnlyAsciiGoesOut) {
  EXPECT_EQ(DrawGlyph('z', false), "z");
  std::string box;  // a double frame, a single one with a joint, blocks, letters
  for (int byte : {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 0xDA, 0xC4, 0xC2, 0xB3, 0xC5, 0xB1, 0xDB,
                   0xFE, 0x82, 0xE1, 0xFF}) {
    box += DrawGlyph(static_cast<uint8_t>(byte), false);
  }
  EXPECT_EQ(box, "+-+|+++-+|+###???");
  EXPECT_EQ(DrawGlyph(0x1B, false), "?");
  EXPECT_EQ(DrawGlyph(0x09, false), "?");
  EXPECT_EQ(DrawGlyph(0x7F, false), "?");
  EXPECT_EQ(DrawGlyph(0x00, false), " ");
}

// The upper half against the C library's own CP437 converter, where it has one.
TEST(Cp437Test, UpperHalfMatchesTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter";
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char out[8] = {};
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
    EXPECT_EQ(DrawGlyph(static_cast<uint8_t>(b), true), std::string(out, outPtr)) << b;
  }
  iconv_close(cd);
}

TEST(Cp437Test, Utf8IsTakenFromTheLocaleInForce) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(name);
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }
  struct Case {
    const char *all, *ctype, *lang;
    bool utf8;
  };
  for (Case c : {Case{nullptr, nullptr, "en_US.UTF-8", true},
                 Case{nullptr, nullptr, "de_DE.utf8", true}, Case{nullptr, nullptr, "C", false},
                 Case{nullptr, nullptr, nullptr, false}, Case{"C", nullptr, "en_US.UTF-8", false},
                 Case{nullptr, "C.UTF-8", "C", true}, Case{"", "", "en_GB.Utf-8", true}}) {
    SCOPED_TRACE(std::string(c.all ? c.all : "-") + "/" + (c.ctype ? c.ctype : "-") + "/" +
                 (c.lang ? c.lang : "-"));
    auto set = [](const char* name, const char* value) {
      value ? setenv(name, value, 1) : unsetenv(name);
    };
    set("LC_ALL", c.all);
    set("LC_CTYPE", c.ctype);
    set("LANG", c.lang);
    EXPECT_EQ(LocaleIsUtf8(), c.utf8);
  }
  for (const Saved& s : saved) s.value ? setenv(s.name, s.value->c_str(), 1) : unsetenv(s.name);
}

}  // namespace
}  // namespace tac::testing
