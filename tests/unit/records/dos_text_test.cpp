#include "records/dos_text.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using Lines = std::vector<std::string>;

TEST(DosText, EveryLineEndIsAccepted) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nlast", {"a", "last"}},
      {"\r\n\r\n", {"", ""}},
      {"mixed\n\rend", {"mixed", "", "end"}},
      {"\xb0\xb1\xdb art\n", {"\xb0\xb1\xdb art"}},
      {"text\r\n\x1a", {"text"}},
      {"cut\x1a off\r\nnever\r\n", {"cut"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitDosLines(c.bytes), c.lines) << c.bytes;
}

TEST(DosText, WritesCrLfAndAppends) {
  testing::TempDir dir;
  WriteDosTextFile("msg.txt", {"one", "", "three "});
  EXPECT_EQ(testing::ReadFileBytes("msg.txt"), "one\r\n\r\nthree \r\n");
  WriteDosTextFile("msg.txt", {"new"});
  EXPECT_EQ(testing::ReadFileBytes("msg.txt"), "new\r\n");
  AppendDosTextFile("msg.txt", {"more"});
  EXPECT_EQ(testing::ReadFileBytes("msg.txt"), "new\r\nmore\r\n");
  EXPECT_EQ(ReadDosTextFile("MSG.TXT"), (Lines{"new", "more"}));
}

}  // namespace
}  // namespace tac
