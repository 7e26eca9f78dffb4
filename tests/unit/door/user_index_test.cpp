#include "door/user_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tac {
namespace {

// One 31-byte record: the length byte, then the name padded to 30 bytes with `pad`.
std::string Record(const std::string& name, int length = -1, char pad = ' ') {
  std::string record(31, pad);
  record[0] = static_cast<char>(length < 0 ? static_cast<int>(name.size()) : length);
  record.replace(1, std::min<size_t>(name.size(), 30), name.substr(0, 30));
  return record;
}

class FindUserTest : public ::testing::Test {
 protected:
  void Index(const std::string& bytes) { testing::WriteFileBytes("work/gvusers.ptr", bytes); }
  int16_t Find(const std::string& name) { return FindUser(kWorkPath, name); }

  // The set-up program stores the path with a trailing backslash and pads it.
  static constexpr const char* kWorkPath = "WORK\\          ";
  testing::TempDir dir;
  bool made = (mkdir("work", 0755) == 0);
};

TEST_F(FindUserTest, NamesMatchByTheRules) {
  Index(Record("JOHN SMITH") + Record("mary jones") + Record(" LEADING") + Record("ENDS BLANK ") +
        Record("JOHN SMITH") +
        Record("Zoë \x81"
               "ber") +
        Record("SHORT NAME TAIL", 10) + Record("", 0) + Record("EMPTY NAME", 0));
  struct Case {
    const char* name;
    int16_t result;
  } cases[] = {
      {"john smith", 1},     // lower case finds upper case; the first of two wins
      {"MARY JONES", 2},     // and the other way round
      {"John Smith   ", 1},  // the key's trailing blanks are dropped
      {" JOHN SMITH", 0},    // a leading blank is significant
      {" leading", 3},       // on both sides
      {"LEADING", 0},        //
      {"ENDS BLANK", 0},     // a stored name ending in a blank never matches
      {"ENDS BLANK ", 0},    //
      {"ZOë \x81"
       "BER",
       6},  // only a to z fold; other bytes compare unchanged
      {"ZOË \x81"
       "BER",
       0},                     //
      {"short name", 7},       // NameLength cuts the stored name
      {"SHORT NAME TAIL", 0},  //
      {"", 8},                 // an empty key finds the first record of length 0
      {"   ", 8},              //
      {"JOHN", 0},             // whole texts only
      {"NOBODY", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.name), c.result) << '"' << c.name << '"';
}

TEST_F(FindUserTest, LengthByteAboveThirtyTakesAllThirty) {
  std::string name30(30, 'A');
  Index(Record("X") + Record(name30, 200));
  EXPECT_EQ(Find(name30), 2);
  EXPECT_EQ(Find(name30 + "A"), 0);
}

TEST_F(FindUserTest, RecordCountIsTheLengthOverThirtyOneRounded) {
  // A second record holding "AB" (length 2, "A", "B") cut after `bytes` of its 31.
  std::string second = Record("AB");
  struct Case {
    size_t secondBytes;
    int16_t result;
  } cases[] = {
      {31, 2},  // two whole records
      {16, 2},  // 31 + 16 rounds up to two; its bytes are all there
      {15, 0},  // 31 + 15 rounds down: the second record does not count
      {3, 0},   // length byte and "AB": counts nothing
  };
  for (const Case& c : cases) {
    Index(Record("FIRST") + second.substr(0, c.secondBytes));
    EXPECT_EQ(Find("AB"), c.result) << c.secondBytes;
    EXPECT_EQ(Find("first"), 1) << c.secondBytes;
  }
}

TEST_F(FindUserTest, PartialLastRecordReadsAsZeros) {
  // 31 + 16 bytes: the second record's name length is 20, of which 15 bytes are present;
  // the missing five read as zero bytes.
  std::string partial = Record("ABCDEFGHIJKLMNOPQRST", 20).substr(0, 16);
  Index(Record("FIRST") + partial);
  EXPECT_EQ(Find("ABCDEFGHIJKLMNO"), 0);
  EXPECT_EQ(Find(std::string("ABCDEFGHIJKLMNO") + std::string(5, '\0')), 2);
}

TEST_F(FindUserTest, TinyFilesCountNoRecordAndStay) {
  for (size_t length = 1; length <= 15; ++length) {
    Index(std::string(length, '\0'));
    EXPECT_EQ(Find(""), 0) << length;
    EXPECT_EQ(testing::ReadFileBytes("work/gvusers.ptr").size(), length);
  }
}

TEST_F(FindUserTest, AbsentOrEmptyIndexIsMinusTwoAndNothingChanges) {
  EXPECT_EQ(Find("JOHN"), -2);
  EXPECT_TRUE(testing::ListDirectory("work").empty());  // no file created

  Index("");
  EXPECT_EQ(Find("JOHN"), -2);
  // The host's empty index stays where it was.
  EXPECT_EQ(testing::ListDirectory("work"), std::vector<std::string>{"gvusers.ptr"});
}

TEST_F(FindUserTest, UnreadableIndexIsMinusOne) {
  // No such work directory.
  EXPECT_EQ(FindUser("NOWHERE\\", "JOHN"), -1);
  // The work path names a file, not a directory.
  testing::WriteFileBytes("plain", "x");
  EXPECT_EQ(FindUser("PLAIN\\", "JOHN"), -1);
  // The index is a directory.
  mkdir("work/GVUSERS.PTR", 0755);
  EXPECT_EQ(Find("JOHN"), -1);
  rmdir("work/GVUSERS.PTR");
  // No read permission (root reads anyway).
  Index(Record("JOHN"));
  chmod("work/gvusers.ptr", 0);
  if (geteuid() != 0) {
    EXPECT_EQ(Find("JOHN"), -1);
  }
  chmod("work/gvusers.ptr", 0644);
  EXPECT_EQ(Find("JOHN"), 1);
}

TEST_F(FindUserTest, DosPathsAndAbsolutePaths) {
  Index(Record("JOHN"));
  EXPECT_EQ(FindUser(dir.path() + "/WORK/", "john"), 1);
  EXPECT_EQ(FindUser("C:" + dir.path() + "\\Work\\", "john"), 1);
  // Nothing is put between the path and the name.
  testing::WriteFileBytes("workGVUSERS.PTR", Record("ANN"));
  EXPECT_EQ(FindUser("work", "ann"), 1);
}

TEST_F(FindUserTest, ManyRecordsLastOneFound) {
  std::string bytes;
  for (int i = 1; i <= 3000; ++i) bytes += Record("USER " + std::to_string(i));
  Index(bytes);
  EXPECT_EQ(Find("user 3000"), 3000);
  EXPECT_EQ(Find("user 1025"), 1025);
  EXPECT_EQ(Find("user 3001"), 0);
}

}  // namespace
}  // namespace tac
