// The shared files' lock and their crash-safe changes, on real files: a shared directory
// and a node directory whose gvtacbrd.* are symbolic links into it.
#include "records/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "records/failure.h"
#include "records/file_lock.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using testing::ListDirectory;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kOldText = "old line\r\n";
const std::string kNewText = "new line one\r\nnew line two\r\n";
const std::string kOldStatus = std::string(39, 'o') + "tail";
const std::string kNewStatus = std::string(39, 'n') + "tail";

class SharedFilesTest : public ::testing::Test {
 protected:
  SharedFilesTest() {
    std::filesystem::create_directory("shared");
    std::filesystem::create_directory("node");
    WriteFileBytes("shared/gvtacbrd.txt", kOldText);
    WriteFileBytes("shared/gvtacbrd.dat", kOldStatus);
    WriteFileBytes("shared/gvtacbrd.cfg", "config");
    for (const char* name : {"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.txt"}) {
      std::filesystem::create_symlink(std::string("../shared/") + name,
                                      std::string("node/") + name);
    }
    // The programs run in the node's directory.
    EXPECT_EQ(chdir("node"), 0);
  }
  std::string Shared(const std::string& name) const { return dir.path() + "/shared/" + name; }
  std::vector<std::string> SharedNames() const { return ListDirectory(dir.path() + "/shared"); }

  testing::TempDir dir;
};

TEST_F(SharedFilesTest, AChangeReplacesBothFilesBesideTheLinkTargets) {
  ASSERT_EQ(chmod(Shared("gvtacbrd.txt").c_str(), 0640), 0);
  {
    const SharedFilesLock lock;
    const LockedFiles& files = lock.files();
    EXPECT_EQ(files.lock, "../shared/gvtacbrd.lck");
    ReplaceFiles(lock, {{files.message, kNewText}, {files.status, WithHead(files.status, "nn")}});
  }
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.txt")), kNewText);
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.dat")), "nn" + kOldStatus.substr(2));
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.dat"));
  struct stat st;
  ASSERT_EQ(stat(Shared("gvtacbrd.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(SharedNames(), (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck",
                                                     "gvtacbrd.txt"}));
}

TEST_F(SharedFilesTest, AFailedChangeLeavesTheOldFilesAndNoScratch) {
  // A file-size limit that the new text passes; the signal is what the programs ignore.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit tight = old;
  tight.rlim_cur = 16;
  signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  int16_t code = 0;
  try {
    const SharedFilesLock lock;
    const LockedFiles& files = lock.files();
    ReplaceFiles(lock, {{files.status, kNewStatus}, {files.message, kNewText}});
  } catch (const Failure& failure) {
    code = failure.code();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.txt")), kOldText);
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.dat")), kOldStatus);
  EXPECT_EQ(SharedNames(), (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck",
                                                     "gvtacbrd.txt"}));
}

// What a change cut short by a kill (of process 4242) left in the shared directory, and
// whether the next lock holder must end with the new pair or the old one.
struct Leftover {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  bool newPair;
  // Scratch files of processes other than 4242, which a lock file naming 4242 as its
  // writer leaves alone (no directory is searched).
  std::vector<std::string> others = {};
};

// A lock file whose record says the lock was taken 7 times and 4242 was writing.
const std::string kLockNaming4242 = std::string(19, ' ') + "7" + std::string(7, ' ') + "4242\n";

void PrintTo(const Leftover& leftover, std::ostream* out) {
  *out << leftover.name;
}

class Recovery : public SharedFilesTest, public ::testing::WithParamInterface<Leftover> {};

TEST_P(Recovery, TheNextLockHolderFindsOnePairWholeAndNoScratch) {
  for (const auto& [name, bytes] : GetParam().files) WriteFileBytes(Shared(name), bytes);
  // Another file of the sysop's with a similar name stays.
  WriteFileBytes(Shared("gvtacbrd.txt.new-old"), "the sysop's");
  { const SharedFilesLock lock; }
  const bool fresh = GetParam().newPair;
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), fresh ? kNewText : kOldText);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), fresh ? kNewStatus : kOldStatus);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.cfg"), "config");
  EXPECT_EQ(SharedNames(), (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck",
                                                     "gvtacbrd.txt", "gvtacbrd.txt.new-old"}));
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.txt"));
}

TEST_P(Recovery, ALockFileNamingTheWriterFindsItsScratchWithoutSearching) {
  WriteFileBytes(Shared("gvtacbrd.lck"), kLockNaming4242);
  for (const auto& [name, bytes] : GetParam().files) WriteFileBytes(Shared(name), bytes);
  { const SharedFilesLock lock; }
  const bool fresh = GetParam().newPair;
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), fresh ? kNewText : kOldText);
  EXPECT_EQ(ReadFileBytes("gvtacbrd.dat"), fresh ? kNewStatus : kOldStatus);
  std::vector<std::string> expected = {"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck",
                                       "gvtacbrd.txt"};
  expected.insert(expected.end(), GetParam().others.begin(), GetParam().others.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SharedNames(), expected);
  // Taken once more, and nobody writing now.
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.lck")),
            std::string(19, ' ') + "8" + std::string(10, ' ') + "0\n");
}

const std::pair<std::string, std::string> kTextScratch{"gvtacbrd.txt.new-4242", kNewText};
const std::pair<std::string, std::string> kStatusScratch{"gvtacbrd.dat.new-4242", kNewStatus};
const std::pair<std::string, std::string> kMarker{"gvtacbrd.sav", "4242\n"};

INSTANTIATE_TEST_SUITE_P(
    Kills, Recovery,
    ::testing::Values(
        Leftover{"WhileWritingTheText", {{"gvtacbrd.txt.new-4242", "new li"}}, false},
        Leftover{"BeforeTheMarker", {kTextScratch, kStatusScratch}, false},
        Leftover{"WhileWritingTheMarker",
                 {kTextScratch, kStatusScratch, {"gvtacbrd.sav.new-4242", "42"}},
                 false},
        Leftover{"AfterTheMarker", {kTextScratch, kStatusScratch, kMarker}, true},
        Leftover{"AfterOneRename", {{"gvtacbrd.txt", kNewText}, kStatusScratch, kMarker}, true},
        // The marker names files that are all gone: only the marker is left to remove.
        Leftover{"AfterBothRenames",
                 {{"gvtacbrd.txt", kNewText}, {"gvtacbrd.dat", kNewStatus}, kMarker},
                 true},
        // A marker without a pid (a disk that lost it) finished nothing: the change is undone.
        Leftover{"MarkerEmptied", {kTextScratch, kStatusScratch, {"gvtacbrd.sav", ""}}, false},
        // Scratch of several processes, one from another machine's crash.
        Leftover{"ScratchOfOthers",
                 {{"gvtacbrd.txt.new-17", "x"},
                  {"gvtacbrd.dat.new-99999", "y"},
                  {"gvtacbrd.cfg.new-5", "z"}},
                 false,
                 {"gvtacbrd.cfg.new-5", "gvtacbrd.dat.new-99999", "gvtacbrd.txt.new-17"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A node whose text link is missing still finishes a change another node marked, as the
// marker names the files it replaces.
TEST_F(SharedFilesTest, AMarkerNamesTheFilesItReplaces) {
  std::filesystem::remove("gvtacbrd.txt");
  WriteFileBytes(Shared("gvtacbrd.txt.new-4242"), kNewText);
  WriteFileBytes(Shared("gvtacbrd.dat.new-4242"), kNewStatus);
  WriteFileBytes(Shared("gvtacbrd.sav"),
                 "4242\n" + Shared("gvtacbrd.txt") + "\n" + Shared("gvtacbrd.dat") + "\n");
  { const SharedFilesLock lock; }
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.txt")), kNewText);
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.dat")), kNewStatus);
  EXPECT_EQ(SharedNames(), (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck",
                                                     "gvtacbrd.txt"}));
  EXPECT_FALSE(std::filesystem::exists("gvtacbrd.txt"));
}

// A marker's other lines are only followed when they are plain paths of files: the root,
// a path cut short by a NUL, one that climbs with "..", and a relative one are passed
// over, and the change it marks still finishes.
TEST_F(SharedFilesTest, AMarkerNamingOddPathsStillFinishesOnlyItsOwnChange) {
  WriteFileBytes(Shared("gvtacbrd.txt.new-4242"), kNewText);
  WriteFileBytes(Shared("gvtacbrd.dat.new-4242"), kNewStatus);
  WriteFileBytes(Shared("other"), "the sysop's");
  WriteFileBytes(Shared("other.new-4242"), "not ours");
  const std::string climbing = dir.path() + "/node/../shared/other";
  WriteFileBytes(Shared("gvtacbrd.sav"), "4242\n/\n" + std::string("/\0\0\n", 4) + climbing +
                                             "\nother\n" + Shared("") + "\n");
  { const SharedFilesLock lock; }
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.txt")), kNewText);
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.dat")), kNewStatus);
  EXPECT_EQ(ReadFileBytes(Shared("other")), "the sysop's");
  EXPECT_FALSE(std::filesystem::exists(Shared("gvtacbrd.sav")));
}

// A marker naming files in another directory (as one planted by someone who may write
// the shared directory would) is refused whole: nothing is renamed anywhere, the marker
// goes, and the next change is not held up.
TEST_F(SharedFilesTest, AMarkerNamingAnotherDirectoryRenamesNothingAndBlocksNothing) {
  std::filesystem::create_directory(dir.path() + "/elsewhere");
  const std::string profile = dir.path() + "/elsewhere/.profile";
  WriteFileBytes(profile, "the user's own");
  WriteFileBytes(profile + ".new-4242", "planted");
  WriteFileBytes(Shared("gvtacbrd.txt.new-4242"), kNewText);
  WriteFileBytes(Shared("gvtacbrd.sav"), "4242\n" + profile + "\ngvtacbrd.txt\n");
  { const SharedFilesLock lock; }
  EXPECT_EQ(ReadFileBytes(profile), "the user's own");
  EXPECT_EQ(ReadFileBytes(profile + ".new-4242"), "planted");
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.txt")), kOldText);
  EXPECT_FALSE(std::filesystem::exists(Shared("gvtacbrd.sav")));
  {
    const SharedFilesLock lock;
    ReplaceFiles(lock, {{lock.files().message, kNewText}, {lock.files().status, kNewStatus}});
  }
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.txt")), kNewText);
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.dat")), kNewStatus);
}

// The marker as a change leaves it: a symbolic link whose text names the pid and the
// files, those beside it by their names alone.
TEST_F(SharedFilesTest, ALinkMarkerFinishesItsChange) {
  WriteFileBytes(Shared("gvtacbrd.lck"), kLockNaming4242);
  WriteFileBytes(Shared("gvtacbrd.txt.new-4242"), kNewText);
  WriteFileBytes(Shared("gvtacbrd.dat.new-4242"), kNewStatus);
  std::filesystem::create_symlink("4242\ngvtacbrd.txt\ngvtacbrd.dat\n", Shared("gvtacbrd.sav"));
  { const SharedFilesLock lock; }
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink("gvtacbrd.dat"));
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.txt")), kNewText);
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.dat")), kNewStatus);
  EXPECT_EQ(SharedNames(), (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.lck",
                                                     "gvtacbrd.txt"}));
}

// Many files beside the shared ones (telegrams, when the display directory is the same)
// are not the lock's business: a change leaves them all, and the lock file's record says
// whose scratch to look for.
TEST_F(SharedFilesTest, AChangeAmongManyFilesLeavesThemAndRecordsNoWriter) {
  for (int i = 1; i <= 200; ++i) WriteFileBytes(Shared(std::to_string(i) + ".BBS"), "telegram");
  for (int round = 0; round < 3; ++round) {
    const SharedFilesLock lock;
    const LockedFiles& files = lock.files();
    ReplaceFiles(lock, {{files.message, kNewText}, {files.status, kNewStatus}});
  }
  EXPECT_EQ(ReadFileBytes("gvtacbrd.txt"), kNewText);
  EXPECT_EQ(SharedNames().size(), 204u);
  EXPECT_EQ(ReadFileBytes(Shared("gvtacbrd.lck")),
            std::string(19, ' ') + "3" + std::string(10, ' ') + "0\n");
}

// Holders that each keep the lock briefly but together far longer than the bound: the
// lock moves from one to the next, so every waiter gets it and none gives up. Each holder
// is a process of its own, as the programs are.
TEST_F(SharedFilesTest, AQueueOfHoldersLongerThanTheBoundIsWaitedThrough) {
  constexpr int kHolders = 12;
  const std::string path = Shared("gvtacbrd.lck");
  std::vector<pid_t> holders;
  for (int i = 0; i < kHolders; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      try {
        const FileLock lock(path, 300ms);
        std::this_thread::sleep_for(100ms);
      } catch (const LockTimeout&) {
        _exit(70);
      }
      _exit(0);
    }
    holders.push_back(pid);
  }
  int tookIt = 0;
  for (const pid_t pid : holders) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++tookIt;
  }
  EXPECT_EQ(tookIt, kHolders);
}

TEST_F(SharedFilesTest, AHeldLockIsWaitedForAsleepThenGivenUpWith70) {
  const FileLock holder(Shared("gvtacbrd.lck"));
  const auto start = std::chrono::steady_clock::now();
  rusage before{};
  getrusage(RUSAGE_THREAD, &before);
  int16_t code = 0;
  try {
    const FileLock waiter(Shared("gvtacbrd.lck"), 400ms);
    ADD_FAILURE() << "a held lock was taken";
  } catch (const LockTimeout& timeout) {
    code = timeout.code();
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  rusage after{};
  getrusage(RUSAGE_THREAD, &after);
  EXPECT_EQ(code, kPermissionDenied);
  EXPECT_GE(waited, 400ms);
  EXPECT_LT(waited, 3s);
  // Asleep: a spinning wait would have used about all of the 400 ms.
  const auto cpu = std::chrono::seconds(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                   std::chrono::microseconds(after.ru_utime.tv_usec - before.ru_utime.tv_usec) +
                   std::chrono::seconds(after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                   std::chrono::microseconds(after.ru_stime.tv_usec - before.ru_stime.tv_usec);
  EXPECT_LT(cpu, 100ms);
}

TEST_F(SharedFilesTest, ALockLetGoDuringTheWaitIsTaken) {
  std::optional<FileLock> holder(std::in_place, Shared("gvtacbrd.lck"));
  std::thread letGo([&] {
    std::this_thread::sleep_for(200ms);
    holder.reset();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(FileLock(Shared("gvtacbrd.lck"), 5s));
  const auto waited = std::chrono::steady_clock::now() - start;
  letGo.join();
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 4s);
}

}  // namespace
}  // namespace tac
