#include "records/dos_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "records/failure.h"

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

// As some editors save UTF-8: a byte-order mark at the very start of the file, and only
// there, is no text.
TEST(DosText, AByteOrderMarkAtTheStartOfAFileIsLeftOut) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {mark + "Welcome\r\n", {"Welcome"}},
      {mark + "caf\xC3\xA9\nnext\n", {"caf\xC3\xA9", "next"}},
      {mark, {}},
      {mark + mark + "twice\r\n", {mark + "twice"}},
      {"one\r\n" + mark + "two\r\n", {"one", mark + "two"}},
      {"\xEF\xBB not one\r\n", {"\xEF\xBB not one"}},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    testing::WriteFileBytes("gvtacbrd.dft", c.bytes);
    EXPECT_EQ(ReadEditedTextFile("gvtacbrd.dft"), c.lines) << c.bytes;
  }
}

// The message the door wrote reads back as written: a caller's line may begin with the
// CP437 bytes of a byte-order mark.
TEST(DosText, TheProgramsOwnTextKeepsWhatLooksLikeAByteOrderMark) {
  testing::TempDir dir;
  const Lines lines = {"\xEF\xBB\xBF sign", "two"};
  WriteDosTextFile("gvtacbrd.txt", lines);
  EXPECT_EQ(ReadDosTextFile("gvtacbrd.txt"), lines);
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

TEST(DosText, OnlyAPlainFileIsRead) {
  // A FIFO without a writer would block the open, one with a writer never end: both are
  // refused at once, as is a directory.
  testing::TempDir dir;
  ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
  ASSERT_EQ(mkdir("dir.txt", 0755), 0);
  struct Case {
    const char* name;
    int16_t code;
  } cases[] = {{"fifo.txt", kBadFileName}, {"dir.txt", kPathFileAccessError}};
  for (const Case& c : cases) {
    try {
      ReadDosTextFile(c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), c.code) << c.name;
    }
  }
}

}  // namespace
}  // namespace tac
