#include "records/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace tac {
namespace {

TEST(DosPath, NamesResolveAgainstARealDirectory) {
  testing::TempDir dir;
  std::filesystem::create_directories("gv/Work");
  std::filesystem::create_directories("gv/display");
  testing::WriteFileBytes("gv/Work/GVUSERS.PTR", "");
  testing::WriteFileBytes("gv/Work/users.ptr", "");
  testing::WriteFileBytes("DoorInfo.dat", "");
  const std::string root = dir.path();
  struct Case {
    std::string dos;
    std::string posix;
  };
  const Case cases[] = {
      {"DOORINFO.DAT", "DoorInfo.dat"},
      {"doorinfo.dat", "DoorInfo.dat"},
      {"GV\\WORK\\GVUSERS.PTR", "gv/Work/GVUSERS.PTR"},
      {"gv/work/gvusers.ptr", "gv/Work/GVUSERS.PTR"},
      {"GV\\WORK\\USERS.PTR", "gv/Work/users.ptr"},
      {"GV\\DISPLAY\\17.BBS", "gv/display/17.BBS"},  // new file: spelled as given
      {"GV\\WORK\\", "gv/Work/"},
      {"C:" + root + "\\GV\\WORK\\GVUSERS.PTR", root + "/gv/Work/GVUSERS.PTR"},
      {"c:" + root + "/gv\\display\\", root + "/gv/display/"},
      {"NOSUCH\\FILE.TXT", "NOSUCH/FILE.TXT"},
      {".\\GV\\\\WORK\\GVUSERS.PTR", "./gv/Work/GVUSERS.PTR"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveDosName(c.dos), c.posix) << c.dos;
}

TEST(DosPath, ExtensionListingIgnoresCaseAndDirectories) {
  testing::TempDir dir;
  for (const char* name : {"12.BBS", "345.bbs", "GUEST.Bbs", "notes.txt", "BBS", "x.bbsx"}) {
    testing::WriteFileBytes(name, "");
  }
  std::filesystem::create_directory("DIR.BBS");
  // A link counts as what it leads to; a FIFO is no regular file.
  std::filesystem::create_symlink("notes.txt", "7.bbs");
  std::filesystem::create_symlink("missing", "8.bbs");
  std::filesystem::create_directory_symlink("DIR.BBS", "9.bbs");
  ASSERT_EQ(mkfifo("PIPE.bbs", 0600), 0);
  EXPECT_EQ(ListByExtension("", "bbs"),
            (std::vector<std::string>{"12.BBS", "345.bbs", "7.bbs", "GUEST.Bbs"}));
}

}  // namespace
}  // namespace tac
