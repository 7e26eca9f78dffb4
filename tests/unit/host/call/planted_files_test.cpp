// The files of the display directory and the Tacboard directory that gvhost and the door
// write, with a member of the BBS's group planting links and FIFOs among them: nothing
// waits on a FIFO, nothing outside is written or made, and a dead writer's scratch copy
// of a telegram file goes with the next holder of its lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/telegram_file.h"
#include "host/call/node_lock.h"
#include "host/call/node_telegrams.h"
#include "host/call/telegram_delivery.h"
#include "host/files/user_index_file.h"
#include "tests/support/group_member.h"
#include "tests/support/temp_dir.h"

namespace tac::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kVictimBytes = "the sysop's own file\n";
const std::string kTelegram =
    "\r\nTacboard for Gavelin BBS!  Telegram\r\nStart:\r\nhi\r\nStop:\r\n\x10\r\n";

// board/ the group's Tacboard (and display) directory, node/ a node directory of
// gvhost's own, elsewhere/ a directory of the sysop's that the group may not write.
class PlantedHostFilesTest : public ::testing::Test {
 protected:
  PlantedHostFilesTest() {
    testing::MakeGroupDirectory(Path("board"));
    fs::create_directory("node");
    fs::create_directory("elsewhere");
    WriteFileBytes("elsewhere/victim", kVictimBytes);
  }
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  void Plant(const std::function<void()>& plant) const {
    ASSERT_TRUE(testing::AsGroupMember(plant));
  }
  void PlantLink(const std::string& at, const std::string& target) const {
    Plant([&] { fs::create_symlink(target, at); });
  }
  void PlantFifo(const std::string& at) const {
    Plant([&] { ASSERT_EQ(mkfifo(at.c_str(), 0660), 0); });
  }
  // Everything a case left, so that the next starts afresh.
  void ClearAway() const {
    for (const char* in : {"board", "node", "elsewhere"}) {
      for (const auto& entry : fs::directory_iterator(Path(in))) fs::remove(entry.path());
    }
    WriteFileBytes(Path("elsewhere/victim"), kVictimBytes);
  }
  void ExpectNothingOutside() const {
    EXPECT_EQ(ReadFileBytes(Path("elsewhere/victim")), kVictimBytes);
    EXPECT_EQ(testing::ListDirectory(Path("elsewhere")), std::vector<std::string>{"victim"});
  }

  testing::TempDir dir;
};

// Each way a program opens a telegram file or the user index, on what was planted there.
struct Opening {
  const char* what;
  const char* name;  // in board/
  std::function<void(const std::string& board)> open;
};
const Opening kOpenings[] = {
    {"the door appends a telegram", "2.BBS",
     [](const std::string& board) { AppendTelegram(board + "/2.BBS", {"hi"}); }},
    {"gvhost reads the telegrams at logon", "2.BBS",
     [](const std::string& board) { ReadTelegrams(board + "/2.BBS"); }},
    {"gvhost takes the shown telegrams away", "2.BBS",
     [](const std::string& board) { RemoveShownTelegrams(board + "/2.BBS", 10); }},
    {"gvhost passes a node's telegram on", "2.BBS",
     [](const std::string& board) {
       WriteFileBytes("node/2.BBS", kTelegram);
       PassOnNodeTelegrams("node", board);
       if (fs::exists("node/2.BBS")) throw std::runtime_error("kept in the node");
     }},
    {"gvhost adds a user", "GVUSERS.PTR",
     [](const std::string& board) { AddUsers(board + "/GVUSERS.PTR", {"Carl"}); }},
    {"gvhost adds a caller", "GVUSERS.PTR",
     [](const std::string& board) {
       if (CallerNumber(board + "/GVUSERS.PTR", "Carl", true) == 0) {
         throw std::runtime_error("not added");
       }
     }},
    {"gvhost adds a user under a planted lock", "GVUSERS.LCK",
     [](const std::string& board) { AddUsers(board + "/GVUSERS.PTR", {"Carl"}); }},
};

TEST_F(PlantedHostFilesTest, ALinkPlantedAmongTheFilesIsRefusedAndNothingOutsideIsWritten) {
  for (const Opening& opening : kOpenings) {
    for (const char* target : {"victim", "dangling"}) {
      SCOPED_TRACE(std::string(opening.what) + ", " + opening.name + " a link to " + target);
      const std::string at = Path(std::string("board/") + opening.name);
      PlantLink(at, Path(std::string("elsewhere/") + target));
      // Refused (a Failure), or a link not even looked at: either way nothing outside.
      try {
        opening.open(Path("board"));
      } catch (const std::exception&) {
      }
      ExpectNothingOutside();
      EXPECT_TRUE(fs::is_symlink(at));
      ClearAway();
    }
  }
}

TEST_F(PlantedHostFilesTest, AFifoPlantedAmongTheFilesIsRefusedAtOnce) {
  for (const Opening& opening : kOpenings) {
    SCOPED_TRACE(std::string(opening.what) + ", " + opening.name + " a FIFO");
    const std::string at = Path(std::string("board/") + opening.name);
    PlantFifo(at);
    // Before, an open of a FIFO slept until a writer or reader came: a node held.
    EXPECT_TRUE(testing::EndsWithin(5s, [&] {
      try {
        opening.open(Path("board"));
      } catch (const std::exception&) {
      }
    }));
    ClearAway();
  }
}

// The node directory is gvhost's own, where a link may be followed: its node lock still
// never is. A link or FIFO in the lock's place is replaced by a plain lock file.
TEST_F(PlantedHostFilesTest, ALinkOrFifoInPlaceOfTheNodeLockIsReplacedNotFollowed) {
  const std::string at = Path("node/gvhost.lck");
  for (const char* planted : {"victim", "dangling", "a FIFO"}) {
    SCOPED_TRACE(planted);
    if (std::string(planted) == "a FIFO") {
      ASSERT_EQ(mkfifo(at.c_str(), 0660), 0);
    } else {
      fs::create_symlink(Path(std::string("elsewhere/") + planted), at);
    }
    EXPECT_TRUE(testing::EndsWithin(5s, [&] { EXPECT_TRUE(NodeLock(Path("node")).held()); }));
    EXPECT_EQ(fs::symlink_status(at).type(), fs::file_type::regular);
    ExpectNothingOutside();
    ClearAway();
  }
}

// A pid no process has: a child that has ended and been waited for.
pid_t EndedPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST_F(PlantedHostFilesTest, TheNextLockHolderDeletesADeadWritersScratchCopyOfATelegramFile) {
  const struct Holder {
    const char* what;
    std::function<void(const std::string& file)> take;
  } holders[] = {
      {"the next logon of the user", [](const std::string& file) { ReadTelegrams(file); }},
      {"the next telegram for the user",
       [](const std::string& file) { AppendTelegram(file, {"hi"}); }},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.what);
    const std::string file = Path("board/2.BBS");
    WriteFileBytes(file, kTelegram);
    // A cut of the file killed before its rename, and one still going (this process).
    const std::string dead = file + ".new-" + std::to_string(EndedPid());
    const std::string alive = file + ".new-" + std::to_string(getpid());
    WriteFileBytes(dead, kTelegram);
    WriteFileBytes(alive, kTelegram);
    holder.take(file);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
    fs::remove(alive);
    fs::remove(file);
  }
}

}  // namespace
}  // namespace tac::host
