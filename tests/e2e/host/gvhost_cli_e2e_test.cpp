// gvhost's commands as a sysop types them: what they print, their exit status and the
// files they leave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/call/child_process.h"
#include "records/config_record.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using e2e::Outcome;
using e2e::RunGvhost;

using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

void WriteSetup() {
  ConfigRecord config;
  config.ComPort = 1;
  config.WorkPath = "./" + std::string(58, ' ');
  config.DisplayPath = "./" + std::string(58, ' ');
  testing::WriteConfigFile("gvtacbrd.cfg", config);
  testing::WriteStatusFile("gvtacbrd.dat", StatusRecord{});
}

TEST(GvhostCommands, AnswerWithTheirOutputOrAClearReason) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string out;  // expected in standard output
    std::string err;  // expected in standard error
  };
  const std::vector<Case> cases = {
      {"help", {"--help"}, 0, "gvhost users add", ""},
      {"help after a command", {"users", "add", "-h"}, 0, "gvhost door --dropfile", ""},
      {"no command", {}, 2, "", "Usage:"},
      {"unknown command", {"bogus"}, 2, "", "gvhost: unknown command bogus"},
      {"a name beginning with -", {"users", "add", "--", "-=Raven=-"}, 0, "1  -=Raven=-", ""},
      {"such a name without --", {"users", "add", "-=Raven=-"}, 2, "", "goes after --"},
      {"a directory that is not there",
       {"users", "list", "--dir", "nowhere"},
       2,
       "",
       "gvhost: --dir nowhere is not a directory"},
      {"a level that is no number",
       {"doorinfo", "--level", "abc"},
       2,
       "",
       "--level needs a whole number from -32768 to 32767, not \"abc\""},
      {"a name with an escape sequence",
       {"doorinfo", "--name", "Ann\x1b[2J"},
       2,
       "",
       "a caller's name cannot hold control characters (bytes 0-31 and 127)"},
      {"a name with a delete byte", {"doorinfo", "--name", "Ann\x7f"}, 2, "", "control characters"},
      {"a logon without a caller", {"logon"}, 2, "", "no --name given and no user in the index"},
      {"a remote logon before set-up",
       {"logon", "--remote", "--name", "Ann"},
       2,
       "",
       "no gvtacbrd.cfg in .: run gvtacset there first"},
      // A door's log reaches standard error only when the sysop asks, as for a test here.
      {"--run with another word",
       {"door", "--log-stderr", "--dropfile", "DOOR32.SYS", "--run", "all"},
       2,
       "",
       "gvhost: --run needs viewer, door or both, not \"all\""},
      {"--time-left beyond a day",
       {"door", "--log-stderr", "--dropfile", "DOOR32.SYS", "--time-left", "1441"},
       2,
       "",
       "gvhost: --time-left needs minutes from 1 to 1440"},
      {"a drop file that is not there: no call served",
       {"door", "--dropfile", "DOOR32.SYS", "--log-stderr"},
       1,
       "",
       "gvhost: cannot read the drop file"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Outcome run = RunGvhost(c.args);
    EXPECT_TRUE(e2e::ExitedWith(run.status, c.code))
        << c.what << ": " << host::Describe(run.status);
    EXPECT_NE(run.out.find(c.out), std::string::npos) << c.what << ": " << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
    if (c.code != 0) {
      EXPECT_EQ(run.out, "") << c.what;
    }
  }
}

// The user index as the sysop keeps it: each new user printed under their number as the
// record holds the name, a name already there (in any case) refused, the list in order
// with a partial last record named.
TEST(GvhostCommands, UsersAreAddedAndListedInOrder) {
  TempDir dir;
  Outcome added = RunGvhost({"users", "add", "Sysop", "  Ann Lee  ", "Bo"});
  EXPECT_TRUE(e2e::ExitedWith(added.status, 0)) << added.err;
  EXPECT_EQ(added.out, "1  Sysop\n2  Ann Lee\n3  Bo\n");
  Outcome again = RunGvhost({"users", "add", "Cy", "ANN LEE"});
  EXPECT_TRUE(e2e::ExitedWith(again.status, 2));
  EXPECT_NE(again.err.find("\"ANN LEE\" is already a user"), std::string::npos) << again.err;
  Outcome more = RunGvhost({"users", "add", "Cy"});
  EXPECT_EQ(more.out, "4  Cy\n");

  WriteFileBytes("GVUSERS.PTR", ReadFileBytes("GVUSERS.PTR") +
                                    "\x02"
                                    "Di");
  Outcome listed = RunGvhost({"users", "list"});
  EXPECT_TRUE(e2e::ExitedWith(listed.status, 0)) << listed.err;
  EXPECT_EQ(listed.out, "1  Sysop\n2  Ann Lee\n3  Bo\n4  Cy\n");
  EXPECT_NE(listed.err.find("ends in a partial record of 3 bytes"), std::string::npos)
      << listed.err;
}

// A BBS that hands over a caller gvhost cannot reach must hear of it: a message on
// standard error and a failing status, and no caller's files written.
TEST(GvhostCommands, ACallerWhoCannotBeReachedEndsTheDoorWithAReason) {
  int closedPort = 0;
  {
    e2e::TestListener gone;
    closedPort = gone.port;
  }
  struct Case {
    const char* what;
    std::string dropFile;
    std::vector<std::string> extra;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a handle that is not open", e2e::Door32Sys(1, 2, 57), {}, "socket handle 57"},
      {"a handle that is no socket", e2e::Door32Sys(1, 2, 0), {}, "is open but not a socket"},
      {"no handle",
       "2\r\n\r\n38400\r\nBBS\r\n7\r\nAnn\r\nann\r\n30\r\n20\r\n1\r\n1\r\n",
       {},
       "no socket"},
      {"a refused connection",
       e2e::Door32Sys(),
       {"--connect", "127.0.0.1:" + std::to_string(closedPort)},
       "cannot connect to 127.0.0.1:" + std::to_string(closedPort) + ": Connection refused"},
      {"an address without a port", e2e::Door32Sys(), {"--connect", "localhost"}, "port number"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteSetup();
    WriteFileBytes("DOOR32.SYS", c.dropFile);
    std::vector<std::string> args = {"door", "--dropfile", "DOOR32.SYS", "--log-stderr"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Outcome run = RunGvhost(args);
    ASSERT_TRUE(run.status.has_value()) << c.what;
    EXPECT_FALSE(e2e::ExitedWith(run.status, 0)) << c.what << ": " << host::Describe(run.status);
    EXPECT_NE(run.err.find("gvhost: "), std::string::npos) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists("GVDOORS.DAT")) << c.what;
  }
}

TEST(GvhostCommands, ANameAfterDoubleDashIsStoredAsGiven) {
  TempDir dir;
  Outcome run = RunGvhost({"users", "add", "Ann", "--", "-=Raven=-", "--x--"});
  ASSERT_TRUE(e2e::ExitedWith(run.status, 0)) << run.err;
  EXPECT_EQ(run.out, "1  Ann\n2  -=Raven=-\n3  --x--\n");
  std::string index = ReadFileBytes("GVUSERS.PTR");
  ASSERT_EQ(index.size(), 93u);
  EXPECT_EQ(index.substr(31, 31), "\x09-=Raven=-" + std::string(21, ' '));
}

// A local logon while another logon holds the directory must not write over that
// logon's GVDOORS.DAT and callers.tmp.
TEST(GvhostCommands, ALocalLogonWaitsItsTurnLikeARemoteOne) {
  TempDir dir;
  WriteSetup();
  WriteFileBytes("GVDOORS.DAT", "the other logon's\r\n");
  int lock = open("gvhost.lck", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  Outcome run = RunGvhost({"logon", "--name", "Ann"});
  close(lock);
  EXPECT_TRUE(e2e::ExitedWith(run.status, 0)) << host::Describe(run.status);
  EXPECT_NE(run.out.find("Tacboard is in use on another line. Please try again later."),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFileBytes("GVDOORS.DAT"), "the other logon's\r\n");
  EXPECT_FALSE(std::filesystem::exists("callers.tmp"));
}

}  // namespace
}  // namespace tac
