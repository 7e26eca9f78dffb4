// The text forms of the message's history and export: CP437 carried into UTF-8 and back,
// and the little JSON they speak.
#include <gtest/gtest.h>

#include <string>

#include "records/cp437_text.h"
#include "records/json_text.h"

namespace tac {
namespace {

TEST(Cp437Text, EveryByteComesBackFromUtf8) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::string utf8 = Cp437ToUtf8(all);
  EXPECT_TRUE(IsUtf8(utf8));
  EXPECT_EQ(Utf8ToCp437(utf8), all);
  // Box characters and the control bytes' screen glyphs.
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
  EXPECT_EQ(Cp437GlyphsToUtf8(std::string("\x01\x7F\0", 3)), "\u263A\u2302 ");
  EXPECT_EQ(Utf8ToCp437("\u263A"), "\x01");
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\u20AC"}) {
    EXPECT_FALSE(Utf8ToCp437(bad)) << bad;
  }
}

TEST(JsonText, StringsAreEscapedForJsonAndForAPage) {
  EXPECT_EQ(JsonString("a\"b\\c\n\r\t"), "\"a\\\"b\\\\c\\n\\r\\t\"");
  EXPECT_EQ(JsonString("</pre>&"), "\"\\u003c/pre\\u003e\\u0026\"");
  EXPECT_EQ(JsonString(std::string("\x01\x7F\0", 3)), "\"\\u0001\\u007f\\u0000\"");
  EXPECT_EQ(JsonString("\u2028\u2554"), "\"\\u2028\u2554\"");
  const std::string text = "q\"<&>\x01\u2554\\";
  std::optional<JsonObject> back = ParseJsonObject("{\"t\":" + JsonString(text) + "}");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at("t").text, text);
}

TEST(JsonText, OnlyFlatObjectsOfKnownValuesParse) {
  std::optional<JsonObject> good =
      ParseJsonObject(" {\"n\": -12, \"b\":false ,\"z\":null,\"a\":[\"x\",\"\\ud83d\\ude00\"]} ");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->at("n").number, -12);
  EXPECT_EQ(good->at("b").kind, JsonValue::Kind::kBool);
  EXPECT_FALSE(good->at("b").flag);
  EXPECT_EQ(good->at("z").kind, JsonValue::Kind::kNull);
  EXPECT_EQ(good->at("a").items, (std::vector<std::string>{"x", "\U0001F600"}));
  for (const char* bad : {"", "{", "{\"a\":1", "{\"a\":1}x", "{\"a\":{}}", "{\"a\":1.5}",
                          "{\"a\":01}", "{\"a\":1,\"a\":2}", "{\"a\":\"\x01\"}", "{\"a\":\"\xC3\"}",
                          "{\"a\":\"\\ud800\"}", "{\"a\":[1]}", "{\"a\":tru}", "[]",
                          "{\"a\":99999999999999999999}", "{\"a\":18446744073709551620}",
                          "{\"a\":9223372036854775808}", "{\"a\":-9223372036854775808}"}) {
    EXPECT_FALSE(ParseJsonObject(bad)) << bad;
  }
  // A long object reads, and a name given twice is refused however far apart.
  std::string members;
  for (int i = 0; i < 40; ++i)
    members += "\"a" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  const std::optional<JsonObject> long40 = ParseJsonObject("{" + members + "\"z\":0}");
  ASSERT_TRUE(long40);
  EXPECT_EQ(long40->size(), 41u);
  EXPECT_EQ(long40->at("a39").number, 39);
  EXPECT_EQ(long40->at("a2").number, 2);
  EXPECT_FALSE(long40->contains("a40"));
  for (const char* twice : {"a0", "a15", "a16", "a39"}) {
    EXPECT_FALSE(ParseJsonObject("{" + members + "\"" + twice + "\":0}")) << twice;
  }
  // The ends of the range read as themselves.
  EXPECT_EQ(ParseJsonObject("{\"a\":9223372036854775807}")->at("a").number, INT64_MAX);
  EXPECT_EQ(ParseJsonObject("{\"a\":-9223372036854775807}")->at("a").number, -INT64_MAX);
}

}  // namespace
}  // namespace tac
