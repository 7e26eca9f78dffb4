#include "records/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "records/dos_text.h"
#include "records/record_file.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

TEST(Failure, ErrnoMapsOntoTheNumbering) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70},       {EROFS, 70}, {ENOSPC, 61},
      {EIO, 57},    {EMFILE, 67},  {ENAMETOOLONG, 64}, {ENOMEM, 7}, {EISDIR, 75},
  };
  for (auto [error, code] : cases) EXPECT_EQ(FailureCodeFromErrno(error), code) << error;
}

TEST(Failure, FileOperationsReportTheirCode) {
  testing::TempDir dir;
  try {
    ReadDosTextFile("missing.txt");
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), 53);
  }
  try {
    WriteDosTextFile("nodir/file.txt", {"x"});
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), 76);
  }
}

}  // namespace
}  // namespace tac
