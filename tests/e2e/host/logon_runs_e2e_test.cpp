// gvhost door as a modern BBS runs it: the logon viewer on the logon event (--run viewer),
// the door from a menu (--run door), the caller's telegrams at logon, the calls it cannot
// serve told to the sysop and not the caller, and the drop files it must refuse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/call/child_process.h"
#include "host/call/pty_pair.h"
#include "host/files/user_index_file.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/harness/vt_screen.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/board_files.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kNotAvailable = "Tacboard is not available right now. The sysop has been told.";
const std::string kPrompt = "Press any key to continue...";
const std::string kMenu = "E]  Enter a message";

std::string Telegram(const std::string& from, const std::string& text) {
  return "\r\nTacboard for Gavelin BBS!  Telegram sent 12-24-2026 at 21:00:00\r\nby " + from +
         "\r\nStart:\r\n" + text + "\r\nStop:\r\n\x10\r\n";
}

// A Tacboard directory with telegrams on, annie user 1 and Bob Ray user 2.
struct Board {
  testing::TempDir root;
  std::string tacboard = root.path() + "/tacboard";
  std::string bbsNode = root.path() + "/bbs-node4";
  Board() {
    std::filesystem::create_directories(tacboard);
    std::filesystem::create_directories(bbsNode);
    e2e::WriteBoard(tacboard, {.Telegrams = true, .Users = {"annie", "Bob Ray"}});
  }
  StatusRecord Status() const {
    std::string dat = ReadFileBytes(tacboard + "/gvtacbrd.dat");
    return DecodeStatus(std::vector<uint8_t>(dat.begin(), dat.end()));
  }
  // gvhost's standard error, a file of the BBS's: a BBS may pass it on to the caller.
  std::string Errors() const { return ReadFileBytes(bbsNode + "/gvhost.err"); }
  // The node's call log, where the sysop reads each call's lines.
  std::string Logged() const { return ReadFileBytes(bbsNode + "/tacboard-calls.log"); }
};

// gvhost door for the drop file `dropFile` in the BBS's node directory `bbsNode`, started
// there, with the Tacboard directory `tacboard` and `options` after.
host::ChildSpec DoorSpec(const std::string& bbsNode, const std::string& dropFile,
                         const std::string& tacboard, const std::vector<std::string>& options) {
  host::ChildSpec spec;
  spec.argv = {e2e::ProgramPath("gvhost"), "door",  "--dropfile",
               bbsNode + "/" + dropFile,   "--dir", tacboard};
  spec.argv.insert(spec.argv.end(), options.begin(), options.end());
  spec.cwd = bbsNode;
  return spec;
}

// gvhost's standard error: a fresh file of the BBS's in its node directory.
FileDescriptor OpenErrorFile(const std::string& bbsNode) {
  return FileDescriptor(
      open((bbsNode + "/gvhost.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

// One call with the caller's socket handed over in DOOR32.SYS on `node` (the BBS's node
// directory bbs-node<node>), gvhost's standard error in a file of the BBS's there.
struct SocketCall {
  std::unique_ptr<host::ChildProcess> gvhost;
  std::unique_ptr<e2e::TelnetCaller> caller;

  SocketCall(const Board& board, std::vector<std::string> extra, int node = 4,
             const std::string& alias = "annie", bool raw = false) {
    const std::string bbsNode = board.root.path() + "/bbs-node" + std::to_string(node);
    std::filesystem::create_directories(bbsNode);
    e2e::TestListener bbs;
    FileDescriptor client = e2e::ConnectTo(bbs.port);
    FileDescriptor taken = bbs.Accept();
    WriteFileBytes(bbsNode + "/DOOR32.SYS", e2e::Door32Sys(node, 2, taken.get(), alias));
    FileDescriptor err = OpenErrorFile(bbsNode);
    extra.insert(extra.begin(), "--utf8");
    host::ChildSpec spec = DoorSpec(bbsNode, "DOOR32.SYS", board.tacboard, extra);
    spec.env = {"LC_ALL=C.UTF-8"};
    spec.inherit_fd = taken.get();
    spec.stderr_fd = err.get();
    gvhost = std::make_unique<host::ChildProcess>(spec);
    caller = std::make_unique<e2e::TelnetCaller>(std::move(client),
                                                 e2e::TelnetCallerOptions{.Telnet = !raw});
  }
};

TEST(LogonRuns, TheViewerRunShowsTheMessageThenTheTelegramsOnceAndCountsOneShowing) {
  Board board;
  e2e::WriteMessage(board.tacboard, "Meeting on Friday", "Bob Ray");
  const std::string telegrams = board.tacboard + "/1.BBS";  // annie is user 1
  // CP437 in the file; the caller's terminal shows UTF-8.
  WriteFileBytes(telegrams, Telegram("Bob Ray", "Welcome aboard, annie: caf\x82 at eight"));

  {
    SocketCall call(board, {"--run", "viewer"});
    e2e::TelnetCaller& caller = *call.caller;
    ASSERT_TRUE(caller.WaitFor(kPrompt)) << caller.screen().Text();
    EXPECT_TRUE(caller.screen().Contains("Meeting on Friday")) << caller.screen().Text();
    caller.Type("x");
    ASSERT_TRUE(caller.WaitFor("Welcome aboard, annie: caf\u00e9 at eight"))
        << caller.screen().Text();
    ASSERT_TRUE(caller.WaitFor(kPrompt)) << caller.screen().Text();
    EXPECT_EQ(caller.screen().RowText(2),
              "Tacboard for Gavelin BBS!  Telegram sent 12-24-2026 at "
              "21:00:00")
        << caller.screen().Text();
    // Another node sends annie a telegram while she reads the first.
    {
      FileDescriptor more(open(telegrams.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      const std::string second = Telegram("Bob Ray", "A second one");
      ASSERT_EQ(write(more.get(), second.data(), second.size()),
                static_cast<ssize_t>(second.size()));
    }
    caller.Type("x");
    ASSERT_TRUE(caller.WaitForEnd()) << caller.screen().Text();
    EXPECT_TRUE(e2e::ExitedWith(call.gvhost->WaitExit(10s), 0)) << board.Errors();
    EXPECT_EQ(caller.Data().find(kMenu), std::string::npos) << "no door in a viewer run";
    EXPECT_EQ(caller.Data().find('\x10'), std::string::npos) << "the end mark is no symbol";
  }
  EXPECT_EQ(board.Status().TimesShown, 1);
  // The telegram shown is gone, the one sent meanwhile waits for the next logon.
  EXPECT_EQ(ReadFileBytes(telegrams), Telegram("Bob Ray", "A second one"));
  for (const auto& entry : std::filesystem::directory_iterator(board.tacboard)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("1.BBS."))
        << "left behind: " << entry.path();
  }

  {
    SocketCall call(board, {"--run", "viewer"});
    ASSERT_TRUE(call.caller->WaitFor(kPrompt)) << call.caller->screen().Text();
    call.caller->Type("x");
    ASSERT_TRUE(call.caller->WaitFor("A second one")) << call.caller->screen().Text();
    call.caller->Type("x");
    ASSERT_TRUE(call.caller->WaitForEnd());
    EXPECT_TRUE(e2e::ExitedWith(call.gvhost->WaitExit(10s), 0)) << board.Errors();
  }
  EXPECT_FALSE(std::filesystem::exists(telegrams));
  EXPECT_EQ(board.Status().TimesShown, 2);
}

// A caller who hangs up before reading them all keeps the telegrams for the next logon.
TEST(LogonRuns, TelegramsNotReadToTheEndStay) {
  Board board;
  const std::string telegrams = board.tacboard + "/1.BBS";
  const std::string waiting = Telegram("Bob Ray", "Read me later");
  WriteFileBytes(telegrams, waiting);
  SocketCall call(board, {"--run", "viewer"});
  ASSERT_TRUE(call.caller->WaitFor(kPrompt)) << call.caller->screen().Text();
  call.caller->Type("x");
  ASSERT_TRUE(call.caller->WaitFor("Read me later")) << call.caller->screen().Text();
  call.caller->HangUp();
  EXPECT_TRUE(e2e::ExitedWith(call.gvhost->WaitExit(10s), 0)) << board.Errors();
  EXPECT_EQ(ReadFileBytes(telegrams), waiting);
}

// A caller who presses no key at a telegram's "Press any key to continue..." is waited
// for as long as the logon viewer waits: two to three minutes of the clock (as many
// seconds here, the clock sped up 60 times), never until the BBS's own idle limit. The
// telegrams stay for the next logon; a logon run then ends, a run of both goes on to the
// door.
TEST(LogonRuns, TheTelegramPagerEndsByItselfAsTheViewersKeyWaitDoes) {
  if (!e2e::FaketimeAvailable()) GTEST_SKIP() << "faketime is not installed";
  using Steady = std::chrono::steady_clock;
  for (const std::string run : {"viewer", "both"}) {
    Board board;
    const std::string telegrams = board.tacboard + "/1.BBS";
    const std::string waiting = Telegram("Bob Ray", "Read me later");
    WriteFileBytes(telegrams, waiting);
    WriteFileBytes(board.bbsNode + "/DOOR32.SYS", e2e::Door32Sys());
    e2e::E2eOptions options;
    options.program = "gvhost";
    options.args = {"door",  "--dropfile",   board.bbsNode + "/DOOR32.SYS",
                    "--dir", board.tacboard, "--run",
                    run,     "--cp437"};
    options.work_dir = board.bbsNode;  // the BBS's pty is the caller's line
    options.faketime = true;
    e2e::E2eSession call(options);
    ASSERT_TRUE(call.WaitForLocal(kPrompt)) << run << "\n" << call.Dump();
    call.TypeLocal("x");
    ASSERT_TRUE(call.WaitForLocal("Read me later")) << run << "\n" << call.Dump();
    const Steady::time_point shown = Steady::now();
    if (run == "viewer") {
      EXPECT_TRUE(e2e::ExitedWith(call.WaitExit(8s), 0)) << call.Dump();
    } else {
      EXPECT_TRUE(call.WaitForLocal(kMenu, 8s)) << call.Dump();
    }
    const auto waited = Steady::now() - shown;
    EXPECT_GT(waited, 1500ms) << run << ": the caller had no time to read";
    EXPECT_LT(waited, 5s) << run << ": longer than the viewer's key wait";
    call.Kill(SIGTERM);
    EXPECT_TRUE(call.WaitExit().has_value()) << run;
    EXPECT_EQ(ReadFileBytes(telegrams), waiting) << run;
  }
}

TEST(LogonRuns, TheDoorRunCountsNothingSoALogonAndADoorCountOneShowing) {
  Board board;
  e2e::WriteMessage(board.tacboard, "Meeting on Friday", "Bob Ray");
  {
    SocketCall logon(board, {"--run", "viewer"});
    ASSERT_TRUE(logon.caller->WaitFor(kPrompt)) << logon.caller->screen().Text();
    logon.caller->Type("x");
    ASSERT_TRUE(logon.caller->WaitForEnd());
    EXPECT_TRUE(e2e::ExitedWith(logon.gvhost->WaitExit(10s), 0)) << board.Errors();
  }
  EXPECT_EQ(board.Status().TimesShown, 1);
  {
    SocketCall door(board, {"--run", "door"});
    e2e::TelnetCaller& caller = *door.caller;
    ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.screen().Text();
    EXPECT_TRUE(caller.screen().Contains("Meeting on Friday")) << caller.screen().Text();
    EXPECT_EQ(caller.Data().find(kPrompt), std::string::npos) << "no viewer in a door run";
    ASSERT_TRUE(caller.Press("Q", "Thanks for")) << caller.screen().Text();
    ASSERT_TRUE(caller.WaitForEnd());
    EXPECT_TRUE(e2e::ExitedWith(door.gvhost->WaitExit(20s), 0)) << board.Errors();
  }
  EXPECT_EQ(board.Status().TimesShown, 1);
}

// A BBS that does the telnet itself and hands over a socket of plain bytes: --raw.
TEST(LogonRuns, ARawSocketHandedOverCarriesNoTelnet) {
  Board board;
  SocketCall call(board, {"--run", "door", "--raw"}, 4, "annie", true);
  ASSERT_TRUE(call.caller->WaitFor(kMenu)) << call.caller->screen().Text();
  EXPECT_EQ(call.caller->Data().find('\xff'), std::string::npos) << "no telnet command";
  call.caller->HangUp();
  EXPECT_TRUE(e2e::ExitedWith(call.gvhost->WaitExit(20s), 0)) << board.Errors();
}

// Two doors on two nodes: annie waits at the menu over an expired message while Bob saves
// a new one; annie's next screen is what is on disk, without the old EXPIRED label.
TEST(LogonRuns, AWaitingDoorsNextScreenShowsTheMessageAnotherNodeSaved) {
  Board board;
  e2e::WriteMessage(board.tacboard, "Old news", "annie");
  StatusRecord expired = board.Status();
  expired.Expired = 1;
  testing::WriteStatusFile(board.tacboard + "/gvtacbrd.dat", expired);

  SocketCall ann(board, {"--run", "door"}, 4, "annie");
  ASSERT_TRUE(ann.caller->WaitFor(kMenu)) << ann.caller->screen().Text();
  ASSERT_TRUE(ann.caller->screen().Contains("This message is EXPIRED"))
      << ann.caller->screen().Text();

  {
    SocketCall bob(board, {"--run", "door"}, 5, "Bob Ray");
    e2e::TelnetCaller& caller = *bob.caller;
    ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.screen().Text();
    ASSERT_TRUE(caller.Press("E", "Line 1:")) << caller.screen().Text();
    caller.Type("Fresh from node five\r/M\r");
    ASSERT_TRUE(caller.WaitFor("S]  Save message")) << caller.screen().Text();
    ASSERT_TRUE(caller.Press("S", "Do you want to save this message? (Y/N)"))
        << caller.screen().Text();
    caller.Type("Y");
    ASSERT_TRUE(caller.WaitFor("Fresh from node five")) << caller.screen().Text();
    ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.screen().Text();
    ASSERT_EQ(board.Status().Expired, 0);
    caller.HangUp();
    EXPECT_TRUE(bob.gvhost->WaitExit(20s).has_value());
  }

  // A key that redraws annie's menu: S with nothing written says so and waits for a key.
  e2e::TelnetCaller& caller = *ann.caller;
  ASSERT_TRUE(caller.Press("S", "You need a current message before saving"))
      << caller.screen().Text();
  caller.Type(" ");
  ASSERT_TRUE(caller.WaitFor("Fresh from node five")) << caller.screen().Text();
  ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.screen().Text();
  EXPECT_FALSE(caller.screen().Contains("EXPIRED")) << caller.screen().Text();
  EXPECT_FALSE(caller.screen().Contains("Old news")) << caller.screen().Text();
  caller.HangUp();
  EXPECT_TRUE(ann.gvhost->WaitExit(20s).has_value());
}

// The sysop reads why in the log; the caller gets one plain line and no path.
TEST(LogonRuns, ACallThatCannotBeServedTellsTheSysopAndNotTheCaller) {
  struct Case {
    const char* what;
    bool noConfiguration;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"no gvtacbrd.cfg", true, "no gvtacbrd.cfg in "},
      {"the message text missing", false, "gvtacbrd ended with status 1 after \"Error  53\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    if (c.noConfiguration) {
      std::filesystem::remove(board.tacboard + "/gvtacbrd.cfg");
    } else {
      e2e::WriteMessage(board.tacboard, "Meeting on Friday", "Bob Ray");
      std::filesystem::remove(board.tacboard + "/gvtacbrd.txt");
    }
    SocketCall call(board, {"--run", "door"});
    ASSERT_TRUE(call.caller->WaitFor(kNotAvailable)) << call.caller->screen().Text();
    call.caller->Type("x");  // read: the notice stands no longer
    ASSERT_TRUE(call.caller->WaitForEnd(3s));
    std::optional<host::ExitStatus> status = call.gvhost->WaitExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(e2e::ExitedWith(status, 0)) << host::Describe(status);
    EXPECT_EQ(call.caller->Data().find(board.root.path()), std::string::npos)
        << e2e::Printable(call.caller->Data());
    EXPECT_EQ(call.caller->Data().find("gvtacbrd"), std::string::npos)
        << e2e::Printable(call.caller->Data());
    const std::string logged = board.Logged();
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_EQ(board.Errors(), "") << "the BBS may show its door's standard error to the caller";
    EXPECT_NE(logged.find(board.tacboard), std::string::npos) << "names the directory: " << logged;
  }
}

// The stdio way: the caller is gvhost's standard input and output, a pty of the BBS's;
// the sysop's log goes to the node's call log, and nothing to standard error, a file of
// the BBS's.
TEST(LogonRuns, OnStandardStreamsTheCallerGetsThePlainLineAndTheSysopThePath) {
  Board board;
  std::filesystem::remove(board.tacboard + "/gvtacbrd.cfg");
  WriteFileBytes(board.bbsNode + "/DOOR32.SYS", e2e::Door32Sys(4, 2, -1));
  host::PtyPair line(host::WindowSize{25, 80});
  FileDescriptor err = OpenErrorFile(board.bbsNode);
  host::ChildSpec spec = DoorSpec(board.bbsNode, "DOOR32.SYS", board.tacboard, {"--cp437"});
  spec.terminal = line.slave_path();
  spec.stderr_fd = err.get();
  host::ChildProcess gvhost(spec);
  std::string seen;
  e2e::ReadUntil(line.master(), seen, kNotAvailable);
  ASSERT_EQ(write(line.master(), "x", 1), 1);
  std::optional<host::ExitStatus> status = gvhost.WaitExit(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(e2e::ExitedWith(status, 1)) << host::Describe(status);
  seen += e2e::ReadToEnd(line.master());
  EXPECT_NE(seen.find(kNotAvailable), std::string::npos) << e2e::Printable(seen);
  EXPECT_EQ(seen.find(board.root.path()), std::string::npos) << e2e::Printable(seen);
  EXPECT_NE(board.Logged().find("gvhost: call on node 4 for annie (standard input and output, "
                                "Tacboard directory " +
                                board.tacboard + "): no gvtacbrd.cfg in " + board.tacboard),
            std::string::npos)
      << board.Logged();
  EXPECT_EQ(board.Errors(), "");
}

// All three streams on the BBS's pty, the drop file unusable (no node): the caller reads
// the plain line, and nothing of the reason, which names the drop file's path.
TEST(LogonRuns, OnOneTerminalForAllStreamsTheReasonNeverReachesTheCaller) {
  Board board;
  std::string door32 = e2e::Door32Sys(4, 2, -1);
  door32.replace(door32.rfind("4\r\n"), 1, "text");
  WriteFileBytes(board.bbsNode + "/DOOR32.SYS", door32);
  host::PtyPair line(host::WindowSize{25, 80});
  host::ChildSpec spec = DoorSpec(board.bbsNode, "DOOR32.SYS", board.tacboard, {});
  spec.terminal = line.slave_path();
  host::ChildProcess gvhost(spec);
  std::string seen;
  e2e::ReadUntil(line.master(), seen, kNotAvailable);
  ASSERT_EQ(write(line.master(), "x", 1), 1);
  std::optional<host::ExitStatus> status = gvhost.WaitExit(10s);
  EXPECT_TRUE(e2e::ExitedWith(status, 1)) << host::Describe(status);
  seen += e2e::ReadToEnd(line.master());
  EXPECT_NE(seen.find(kNotAvailable), std::string::npos) << e2e::Printable(seen);
  EXPECT_EQ(seen.find("gvhost"), std::string::npos) << e2e::Printable(seen);
  EXPECT_EQ(seen.find(board.root.path()), std::string::npos) << e2e::Printable(seen);
}

struct Outcome {
  std::optional<host::ExitStatus> status;
  std::string logged;  // the node's call log
};

// gvhost door for the drop file `name` holding `contents`, with no caller on its streams.
Outcome RunDoor(const Board& board, const std::string& name, const std::string& contents,
                std::vector<std::string> extra = {}, int inherit = -1) {
  WriteFileBytes(board.bbsNode + "/" + name, contents);
  FileDescriptor err = OpenErrorFile(board.bbsNode);
  extra.insert(extra.begin(), "--cp437");
  host::ChildSpec spec = DoorSpec(board.bbsNode, name, board.tacboard, extra);
  spec.stderr_fd = err.get();
  spec.inherit_fd = inherit;
  host::ChildProcess gvhost(spec);
  Outcome outcome{gvhost.WaitExit(10s), board.Logged()};
  EXPECT_EQ(board.Errors(), "") << "nothing of the log on standard error";
  return outcome;
}

TEST(LogonRuns, ANodeOutsideTheBbssNodesOrASocketNoCallerIsOnRunsNothing) {
  const std::pair<std::string, std::string> nodes[] = {
      {"0", "node 0 is outside 1..250"},
      {"-1", "node -1 is outside 1..250"},
      {"99999", "node 99999 is outside 1..250"},
      {"32768", "node 32768 is outside 1..250"},
      {"251", "node 251 is outside 1..250"},
      {"text", "names no node: its node line is no number"},
      {"", "names no node: its node line is no number"},
  };
  for (const auto& [node, logged] : nodes) {
    SCOPED_TRACE("node \"" + node + "\"");
    Board board;
    std::string door32 = e2e::Door32Sys(4, 2, -1);
    door32.replace(door32.rfind("4\r\n"), 1, node);
    Outcome run = RunDoor(board, "DOOR32.SYS", door32);
    EXPECT_TRUE(e2e::ExitedWith(run.status, 1)) << host::Describe(run.status);
    EXPECT_NE(run.logged.find("gvhost: the drop file " + board.bbsNode + "/DOOR32.SYS" +
                              (node == "text" || node.empty() ? " " : ": ") + logged),
              std::string::npos)
        << run.logged;
    EXPECT_NE(run.logged.find("--- not served ---"), std::string::npos) << run.logged;
    EXPECT_FALSE(std::filesystem::exists(board.tacboard + "/nodes")) << "nothing runs";
  }
  {
    Board board;
    Outcome run = RunDoor(board, "DOOR32.SYS", e2e::Door32Sys(251, 2, -1), {"--nodes", "300"});
    EXPECT_EQ(run.logged.find("is outside"), std::string::npos) << "--nodes 300 allows 251";
  }

  {
    // --raw with the caller on gvhost's own streams: nothing there to be raw about.
    Board board;
    Outcome run =
        RunDoor(board, "DOOR.SYS",
                "COM1:\r\n38400\r\n8\r\n4\r\n" + std::string(5, '\n') + "Ann Lee\r\n", {"--raw"});
    EXPECT_TRUE(e2e::ExitedWith(run.status, 1)) << host::Describe(run.status);
    EXPECT_NE(run.logged.find("--raw goes with --connect or a socket"), std::string::npos)
        << run.logged;
  }

  Board board;
  e2e::TestListener listening;
  Outcome run = RunDoor(board, "DOOR32.SYS", e2e::Door32Sys(4, 2, listening.fd.get()), {},
                        listening.fd.get());
  EXPECT_TRUE(e2e::ExitedWith(run.status, 1)) << host::Describe(run.status);
  EXPECT_NE(run.logged.find("listening socket"), std::string::npos) << run.logged;
  EXPECT_FALSE(std::filesystem::exists(board.tacboard + "/nodes")) << "nothing runs";
}

// Synchronet fills DOOR.SYS line 10 with the user's name and line 36 with an 8-letter
// chat handle: the name joins the index, the handle only with --alias.
TEST(LogonRuns, DoorSysGivesTheNameFromLineTenAndTheAliasOnlyWhenAsked) {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM1:";
  lines[3] = "4";
  lines[9] = "Ann Caller";
  lines[14] = "20";
  lines[18] = "45";
  lines[19] = "GR";
  lines[35] = "Ann Call";
  std::string doorSys;
  for (const std::string& line : lines) doorSys += line + "\r\n";
  for (bool alias : {false, true}) {
    Board board;
    std::vector<std::string> extra;
    if (alias) extra.push_back("--alias");
    RunDoor(board, "DOOR.SYS", doorSys, extra);
    host::UserIndexContents index = host::ReadUserIndex(board.tacboard + "/GVUSERS.PTR");
    ASSERT_EQ(index.Users.size(), 3u) << board.Errors();
    EXPECT_EQ(index.Users[2].Name, alias ? "Ann Call" : "Ann Caller");
  }
}

}  // namespace
}  // namespace tac
