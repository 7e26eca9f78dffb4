// gvhost door on the streams a BBS gives it: a standard error that the BBS may pass on to
// the caller (Synchronet shows each line), an output the BBS stops reading the moment
// the door ends (WWIV's relay) and a connection back to the BBS. Nothing of the sysop's
// log reaches the caller, the notice of a call that cannot be served is read whole, and
// the node's call log holds what the sysop needs, in a folder made when missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/call/child_process.h"
#include "host/call/pty_pair.h"
#include "records/file_descriptor.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using e2e::ReadRound;
using e2e::ReadToEnd;
using e2e::ReadUntil;
using testing::ReadFileBytes;
using testing::WriteFileBytes;
using Steady = std::chrono::steady_clock;

const std::string kNotice = "\r\nTacboard is not available right now. The sysop has been told.\r\n";
const std::string kNotAvailable = "Tacboard is not available right now. The sysop has been told.";
const std::string kPrompt = "Press any key to continue...";

struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
  Pipe() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read = FileDescriptor(fds[0]);
    write = FileDescriptor(fds[1]);
  }
};

// A Tacboard directory with annie in its index, and the BBS's node directory with her
// DOOR32.SYS on node 4.
struct Board {
  testing::TempDir root;
  std::string tacboard = root.path() + "/tacboard";
  std::string bbsNode = root.path() + "/bbs-node4";
  std::string dropFile = bbsNode + "/DOOR32.SYS";
  Board() {
    std::filesystem::create_directories(tacboard);
    std::filesystem::create_directories(bbsNode);
    e2e::WriteBoard(tacboard, {.Users = {"annie"}});
  }
  std::string CallLog(const std::string& dir) const {
    return ReadFileBytes(dir + "/tacboard-calls.log");
  }
  // gvhost door for the drop file with `options` after the BBS's usual ones.
  host::ChildSpec Spec(const std::vector<std::string>& options) const {
    host::ChildSpec spec;
    spec.argv = {e2e::ProgramPath("gvhost"), "door", "--dropfile", dropFile, "--dir", tacboard};
    spec.argv.insert(spec.argv.end(), options.begin(), options.end());
    spec.cwd = bbsNode;
    spec.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
    return spec;
  }
};

enum class Way { kPty, kSocket };
enum class Outcome { kServed, kNoConfiguration, kCutCommandLine };

// With standard error a pipe of the BBS's, as Synchronet's Standard I/O doors have it:
// a call served, one that cannot be (its reason names the server's paths) and a command
// line the BBS cut short. Not a byte reaches the pipe or the caller; the call log has it.
TEST(DoorStreams, NothingOfTheLogReachesTheCallerWhenStandardErrorIsAPipe) {
  struct Case {
    const char* what;
    Way way;
    Outcome outcome;
    std::string logged;  // a line of the call log
    int status;
  };
  const std::vector<Case> cases = {
      {"pty, served", Way::kPty, Outcome::kServed,
       "gvhost: call start: node 4, annie, standard input and output", 0},
      {"pty, no gvtacbrd.cfg", Way::kPty, Outcome::kNoConfiguration, "): no gvtacbrd.cfg in ", 1},
      {"pty, a cut command line", Way::kPty, Outcome::kCutCommandLine,
       "gvhost: --run needs viewer, door or both, not \"vie\"", 2},
      {"socket, served", Way::kSocket, Outcome::kServed,
       "gvhost: call start: node 4, annie, telnet socket", 0},
      {"socket, no gvtacbrd.cfg", Way::kSocket, Outcome::kNoConfiguration, "): no gvtacbrd.cfg in ",
       1},
      {"socket, a cut command line", Way::kSocket, Outcome::kCutCommandLine,
       "gvhost: --run needs viewer, door or both, not \"vie\"", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    if (c.outcome == Outcome::kNoConfiguration) {
      std::filesystem::remove(board.tacboard + "/gvtacbrd.cfg");
    }
    const std::vector<std::string> options =
        c.outcome == Outcome::kCutCommandLine
            ? std::vector<std::string>{"--cp437", "--run", "vie"}
            : std::vector<std::string>{"--cp437", "--run", "viewer"};
    host::ChildSpec spec = board.Spec(options);
    Pipe error;
    spec.stderr_fd = error.write.get();
    const std::string waitFor = c.outcome == Outcome::kServed ? kPrompt : kNotAvailable;

    std::string seen;  // what reached the caller
    std::optional<host::ExitStatus> status;
    if (c.way == Way::kPty) {
      host::PtyPair line(host::WindowSize{25, 80});
      WriteFileBytes(board.dropFile, e2e::Door32Sys(4, 2, -1));
      spec.terminal = line.slave_path();
      host::ChildProcess gvhost(spec);
      error.write.close();
      ASSERT_TRUE(ReadUntil(line.master(), seen, waitFor)) << e2e::Printable(seen);
      ASSERT_EQ(write(line.master(), "x", 1), 1);
      status = gvhost.WaitExit(10s);
      seen += ReadToEnd(line.master());
    } else {
      e2e::TestListener bbs;
      FileDescriptor client = e2e::ConnectTo(bbs.port);
      FileDescriptor taken = bbs.Accept();
      WriteFileBytes(board.dropFile, e2e::Door32Sys(4, 2, taken.get()));
      spec.inherit_fd = taken.get();
      host::ChildProcess gvhost(spec);
      error.write.close();
      taken.close();  // the BBS's copy: the connection ends with gvhost
      e2e::TelnetCaller caller(std::move(client));
      ASSERT_TRUE(caller.WaitFor(waitFor)) << caller.screen().Text();
      caller.Type("x");
      EXPECT_TRUE(caller.WaitForEnd(10s));
      status = gvhost.WaitExit(10s);
      seen = caller.Data();
    }
    EXPECT_TRUE(e2e::ExitedWith(status, c.status)) << host::Describe(status);
    EXPECT_EQ(ReadToEnd(error.read.get()), "") << "the BBS would pass it on to the caller";
    EXPECT_EQ(seen.find("gvhost"), std::string::npos) << e2e::Printable(seen);
    EXPECT_EQ(seen.find(board.root.path()), std::string::npos) << e2e::Printable(seen);
    const std::string logged = board.CallLog(board.bbsNode);
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
  }
}

// WWIV empties its node folder at every logon, so the sysop names one for the call log:
// gvhost makes it (and the folder above it) with the modes the BBS user's umask gives.
TEST(DoorStreams, AMissingNodeDirIsMadeWithTheModesOfTheUmask) {
  Board board;
  WriteFileBytes(board.dropFile, e2e::Door32Sys(4, 2, -1));
  const std::string logs = board.root.path() + "/logs/node4";
  host::PtyPair line(host::WindowSize{25, 80});
  host::ChildSpec spec = board.Spec({"--cp437", "--run", "viewer", "--node-dir", logs});
  spec.terminal = line.slave_path();
  const mode_t before = umask(027);
  std::optional<host::ChildProcess> gvhost;
  gvhost.emplace(spec);
  umask(before);
  std::string seen;
  ASSERT_TRUE(ReadUntil(line.master(), seen, kPrompt)) << e2e::Printable(seen);
  ASSERT_EQ(write(line.master(), "x", 1), 1);
  EXPECT_TRUE(e2e::ExitedWith(gvhost->WaitExit(10s), 0));
  for (const std::string& dir : {logs, board.root.path() + "/logs"}) {
    struct stat info {};
    ASSERT_EQ(lstat(dir.c_str(), &info), 0) << dir;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << dir;
    EXPECT_EQ(info.st_mode & 07777, 0750u) << dir;
  }
  EXPECT_NE(board.CallLog(logs).find("gvhost: call start: node 4, annie"), std::string::npos)
      << board.CallLog(logs);
  EXPECT_FALSE(std::filesystem::exists(board.bbsNode + "/tacboard-calls.log"));
}

// A name's control characters, C0 or C1, as one byte or in UTF-8, never reach the log
// raw, on standard error (asked for) or in the call log; a name in UTF-8 stays readable,
// and one that is no UTF-8 reads as the door shows it, in CP437.
TEST(DoorStreams, ANamesControlCharactersNeverReachTheLog) {
  struct Case {
    const char* what;
    std::string name;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"C0: an escape sequence", "Ann\x1b[2J", "Ann[2J"},
      {"C1 in UTF-8: CSI",
       "Bo\xc2\x9b"
       "31m",
       "Bo?31m"},
      {"C1 as one byte, so no UTF-8",
       "Cy\x9b"
       "31m\x85",
       "Cy\u00a231m\u00e0"},
      {"valid UTF-8", "Jos\xc3\xa9 M\xc3\xbcller", "Jos\u00e9 M\u00fcller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    std::filesystem::remove(board.tacboard + "/gvtacbrd.cfg");  // logged with the name
    WriteFileBytes(board.dropFile, "0\r\n-1\r\n38400\r\nBBS\r\n7\r\n\r\n" + c.name +
                                       "\r\n20\r\n2700\r\n1\r\n4\r\n");
    host::ChildSpec spec = board.Spec({"--log-stderr", "--no-add-caller"});
    Pipe error;
    spec.stderr_fd = error.write.get();
    host::ChildProcess gvhost(spec);
    error.write.close();
    EXPECT_TRUE(e2e::ExitedWith(gvhost.WaitExit(10s), 1));
    const std::string line = "call on node 4 for " + c.logged + " (standard input and output";
    const std::string outputs[] = {ReadToEnd(error.read.get()), board.CallLog(board.bbsNode)};
    for (const std::string& logged : outputs) {
      EXPECT_NE(logged.find(line), std::string::npos) << e2e::Printable(logged);
      for (size_t i = 0; i < logged.size(); ++i) {
        const auto byte = static_cast<unsigned char>(logged[i]);
        EXPECT_FALSE(byte < 32 && byte != '\n') << "C0 at " << i << ": " << e2e::Printable(logged);
        EXPECT_FALSE(byte == 0xc2 && i + 1 < logged.size() &&
                     static_cast<unsigned char>(logged[i + 1]) < 0xa0)
            << "C1 at " << i << ": " << e2e::Printable(logged);
      }
    }
  }
}

enum class End { kKey, kHangUp, kTimeUp };

// The BBS's relay reads the door's output only while the door runs, looking every 0.2
// seconds (WWIV's STDIO relay; a BBS that redraws its menu at once is the same to the
// eye): the notice is there whole before gvhost ends, and stands until the caller
// presses a key (one typed ahead is none) or hangs up, or for its few seconds.
TEST(DoorStreams, TheNoticeIsWholeBeforeGvhostEndsAndStandsABoundedTime) {
  struct Case {
    const char* what;
    bool nodeZero;  // else no gvtacbrd.cfg
    End end;
    std::chrono::milliseconds least;
    std::chrono::milliseconds most;  // from the notice to gvhost's end
  };
  const std::vector<Case> cases = {
      {"no configuration, a key", false, End::kKey, 0ms, 1500ms},
      {"node 0, the caller hangs up", true, End::kHangUp, 0ms, 1500ms},
      {"no configuration, keys typed ahead, no key after", false, End::kTimeUp, 4500ms, 9000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    if (c.nodeZero) {
      WriteFileBytes(board.dropFile, e2e::Door32Sys(0, 2, -1));
    } else {
      WriteFileBytes(board.dropFile, e2e::Door32Sys(4, 2, -1));
      std::filesystem::remove(board.tacboard + "/gvtacbrd.cfg");
    }
    Pipe in;
    Pipe out;
    Pipe error;
    if (c.end == End::kTimeUp) {
      ASSERT_EQ(write(in.write.get(), "zz", 2), 2);
    }
    host::ChildSpec spec = board.Spec({"--cp437"});
    spec.stdin_fd = in.read.get();
    spec.stdout_fd = out.write.get();
    spec.stderr_fd = error.write.get();
    host::ChildProcess gvhost(spec);
    in.read.close();
    out.write.close();
    error.write.close();

    std::string seen;
    std::optional<Steady::time_point> shown;
    std::optional<host::ExitStatus> status;
    const auto end = Steady::now() + 20s;
    while (!status && Steady::now() < end) {
      poll(nullptr, 0, 200);
      status = gvhost.WaitExit(0ms);
      if (status) break;  // the relay reads no more
      for (pollfd more{out.read.get(), POLLIN, 0}; poll(&more, 1, 0) > 0;) {
        if (!ReadRound(out.read.get(), seen, 0)) break;
      }
      if (!shown && seen.find(kNotice) != std::string::npos) {
        shown = Steady::now();
        if (c.end == End::kKey) {
          ASSERT_EQ(write(in.write.get(), "x", 1), 1);
        }
        if (c.end == End::kHangUp) in.write.close();
      }
    }
    ASSERT_TRUE(status.has_value()) << "gvhost still runs";
    EXPECT_TRUE(e2e::ExitedWith(status, 1)) << host::Describe(status);
    ASSERT_TRUE(shown.has_value()) << "the relay got: " << e2e::Printable(seen);
    EXPECT_EQ(seen, kNotice);
    const auto stood =
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - *shown);
    EXPECT_GE(stood, c.least);
    EXPECT_LE(stood, c.most);
    EXPECT_EQ(ReadToEnd(error.read.get()), "");
  }
}

// On the socket way the caller is reached before the drop file is looked at: one gvhost
// cannot use still leaves the caller told, and the reason in the call log.
TEST(DoorStreams, TheCallBackTellsTheCallerOfADropFileThatCannotBeUsed) {
  struct Case {
    const char* what;
    std::optional<std::string> dropFile;  // none: missing
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"node 0", e2e::Door32Sys(0, 2, -1), "node 0 is outside 1..250"},
      {"missing", std::nullopt, "cannot read the drop file"},
      {"naming no caller", "2\r\n-1\r\n38400\r\nBBS\r\n7\r\n\r\n-1\r\n20\r\n2700\r\n1\r\n4\r\n",
       "names no caller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    if (c.dropFile) WriteFileBytes(board.dropFile, *c.dropFile);
    e2e::TestListener bbs;
    host::ChildSpec spec = board.Spec({"--connect", "127.0.0.1:" + std::to_string(bbs.port)});
    Pipe error;
    spec.stderr_fd = error.write.get();
    host::ChildProcess gvhost(spec);
    error.write.close();
    FileDescriptor taken = bbs.Accept(5s);
    ASSERT_TRUE(taken.valid()) << "gvhost never called back";
    e2e::TelnetCaller caller(std::move(taken));
    ASSERT_TRUE(caller.WaitFor(kNotAvailable)) << caller.screen().Text();
    caller.Type("x");
    EXPECT_TRUE(caller.WaitForEnd(5s));
    EXPECT_TRUE(e2e::ExitedWith(gvhost.WaitExit(10s), 1));
    EXPECT_EQ(caller.Data().find("gvhost"), std::string::npos) << e2e::Printable(caller.Data());
    EXPECT_EQ(caller.Data().find(board.root.path()), std::string::npos);
    EXPECT_EQ(ReadToEnd(error.read.get()), "");
    const std::string logged = board.CallLog(board.bbsNode);
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_NE(logged.find("--- not served ---"), std::string::npos) << logged;
  }
}

}  // namespace
}  // namespace tac
