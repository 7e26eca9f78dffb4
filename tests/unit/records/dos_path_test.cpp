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

// A name absent as written is found in any other spelling, whether the directory is
// small (listed) or holds many files (the spellings looked up one by one); of several
// spellings there, the upper-case one, then the lower-case one, then the first in byte
// order is taken, and a name there in no case stays as written.
TEST(DosPath, AnyOtherSpellingIsFoundInSmallAndLargeDirectories) {
  struct Case {
    std::vector<std::string> there;
    std::string asked;
    std::string found;
  };
  const Case cases[] = {
      {{"GVTACBRD.DFT"}, "gvtacbrd.dft", "GVTACBRD.DFT"},
      {{"gvusers.ptr"}, "GVUSERS.PTR", "gvusers.ptr"},
      {{"GvTacBrd.Dft"}, "gvtacbrd.dft", "GvTacBrd.Dft"},
      {{"gvtacbrD.dft"}, "GVTACBRD.DFT", "gvtacbrD.dft"},
      {{"Callers.TMP"}, "callers.tmp", "Callers.TMP"},
      {{"17.bBs"}, "17.BBS", "17.bBs"},
      {{"cOm1"}, "COM1", "cOm1"},
      {{"gvtacbrd.TXT", "GVTACBRD.TXT", "gvtacbrd.txt"}, "gvtacbrd.Txt", "GVTACBRD.TXT"},
      {{"gvtacbrd.Txt", "gvtacbrd.txt"}, "GVTACBRD.TXT", "gvtacbrd.txt"},
      {{"gvtacbrd.tXt", "gvtacbrd.TxT", "gvtacbrD.txt"}, "gvtacbrd.txt", "gvtacbrD.txt"},
      {{"17.bBs", "17.Bbs"}, "17.BBS", "17.Bbs"},
      {{"gvtacbrd.dat"}, "gvtacbrd.dft", "gvtacbrd.dft"},
      {{"17.BBSX"}, "17.BBS", "17.BBS"},
      {{"Node.Cfg"}, "node.cfg", "Node.Cfg"},
      {{"nODe.cfg", "NoDE.CFG"}, "node.CFG", "NoDE.CFG"},
  };
  // Names of eight letters or fewer are looked up spelling by spelling beside 5000 files.
  for (const int beside : {0, 5000}) {
    for (const Case& c : cases) {
      testing::TempDir dir;
      std::filesystem::create_directory("board");
      for (int i = 0; i < beside; ++i) {
        testing::WriteFileBytes("board/telegram-" + std::to_string(100000 + i) + ".BBS", "");
      }
      for (const std::string& name : c.there) testing::WriteFileBytes("board/" + name, "");
      const std::string what = c.asked + " beside " + std::to_string(beside);
      EXPECT_EQ(ResolveDosName("BOARD\\" + c.asked), "board/" + c.found) << what;
      EXPECT_EQ(NamesInDirectory("board", {c.asked, "gone.dat", c.asked}),
                (std::vector<std::string>{c.found, "gone.dat", c.found}))
          << what;
    }
  }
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
