// A node's directory: the links that let the programs, started there, find the files
// every node shares.
#include "host/call/node_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/call/logon.h"
#include "host/call/node_telegrams.h"
#include "host/call/telegram_delivery.h"
#include "host/files/board_paths.h"
#include "host/files/user_index_file.h"
#include "records/file_descriptor.h"
#include "records/file_lock.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"
#include "transport/plain_socket_transport.h"

namespace tac::host {
namespace {

using tac::testing::ListDirectory;
using tac::testing::ReadFileBytes;
using tac::testing::TempDir;
using tac::testing::WriteFileBytes;
namespace fs = std::filesystem;

std::string Target(const std::string& link) {
  std::error_code error;
  return fs::read_symlink(link, error).string();
}

ConfigRecord Config(const std::string& work, const std::string& display) {
  ConfigRecord config;
  config.WorkPath = work + std::string(60 - work.size(), ' ');
  config.DisplayPath = display + std::string(60 - display.size(), ' ');
  return config;
}

TEST(InsideBoard, TellsARelativeDirectoryFromOneElsewhere) {
  struct Case {
    const char* configured;
    std::optional<std::string> inside;
  };
  const Case cases[] = {
      {"./", ""},
      {".\\", ""},
      {"", ""},
      {"TELEGRAMS\\", "TELEGRAMS"},
      {"./a/./b/", "a/b"},
      {"C:\\GV\\WORK\\", std::nullopt},
      {"/srv/bbs/", std::nullopt},
      {"..\\other\\", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(InsideBoard(c.configured), c.inside) << c.configured;
}

// The demo's layout: the index in the Tacboard directory, telegrams in a folder of it.
TEST(NodeDirectory, LinksTheSharedFilesAndARelativeTelegramFolder) {
  TempDir dir;
  fs::create_directory("telegrams");
  WriteFileBytes("GVTACBRD.CFG", "");  // an upper-case name is linked as it is
  std::string node = PrepareNodeDirectory(".", 3, Config("./", "telegrams/")).Path;
  EXPECT_EQ(node, "./nodes/3");
  EXPECT_EQ(Target("nodes/3/gvtacbrd.cfg"), "../../GVTACBRD.CFG");
  EXPECT_EQ(Target("nodes/3/gvtacbrd.dat"), "../../gvtacbrd.dat");  // not written yet
  EXPECT_EQ(Target("nodes/3/gvtacbrd.txt"), "../../gvtacbrd.txt");
  EXPECT_EQ(Target("nodes/3/gvtacbrd.dft"), "../../gvtacbrd.dft");
  EXPECT_EQ(Target("nodes/3/GVUSERS.PTR"), "../../GVUSERS.PTR");
  EXPECT_EQ(Target("nodes/3/telegrams"), "../../telegrams");

  // What the door opens from the node reaches the shared file.
  AddUsers(UserIndexPath("."), {"Ann Lee"});
  EXPECT_EQ(ReadFileBytes("nodes/3/GVUSERS.PTR"), ReadFileBytes("GVUSERS.PTR"));
}

// Shared files and a caller's telegram spelled in another letter case are still reached
// from a node, beside few files or many.
TEST(NodeDirectory, LinksSharedFilesInAnyLetterCase) {
  for (const int beside : {0, 3000}) {
    TempDir dir;
    for (int i = 0; i < beside; ++i) WriteFileBytes(std::to_string(i + 100) + ".BBS", "");
    for (const char* name :
         {"gvtacbrd.CFG", "GVTACBRD.DAT", "gvtacbrd.Txt", "GvTacBrd.Dft", "gvusers.ptr", "7.bBs"}) {
      WriteFileBytes(name, name);
    }
    const ConfigRecord config = Config("./", "./");
    const std::string node = PrepareNodeDirectory(".", 2, config).Path;
    const std::string what = "beside " + std::to_string(beside);
    EXPECT_EQ(Target(node + "/gvtacbrd.cfg"), "../../gvtacbrd.CFG") << what;
    EXPECT_EQ(Target(node + "/gvtacbrd.dat"), "../../GVTACBRD.DAT") << what;
    EXPECT_EQ(Target(node + "/gvtacbrd.txt"), "../../gvtacbrd.Txt") << what;
    EXPECT_EQ(ReadFileBytes(node + "/gvtacbrd.dft"), "GvTacBrd.Dft") << what;
    EXPECT_EQ(Target(node + "/GVUSERS.PTR"), "../../gvusers.ptr") << what;
    EXPECT_EQ(TelegramFileFor(".", config, 7), "./7.bBs") << what;
    EXPECT_EQ(TelegramFileFor(".", config, 8), "./8.BBS") << what;  // none: as written
  }
}

// Telegrams in the Tacboard directory itself: the node gets no link for each user's
// file; what the door wrote in the node is passed on to the Tacboard directory's files,
// after the telegrams already there, where the sweeper and the next logon find it.
TEST(NodeDirectory, TelegramsWrittenInANodeArePassedOnToTheBoard) {
  TempDir dir;
  AddUsers(UserIndexPath("."), {"Ann Lee", "Bob Ray"});
  const std::string node = PrepareNodeDirectory(".", 1, Config("./", "./")).Path;
  for (const auto& entry : fs::directory_iterator(node)) {
    EXPECT_NE(entry.path().extension(), ".BBS") << entry.path();
  }
  WriteFileBytes("2.BBS", "earlier\r\n");
  WriteFileBytes("nodes/1/2.BBS", "new telegram\r\n");
  WriteFileBytes("nodes/1/7.bbs", "for seven\r\n");
  WriteFileBytes("nodes/1/notes.BBS", "the sysop's");
  WriteFileBytes("1.BBS", "one's\r\n");
  fs::create_symlink("../../1.BBS", "nodes/1/1.BBS");  // an earlier version's link

  EXPECT_EQ(PassOnNodeTelegrams(node, "."), 2);
  EXPECT_EQ(ReadFileBytes("2.BBS"), "earlier\r\nnew telegram\r\n");
  EXPECT_EQ(ReadFileBytes("7.bbs"), "for seven\r\n");
  EXPECT_EQ(ReadFileBytes("1.BBS"), "one's\r\n");
  EXPECT_FALSE(fs::exists("nodes/1/2.BBS"));
  EXPECT_FALSE(fs::exists("nodes/1/7.bbs"));
  EXPECT_TRUE(fs::is_symlink("nodes/1/1.BBS"));
  EXPECT_EQ(ReadFileBytes("nodes/1/notes.BBS"), "the sysop's");
  EXPECT_EQ(PassOnNodeTelegrams(node, "."), 0);  // nothing twice
}

// Only the names the door gives telegram files are passed on; a name the door never
// makes stays in the node, and a user's file a logon took away while this waited for its
// lock is made again rather than written where nobody reads.
TEST(NodeDirectory, PassesOnTelegramFilesByTheirOneRuleAndLosesNoneToALogon) {
  TempDir dir;
  const std::string node = PrepareNodeDirectory(".", 1, Config("./", "./")).Path;
  for (const char* name : {"012.BBS", "0.BBS", "-1.BBS", "5.BBS.new-123"}) {
    WriteFileBytes(node + "/" + name, "not a telegram file");
  }
  WriteFileBytes(node + "/2.BBS", "new telegram\r\n");
  WriteFileBytes("2.BBS", "shown\r\n");
  FileDescriptor logon(open("2.BBS", O_RDWR | O_CLOEXEC));
  LockExclusive(logon.get(), "2.BBS");
  std::thread passing([&node] { EXPECT_EQ(PassOnNodeTelegrams(node, "."), 1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(unlink("2.BBS"), 0);  // the logon showed it and takes it away
  logon = FileDescriptor();
  passing.join();
  EXPECT_EQ(ReadFileBytes("2.BBS"), "new telegram\r\n");
  EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"2.BBS", "nodes"}))
      << "nothing else passed on";
  for (const char* name : {"012.BBS", "0.BBS", "-1.BBS", "5.BBS.new-123"}) {
    EXPECT_EQ(ReadFileBytes(node + "/" + name), "not a telegram file") << name;
  }
}

TEST(NodeDirectory, KeepsTheSysopsOwnFilesAndMendsOldLinks) {
  TempDir dir;
  fs::create_directories("nodes/2");
  WriteFileBytes("nodes/2/gvtacbrd.dft", "this node's own default\r\n");
  fs::create_symlink("/elsewhere/gvtacbrd.cfg", "nodes/2/gvtacbrd.cfg");
  PrepareNodeDirectory(".", 2, Config("/srv/work/", "/srv/display/"));
  EXPECT_EQ(ReadFileBytes("nodes/2/gvtacbrd.dft"), "this node's own default\r\n");
  EXPECT_EQ(Target("nodes/2/gvtacbrd.cfg"), "../../gvtacbrd.cfg");
  EXPECT_FALSE(fs::is_symlink("nodes/2/GVUSERS.PTR"));                  // the index is elsewhere
  PrepareNodeDirectory(".", 2, Config("/srv/work/", "/srv/display/"));  // again: unchanged
  EXPECT_EQ(Target("nodes/2/gvtacbrd.cfg"), "../../gvtacbrd.cfg");
}

// What stands in a node where gvhost or the door writes its own files and is no plain
// file would lead the writes elsewhere (a link) or hold the call (a FIFO): it goes.
TEST(NodeDirectory, RemovesLinksAndFifosWhereItsOwnFilesAndTelegramsGo) {
  TempDir dir;
  fs::create_directories("nodes/2");
  WriteFileBytes("victim", "the sysop's own");
  fs::create_symlink("../../victim", "nodes/2/2.BBS");
  fs::create_symlink("../../victim", "nodes/2/CALLERS.TMP");
  ASSERT_EQ(mkfifo("nodes/2/GVDOORS.DAT", 0644), 0);
  ASSERT_EQ(mkfifo("nodes/2/7.bbs", 0644), 0);
  WriteFileBytes("nodes/2/3.BBS", "a telegram the door wrote");
  PrepareNodeDirectory(".", 2, Config("/srv/work/", "/srv/display/"));
  EXPECT_EQ(ListDirectory("nodes/2"),
            (std::vector<std::string>{"3.BBS", "gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.dft",
                                      "gvtacbrd.txt"}));
  EXPECT_EQ(ReadFileBytes("victim"), "the sysop's own");
}

// Stand-ins for the viewer and the door that leave a file where they ran.
std::string ProgramsThatSayWhereTheyRan() {
  fs::create_directory("bin");
  for (const char* name : {"tacshowr", "gvtacbrd"}) {
    const std::string path = std::string("bin/") + name;
    WriteFileBytes(path, std::string("#!/bin/sh\necho ran > ") + name + ".ran\n");
    chmod(path.c_str(), 0755);
  }
  return fs::absolute("bin").string();
}

// Between gvhost's check of the node directory and the call, someone who may write the
// Tacboard directory puts a link to another directory in its place (nodes/1 or nodes/):
// the call's own files and both programs stay in the directory that was checked, and
// nothing at all lands in the other one.
TEST(NodeDirectory, ACallStaysInTheDirectoryCheckedWhateverTakesItsPlace) {
  struct Case {
    const char* what;
    void (*swap)();
    const char* checked;  // where the checked directory is afterwards
  };
  const Case cases[] = {
      {"nodes/1 a link",
       [] {
         fs::rename("nodes/1", "nodes/moved");
         fs::create_directory_symlink("../elsewhere", "nodes/1");
       },
       "nodes/moved"},
      {"nodes a link",
       [] {
         fs::create_directory("elsewhere/1");
         fs::rename("nodes", "moved");
         fs::create_directory_symlink("elsewhere", "nodes");
       },
       "moved/1"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testing::WriteConfigFile("gvtacbrd.cfg", Config("./", "./"));
    const std::string bin = ProgramsThatSayWhereTheyRan();
    fs::create_directory("elsewhere");
    CheckedNodeDirectory node = PrepareNodeDirectory(".", 1, Config("./", "./"));
    c.swap();
    const std::vector<std::string> before = ListDirectory("elsewhere");

    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    FileDescriptor callerEnd(ends[1]);
    transport::PlainSocketTransport connection{FileDescriptor(ends[0])};
    LogonOptions logon;
    logon.BinDir = bin;
    logon.NodeDir = node.Path;
    logon.NodeDirFd = node.Fd.get();
    logon.Caller.Name = "Ann Lee";
    logon.LocalScreenLog = "call.log";
    logon.Connection = &connection;
    EXPECT_EQ(RunLogon(logon), 0) << c.what;

    EXPECT_EQ(ListDirectory("elsewhere"), before) << c.what;
    const std::string checked = std::string(c.checked) + "/";
    EXPECT_EQ(ReadFileBytes(checked + "tacshowr.ran"), "ran\n") << c.what;
    EXPECT_EQ(ReadFileBytes(checked + "gvtacbrd.ran"), "ran\n") << c.what;
    EXPECT_EQ(ReadFileBytes(checked + "GVDOORS.DAT").substr(0, 3), "1\r\n") << c.what;
    EXPECT_TRUE(fs::exists(checked + "callers.tmp")) << c.what;
    EXPECT_TRUE(fs::exists(checked + "gvhost.lck")) << c.what;
  }
}

}  // namespace
}  // namespace tac::host
