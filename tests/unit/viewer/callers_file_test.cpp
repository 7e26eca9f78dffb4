#include "viewer/callers_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tac {
namespace {

struct ScanCase {
  const char* name;
  std::string content;
  bool ansi;
  bool local;
};

std::string ManyLines(int count, const std::string& last) {
  std::string text;
  for (int i = 0; i < count - 1; ++i) text += "caller " + std::to_string(i) + " 2400 baud\r\n";
  return text + last + "\r\n";
}

std::string BinaryBytes() {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) % 256));
  return bytes;
}

TEST(ScanCallerFile, FindsTheWordsAsPlainCaseSensitiveSubstrings) {
  const ScanCase cases[] = {
      {"plain words", "John Smith\r\nANSI\r\nLOCAL\r\n", true, true},
      {"inside longer words", "XANSIX\r\nNONLOCALS\r\n", true, true},
      {"lower case does not count", "ansi\r\nlocal\r\nAnsi Local\r\n", false, false},
      {"ANSI only", "1\r\nCOM1 ANSI 2400\r\n", true, false},
      {"LOCAL only, last line without an end", "Sysop\r\nLOCAL", false, true},
      {"a word split by CR LF", "AN\r\nSI\r\nLO\r\nCAL\r\n", false, false},
      {"a word split by a lone CR or LF", "AN\rSI\nLOC\rAL", false, false},
      {"LF-only lines", "x\nANSI\ny\n", true, false},
      {"empty file", "", false, false},
      {"binary bytes", BinaryBytes(), false, false},
      {"binary bytes around the word", BinaryBytes() + "LOCAL" + BinaryBytes(), false, true},
      {"NUL inside the word", std::string("AN\0SI", 5), false, false},
      {"100 000 lines, word on the last", ManyLines(100000, "ANSI"), true, false},
      {"word across a read-buffer boundary", std::string(65534, 'x') + "LOCAL\r\n", false, true},
      // The scan reads 256 KiB at a time.
      {"word with its last byte in the next block", std::string(262140, 'x') + "LOCAL", false,
       true},
      {"word with its first byte ending a block", std::string(262143, 'x') + "ANSI", true, false},
      {"word across a block, its shared A in the next", std::string(262141, 'x') + "LOCAL", false,
       true},
      {"many A, neither word", std::string(300000, 'A') + "NSX LOCA", false, false},
      {"A at the very start and end", "ANSI in between LOCA", true, false},
      {"one huge line ending in the word", std::string(300000, 'y') + "ANSI", true, false},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::WriteFileBytes("callers.tmp", c.content);
    CallerFlags flags = ScanCallerFile(kCallersFileName);
    EXPECT_EQ(flags.ansi, c.ansi);
    EXPECT_EQ(flags.local, c.local);
  }
}

TEST(ScanCallerFile, AFileThatCannotBeReadGivesNeither) {
  testing::TempDir dir;
  EXPECT_FALSE(ScanCallerFile(kCallersFileName).ansi);  // missing

  ASSERT_EQ(mkdir("callers.tmp", 0755), 0);  // opens, but every read fails
  CallerFlags flags = ScanCallerFile(kCallersFileName);
  EXPECT_FALSE(flags.ansi);
  EXPECT_FALSE(flags.local);
}

TEST(ScanCallerFile, FindsTheFileInAnyLetterCase) {
  testing::TempDir dir;
  testing::WriteFileBytes("CALLERS.TMP", "ANSI\r\n");
  EXPECT_TRUE(ScanCallerFile(kCallersFileName).ansi);
}

TEST(ScanCallerFile, AFifoWithoutWriterDoesNotHang) {
  testing::TempDir dir;
  ASSERT_EQ(mkfifo("callers.tmp", 0644), 0);
  CallerFlags flags = ScanCallerFile(kCallersFileName);
  EXPECT_FALSE(flags.ansi);
  EXPECT_FALSE(flags.local);
}

}  // namespace
}  // namespace tac
