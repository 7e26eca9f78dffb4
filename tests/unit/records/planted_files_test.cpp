// What a member of the BBS's group can plant in the Tacboard directory, which the group may
// write: a symbolic link or a FIFO in the place of a shared file or a lock file. The node
// directory's own links still lead to the shared files; a planted one is refused and
// nothing outside the directories is written or made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/failure.h"
#include "records/file_lock.h"
#include "records/file_replacement.h"
#include "records/whole_file.h"
#include "tests/support/group_member.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kVictimBytes = "the sysop's own file\n";
const std::string kOldText = "old line\r\n";
const std::string kOldStatus = std::string(39, 'o');

// A line for a history that is still empty.
HistoryAppend Saved(const std::string& line) {
  return {0, "{\"by\":\"Ann Lee\",\"lines\":[\"" + line + "\"]}\n"};
}

// shared/ the group's Tacboard directory, node/ a node directory of the programs' own
// with links into it, elsewhere/ a directory of the sysop's the group may not write.
class PlantedFilesTest : public ::testing::Test {
 protected:
  PlantedFilesTest() {
    testing::MakeGroupDirectory(dir.path() + "/shared");
    fs::create_directory("node");
    fs::create_directory("elsewhere");
    WriteFileBytes("shared/gvtacbrd.txt", kOldText);
    WriteFileBytes("shared/gvtacbrd.dat", kOldStatus);
    WriteFileBytes("shared/gvtacbrd.cfg", "config");
    WriteFileBytes("elsewhere/victim", kVictimBytes);
    for (const char* name : {"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.txt"}) {
      fs::create_symlink(std::string("../shared/") + name, std::string("node/") + name);
    }
    EXPECT_EQ(chdir("node"), 0);
  }
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  // A member of the group puts a link to `target` in the place of shared/`name`.
  void PlantLink(const std::string& name, const std::string& target) const {
    const std::string at = Path("shared/" + name);
    ASSERT_TRUE(testing::AsGroupMember([&] {
      fs::remove(at);
      fs::create_symlink(target, at);
    }));
  }

  testing::TempDir dir;
};

struct Planted {
  const char* name;
  std::function<void()> change;
};

void SaveMessage() {
  const SharedFilesLock lock;
  const LockedFiles& files = lock.files();
  ReplaceFilesWithHistory(
      lock, {{files.message, "new\r\n"}, {files.status, WithHead(files.status, "nn")}},
      Saved("new"));
}

void ChangeConfig() {
  const SharedFilesLock lock;
  ReplaceFiles(lock, {{lock.files().config, "new config"}});
}

const Planted kPlanted[] = {
    {"gvtacbrd.lck", [] { const SharedFilesLock lock; }},
    {"gvtacbrd.lck", [] { const FileLock lock("../shared/gvtacbrd.lck"); }},
    {"gvtacbrd.txt", SaveMessage},
    {"gvtacbrd.dat", SaveMessage},
    {"gvtacbrd.his", SaveMessage},
    {"gvtacbrd.cfg", ChangeConfig},
};

TEST_F(PlantedFilesTest, APlantedLinkIsRefusedAndNothingOutsideIsWrittenOrMade) {
  for (const Planted& planted : kPlanted) {
    for (const char* target : {"victim", "dangling"}) {
      SCOPED_TRACE(std::string(planted.name) + " a link to " + target);
      const std::string outside = Path(std::string("elsewhere/") + target);
      PlantLink(planted.name, outside);
      EXPECT_THROW(planted.change(), Failure);
      EXPECT_EQ(ReadFileBytes(Path("elsewhere/victim")), kVictimBytes);
      EXPECT_FALSE(fs::exists(Path("elsewhere/dangling")));
      EXPECT_EQ(testing::ListDirectory(Path("elsewhere")), std::vector<std::string>{"victim"});
      // Refused, not replaced: the link stays for the sysop to find, the files are as
      // they were.
      const std::string name = planted.name;
      EXPECT_TRUE(fs::is_symlink(Path("shared/" + name)));
      if (name != "gvtacbrd.txt") {
        EXPECT_EQ(ReadFileBytes(Path("shared/gvtacbrd.txt")), kOldText);
      }
      if (name != "gvtacbrd.dat") {
        EXPECT_EQ(ReadFileBytes(Path("shared/gvtacbrd.dat")), kOldStatus);
      }
      fs::remove(Path("shared/" + name));
      if (name == "gvtacbrd.txt") WriteFileBytes(Path("shared/" + name), kOldText);
      if (name == "gvtacbrd.dat") WriteFileBytes(Path("shared/" + name), kOldStatus);
      if (name == "gvtacbrd.cfg") WriteFileBytes(Path("shared/" + name), "config");
    }
  }
}

TEST_F(PlantedFilesTest, TheNodesOwnLinksStillLeadToTheSharedFiles) {
  SaveMessage();
  EXPECT_EQ(ReadFileBytes(Path("shared/gvtacbrd.txt")), "new\r\n");
  EXPECT_TRUE(fs::is_symlink("gvtacbrd.txt"));
  EXPECT_TRUE(fs::is_regular_file(Path("shared/gvtacbrd.lck")));
}

TEST_F(PlantedFilesTest, APlantedFifoIsRefusedAtOnce) {
  for (const char* name : {"gvtacbrd.lck", "gvtacbrd.txt", "gvtacbrd.his"}) {
    SCOPED_TRACE(name);
    const std::string at = Path(std::string("shared/") + name);
    ASSERT_TRUE(testing::AsGroupMember([&] {
      fs::remove(at);
      ASSERT_EQ(mkfifo(at.c_str(), 0660), 0);
    }));
    EXPECT_TRUE(testing::EndsWithin(std::chrono::seconds(5), [] {
      try {
        SaveMessage();
      } catch (const Failure&) {
        return;
      }
      throw std::runtime_error("saved through a FIFO");
    }));
    fs::remove(at);
    if (std::string(name) == "gvtacbrd.txt") WriteFileBytes(at, kOldText);
  }
}

// A refused file fails a save with the same number wherever it stands: a link or a
// directory 75, a FIFO 64. The history is refused as the message is; the save goes as a
// whole, with no marker left for the next holder of the lock.
TEST_F(PlantedFilesTest, ARefusedFileFailsTheSaveWithOneNumberWhereverItStands) {
  struct Case {
    const char* name;
    bool fifo;
    int16_t code;
  };
  for (const Case& c :
       {Case{"gvtacbrd.his", false, kPathFileAccessError},
        Case{"gvtacbrd.txt", false, kPathFileAccessError}, Case{"gvtacbrd.his", true, kBadFileName},
        Case{"gvtacbrd.txt", true, kBadFileName}}) {
    SCOPED_TRACE(std::string(c.name) + (c.fifo ? " a FIFO" : " a link"));
    const std::string at = Path(std::string("shared/") + c.name);
    if (c.fifo) {
      ASSERT_TRUE(testing::AsGroupMember([&] {
        fs::remove(at);
        ASSERT_EQ(mkfifo(at.c_str(), 0660), 0);
      }));
    } else {
      PlantLink(c.name, Path("elsewhere/dangling"));
    }
    int16_t code = 0;
    try {
      SaveMessage();
    } catch (const Failure& failure) {
      code = failure.code();
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(fs::symlink_status(at).type(), c.fifo ? fs::file_type::fifo : fs::file_type::symlink);
    EXPECT_EQ(testing::ListDirectory(Path("elsewhere")), std::vector<std::string>{"victim"});
    EXPECT_FALSE(fs::exists(Path("shared/gvtacbrd.sav")));
    EXPECT_EQ(ReadFileBytes(Path("shared/gvtacbrd.dat")), kOldStatus);
    fs::remove(at);
    if (std::string(c.name) == "gvtacbrd.txt") WriteFileBytes(at, kOldText);
    EXPECT_EQ(ReadFileBytes(Path("shared/gvtacbrd.txt")), kOldText);
  }
}

// The history names the authors of secret messages, which the status file keeps from
// callers: it is readable by no more users than the status file.
TEST_F(PlantedFilesTest, TheHistoryTakesTheModeOfTheStatusFile) {
  ASSERT_EQ(chmod(Path("shared/gvtacbrd.dat").c_str(), 0640), 0);
  auto modeOf = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  };
  SaveMessage();  // the history made
  EXPECT_EQ(modeOf(Path("shared/gvtacbrd.his")), 0640u);
  ASSERT_EQ(chmod(Path("shared/gvtacbrd.his").c_str(), 0644), 0);  // an earlier version's
  SaveMessage();                                                   // appended to
  EXPECT_EQ(modeOf(Path("shared/gvtacbrd.his")), 0640u);
  ASSERT_EQ(chmod(Path("shared/gvtacbrd.his").c_str(), 0644), 0);
  WriteFileBytes(Path("shared/gvtacbrd.his"),
                 ReadFileBytes(Path("shared/gvtacbrd.his")) + "{broken\n");
  SaveMessage();  // written anew without the broken line
  EXPECT_EQ(modeOf(Path("shared/gvtacbrd.his")), 0640u);
  EXPECT_EQ(ReadFileBytes(Path("shared/gvtacbrd.his")).find("broken"), std::string::npos);
}

}  // namespace
}  // namespace tac
