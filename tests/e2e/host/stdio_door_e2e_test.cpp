// gvhost run the way a Linux BBS runs a stdio door: a drop file in the node directory and
// the caller on gvhost's own standard input and output, a pty whose far end is the BBS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/history_file.h"
#include "host/call/child_process.h"
#include "host/call/pty_pair.h"
#include "records/file_descriptor.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/harness/vt_screen.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using board::HistoryEntry;
using board::ReadHistory;

using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::WriteFileBytes;
using Steady = std::chrono::steady_clock;

constexpr auto kDeadline = 20s;  // generous: sanitizer builds on a busy machine

// The BBS's side of the caller's pty, with the caller's screen.
class BbsLine {
 public:
  BbsLine() : pty_(host::WindowSize{25, 80}) {}
  const std::string& device() const { return pty_.slave_path(); }
  const e2e::VtScreen& screen() const { return screen_; }

  bool WaitFor(const std::string& text) {
    auto end = Steady::now() + kDeadline;
    while (!screen_.Contains(text)) {
      if (Steady::now() > end || !ReadRound()) return false;
    }
    return true;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(pty_.master(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // A menu key: the menu drops what the caller typed while the door was still drawing, so
  // a key typed just as the screen is finished may be lost. Type it again until `effect`
  // shows on the screen.
  bool Press(const std::string& key, const std::string& effect) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      Type(key);
      auto end = Steady::now() + 2s;
      while (!screen_.Contains(effect)) {
        if (Steady::now() > end || !ReadRound()) break;
      }
      if (screen_.Contains(effect)) return true;
    }
    return false;
  }

  // The caller hangs up: the BBS closes its end, the kernel sends SIGHUP.
  void HangUp() { pty_.CloseMaster(); }

  // The BBS stops taking the door's output (a caller whose connection stalls) while the
  // caller keeps asking for screens; true once the output side stays full.
  bool StallOutput() {
    auto end = Steady::now() + kDeadline;
    int last = -1;
    int unchanged = 0;
    while (Steady::now() < end) {
      [[maybe_unused]] ssize_t n = write(pty_.master(), "Rx", 2);  // may find no room
      poll(nullptr, 0, 10);
      int waiting = 0;
      if (ioctl(pty_.master(), FIONREAD, &waiting) != 0) return false;
      unchanged = waiting == last ? unchanged + 1 : 0;
      last = waiting;
      if (waiting >= 4000 && unchanged >= 50) return true;
    }
    return false;
  }

 private:
  // One poll of at most 100 ms; false once the line is gone.
  bool ReadRound() {
    pollfd fd{pty_.master(), POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) return true;
    char buffer[4096];
    ssize_t n = read(pty_.master(), buffer, sizeof buffer);
    if (n > 0) screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    return n > 0 || (n < 0 && errno == EAGAIN);
  }

  host::PtyPair pty_;
  e2e::VtScreen screen_;
};

std::string Door32Sys() {
  return e2e::Door32Sys();
}

// 52 lines with LF ends only, the alias line holding -1: the real name is used.
std::string DoorSys() {
  std::vector<std::string> lines(52, "");
  lines[0] = "COM1:";
  lines[3] = "4";
  lines[9] = "annie";
  lines[14] = "20";
  lines[17] = "2700";
  lines[18] = "45";
  lines[19] = "GR";
  lines[35] = "-1";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// gvhost door in a node directory beside a Tacboard directory, its stdio on the line
// (standard input on a pipe from the BBS when `pipeInput`).
struct Node {
  testing::TempDir root;
  std::string tacboard = root.path() + "/tacboard";
  std::string node = root.path() + "/node4";
  std::string board = tacboard + "/nodes/4";  // where the call runs: the drop files say node 4
  BbsLine line;
  std::unique_ptr<host::ChildProcess> gvhost;
  int input = -1;  // the BBS's end of the pipe, with `pipeInput`

  // `prepare` may add to the Tacboard directory before gvhost starts with `extra`.
  Node(const std::string& dropFile, const std::string& contents, bool pipeInput = false,
       const std::vector<std::string>& extra = {},
       const std::function<void(const std::string&)>& prepare = {}) {
    std::filesystem::create_directories(tacboard);
    std::filesystem::create_directories(node);
    e2e::WriteBoard(tacboard);
    if (prepare) prepare(tacboard);
    WriteFileBytes(node + "/" + dropFile, contents);
    host::ChildSpec spec;
    spec.argv = {e2e::ProgramPath("gvhost"),
                 "door",
                 "--dropfile",
                 node + "/" + dropFile,
                 "--dir",
                 tacboard,
                 "--export-html",
                 root.path() + "/www/message.html",
                 "--export-json",
                 root.path() + "/www/message.json"};
    spec.argv.insert(spec.argv.end(), extra.begin(), extra.end());
    std::filesystem::create_directories(root.path() + "/www");
    spec.cwd = node;
    spec.terminal = line.device();
    spec.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
    int pipeFds[2] = {-1, -1};
    if (pipeInput) {
      EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
      spec.stdin_fd = pipeFds[0];
      input = pipeFds[1];
    }
    gvhost = std::make_unique<host::ChildProcess>(spec);
    if (pipeFds[0] >= 0) close(pipeFds[0]);
  }
  ~Node() {
    if (input >= 0) close(input);
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  bool LinkGone() const {
    struct stat info {};
    return lstat((board + "/COM1").c_str(), &info) != 0;
  }
};

struct Case {
  const char* dropFile;
  std::string contents;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.dropFile;
}

class StdioDoor : public ::testing::TestWithParam<Case> {};

TEST_P(StdioDoor, ACallerSavesAMessageAndHangsUp) {
  Node n(GetParam().dropFile, GetParam().contents);
  BbsLine& line = n.line;

  // The logon viewer first, then the door for the caller named in the drop file.
  ASSERT_TRUE(line.WaitFor("Press any key to continue...")) << line.screen().Text();
  EXPECT_TRUE(line.screen().Contains("Tacboard for Gavelin BBS!")) << line.screen().Text();
  line.Type("x");
  ASSERT_TRUE(line.WaitFor("E]  Enter a message")) << line.screen().Text();
  EXPECT_TRUE(line.WaitFor("TL:45"))
      << line.screen().Text();  // 45 minutes; DOOR.SYS: 2700 seconds, 45 minutes
  ASSERT_TRUE(line.Press("E", "Line 1:")) << line.screen().Text();
  line.Type("Hello from node four\r");
  ASSERT_TRUE(line.WaitFor("Line 2:")) << line.screen().Text();
  line.Type("/M\r");
  ASSERT_TRUE(line.WaitFor("S]  Save message")) << line.screen().Text();
  ASSERT_TRUE(line.Press("S", "Do you want to save this message? (Y/N)")) << line.screen().Text();
  line.Type("Y");
  ASSERT_TRUE(line.WaitFor("Hello from node four")) << line.screen().Text();
  ASSERT_TRUE(line.WaitFor("E]  Enter a message")) << line.screen().Text();

  // The programs must see the dropped line themselves, well before gvhost's 10 seconds
  // of grace run out and it stops them.
  line.HangUp();
  std::optional<host::ExitStatus> status = n.gvhost->WaitExit(8s);
  ASSERT_TRUE(status.has_value()) << "gvhost still runs after the hang-up";
  EXPECT_TRUE(status->exited) << host::Describe(status);

  EXPECT_EQ(ReadFileBytes(n.tacboard + "/gvtacbrd.txt"), "Hello from node four\r\n");
  std::string dat = ReadFileBytes(n.tacboard + "/gvtacbrd.dat");
  StatusRecord saved = DecodeStatus(std::vector<uint8_t>(dat.begin(), dat.end()));
  EXPECT_EQ(saved.Author, "annie" + std::string(25, ' '));
  EXPECT_EQ(saved.MsgPresent, 1);
  EXPECT_EQ(saved.LineCount, 1);
  EXPECT_EQ(saved.TimesShown, 0);

  // The save is in the history under the node the drop file named, and the web's page
  // and JSON were rewritten once the call had ended.
  const std::vector<HistoryEntry> history = ReadHistory(n.tacboard + "/gvtacbrd.his").Entries;
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].Node, 4);
  EXPECT_EQ(history[0].By, "annie");
  EXPECT_EQ(history[0].Lines, std::vector<std::string>{"Hello from node four"});
  const std::string page = ReadFileBytes(n.root.path() + "/www/message.html");
  EXPECT_NE(page.find("<pre class=\"message\">Hello from node four</pre>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("This message was sent by: <span class=\"author\">annie</span>"),
            std::string::npos)
      << page;
  EXPECT_EQ(ReadFileBytes(n.root.path() + "/www/message.json"),
            "{\"state\":\"current\",\"author\":\"annie\",\"secret\":false,"
            "\"lines\":[\"Hello from node four\"],\"default\":false,\"showings\":0,"
            "\"show_limit\":3,\"bbs\":\"Test BBS\"}\n");
  EXPECT_EQ(testing::ListDirectory(n.root.path() + "/www"),
            (std::vector<std::string>{"message.html", "message.json"}));

  // The door's local screen went to the node's call log as plain text under one heading,
  // and the line's link is gone.
  const std::string log = ReadFileBytes(n.node + "/tacboard-calls.log");
  EXPECT_TRUE(log.starts_with("=== ")) << log;
  EXPECT_NE(log.find(" call on node 4, annie ("), std::string::npos) << log;
  EXPECT_NE(log.find("\n                   E]  Enter a message\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
  EXPECT_NE(log.find("--- the caller hung up ---\n"), std::string::npos) << log;
  EXPECT_TRUE(n.LinkGone());
  EXPECT_EQ(e2e::ProcessesIn(n.board), 0);
  // Standard error is the caller's line too: the sysop's log stayed off it.
  EXPECT_EQ(line.screen().Raw().find("gvhost"), std::string::npos)
      << e2e::Printable(line.screen().Raw());
}

INSTANTIATE_TEST_SUITE_P(DropFiles, StdioDoor,
                         ::testing::Values(Case{"DOOR32.SYS", Door32Sys()},
                                           Case{"DOOR.SYS", DoorSys()}),
                         [](const auto& p) {
                           return std::string(p.param.dropFile).starts_with("DOOR32") ? "Door32Sys"
                                                                                      : "DoorSys";
                         });

// The logon part alone on the BBS's pty: the message, then the caller's telegram, one
// showing, no door; the telegram is gone afterwards.
TEST(StdioLogon, TheViewerRunShowsTheMessageAndTheTelegramOnce) {
  const std::string telegram =
      "\r\nTacboard for Gavelin BBS!  Telegram sent 12-24-2026 at 21:00:00\r\nby Bob Ray"
      "\r\nStart:\r\nSee you at the meeting\r\nStop:\r\n\x10\r\n";
  Node n("DOOR32.SYS", Door32Sys(), false, {"--run", "viewer", "--cp437"},
         [&](const std::string& tacboard) {
           e2e::WriteMessage(tacboard, "Meeting on Friday", "Bob Ray");
           WriteFileBytes(tacboard + "/1.BBS", telegram);  // annie joins the index as user 1
         });
  BbsLine& line = n.line;
  ASSERT_TRUE(line.WaitFor("Press any key to continue...")) << line.screen().Text();
  EXPECT_TRUE(line.screen().Contains("Meeting on Friday")) << line.screen().Text();
  line.Type("x");
  ASSERT_TRUE(line.WaitFor("See you at the meeting")) << line.screen().Text();
  EXPECT_EQ(line.screen().RowText(2),
            "Tacboard for Gavelin BBS!  Telegram sent 12-24-2026 at 21:00:00")
      << "the screen starts at the top: " << line.screen().Text();
  line.Type("x");
  std::optional<host::ExitStatus> status = n.gvhost->WaitExit(kDeadline);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << host::Describe(status);
  EXPECT_FALSE(std::filesystem::exists(n.tacboard + "/1.BBS"));
  std::string dat = ReadFileBytes(n.tacboard + "/gvtacbrd.dat");
  EXPECT_EQ(DecodeStatus(std::vector<uint8_t>(dat.begin(), dat.end())).TimesShown, 1);
  EXPECT_EQ(line.screen().Raw().find("E]  Enter a message"), std::string::npos);
  EXPECT_EQ(line.screen().Raw().find('\x10'), std::string::npos);
}

// The door's time left on its header line, as the caller sees it: "TL:" and the minutes.
std::string TimeLeftShown(const e2e::VtScreen& screen) {
  const std::string row = screen.RowText(2);
  const size_t at = row.find("TL:");
  if (at == std::string::npos) return "";
  size_t end = at + 3;
  while (end < row.size() && std::isdigit(static_cast<unsigned char>(row[end]))) ++end;
  return row.substr(at, end - at);
}

// DOOR32.SYS as WWIV (seconds on line 9), Synchronet (LF line ends) and ENiGMA½ (its
// board's name on line 4, a fixed 546 minutes) write it, and as the format's table gives
// it: the door shows the caller's time left, or one minute less should the clock's minute
// change meanwhile. --time-left stands for whatever the file says.
TEST(StdioDoorTimeLeft, EachBbssDropFileGivesTheCallersTimeLeft) {
  struct DropCase {
    const char* what;
    std::string file;
    std::vector<std::string> options;
    int minutes;
  };
  const std::vector<DropCase> cases = {
      {"WWIV 5.9", e2e::Door32Sys(4, 2, -1, "annie", "WWIV 5.9.0", "540"), {}, 9},
      {"Synchronet 3.22a",
       e2e::Door32Sys(4, 2, -1, "annie", "Synchronet BBS for Linux Version 3.22a", "9", "\n"),
       {},
       9},
      {"ENiGMA\u00bd 0.5.0",
       e2e::Door32Sys(4, 2, -1, "annie", "Another Fine ENiGMA\xAB System", "546"),
       {},
       546},
      {"the format's table", e2e::Door32Sys(4, 2, -1, "annie", "Night Owl BBS 1.0", "9"), {}, 9},
      {"WWIV, --time-left 30",
       e2e::Door32Sys(4, 2, -1, "annie", "WWIV 5.9.0", "540"),
       {"--time-left", "30"},
       30},
  };
  for (const DropCase& c : cases) {
    std::vector<std::string> options = {"--run", "door", "--cp437"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    Node n("DOOR32.SYS", c.file, false, options);
    ASSERT_TRUE(n.line.WaitFor("E]  Enter a message")) << c.what << "\n" << n.line.screen().Text();
    ASSERT_TRUE(n.line.WaitFor("TL:")) << c.what << "\n" << n.line.screen().Text();
    const std::string shown = TimeLeftShown(n.line.screen());
    EXPECT_TRUE(shown == "TL:" + std::to_string(c.minutes) ||
                shown == "TL:" + std::to_string(c.minutes - 1))
        << c.what << ": " << shown;
    n.line.HangUp();
    EXPECT_TRUE(n.gvhost->WaitExit(kDeadline).has_value()) << c.what;
  }
}

// The web page's name in the web site's directory is a link someone planted (to a file
// of the BBS's user elsewhere) while the sysop holds that other directory's lock: the call
// ends as ever, the page is refused and the link's target untouched, the JSON beside it is
// written, and the lock taken is the web site directory's own.
TEST(StdioDoorExports, APlantedLinkByAnExportsNameIsNeverWrittenThrough) {
  testing::TempDir elsewhere;
  const std::string victim = elsewhere.path() + "/.profile";
  WriteFileBytes(victim, "the user's own");
  FileDescriptor held(open(elsewhere.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(flock(held.get(), LOCK_EX | LOCK_NB), 0);
  Node n("DOOR32.SYS", Door32Sys(), false, {"--run", "viewer"}, [&](const std::string& tacboard) {
    const std::string www = std::filesystem::path(tacboard).parent_path() / "www";
    std::filesystem::create_directories(www);
    std::filesystem::create_symlink(victim, www + "/message.html");
  });
  ASSERT_TRUE(n.line.WaitFor("Press any key to continue...")) << n.line.screen().Text();
  n.line.Type("x");
  std::optional<host::ExitStatus> status = n.gvhost->WaitExit(kDeadline);
  ASSERT_TRUE(status.has_value()) << "gvhost still runs after the call";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << host::Describe(status);
  EXPECT_EQ(ReadFileBytes(victim), "the user's own");
  EXPECT_EQ(testing::ListDirectory(elsewhere.path()), std::vector<std::string>{".profile"});
  const std::string www = n.root.path() + "/www";
  EXPECT_TRUE(std::filesystem::is_symlink(www + "/message.html"));
  EXPECT_NE(ReadFileBytes(www + "/message.json").find("\"state\":\"none\""), std::string::npos);
  EXPECT_EQ(testing::ListDirectory(www),
            (std::vector<std::string>{"message.html", "message.json"}));
}

// Whoever may write the web site's directory may also hold its lock for ever: the call's
// export waits for it a bounded time, then gives up, and the BBS gets its line back.
TEST(StdioDoorExports, AWebDirectoryLockHeldForEverHoldsNoCall) {
  FileDescriptor held;
  Node n("DOOR32.SYS", Door32Sys(), false, {"--run", "viewer"}, [&](const std::string& tacboard) {
    const std::string www = std::filesystem::path(tacboard).parent_path() / "www";
    std::filesystem::create_directories(www);
    held = FileDescriptor(open(www.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(flock(held.get(), LOCK_EX | LOCK_NB), 0);
  });
  ASSERT_TRUE(n.line.WaitFor("Press any key to continue...")) << n.line.screen().Text();
  n.line.Type("x");
  std::optional<host::ExitStatus> status = n.gvhost->WaitExit(kDeadline);
  ASSERT_TRUE(status.has_value()) << "gvhost still waits for the web directory's lock";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << host::Describe(status);
  EXPECT_EQ(testing::ListDirectory(n.root.path() + "/www"), std::vector<std::string>{});
}

// Keys as today's terminal programs send them: Delete for Backspace, Enter as CR LF, a
// cursor key in the middle of a line. The saved message holds what the caller meant.
TEST(StdioDoorKeys, TodaysKeysReachTheDoorAsAPcTerminalsKeys) {
  Node n("DOOR32.SYS", Door32Sys());
  BbsLine& line = n.line;
  ASSERT_TRUE(line.WaitFor("Press any key to continue...")) << line.screen().Text();
  line.Type("x");
  ASSERT_TRUE(line.Press("E", "Line 1:")) << line.screen().Text();
  line.Type("Hellp\x7fo \x1b[A\x1bOBworld\r\n");
  ASSERT_TRUE(line.WaitFor("Line 2:")) << line.screen().Text();
  line.Type("/M\r\n");
  ASSERT_TRUE(line.WaitFor("S]  Save message")) << line.screen().Text();
  ASSERT_TRUE(line.Press("S", "Do you want to save this message? (Y/N)")) << line.screen().Text();
  line.Type("Y");
  ASSERT_TRUE(line.WaitFor("E]  Enter a message")) << line.screen().Text();
  line.HangUp();
  ASSERT_TRUE(n.gvhost->WaitExit(8s).has_value());
  EXPECT_EQ(ReadFileBytes(n.tacboard + "/gvtacbrd.txt"), "Hello world\r\n");
}

// A caller without ANSI is asked about it, then quits: gvhost ends with the door, and the
// closing screen still reaches the caller.
TEST(StdioDoorQuit, APlainTextCallerQuitsAndTheBbsGetsTheLineBack) {
  Node n("DOOR32.SYS", "2\r\n-1\r\n38400\r\nBBS\r\n7\r\nBo\r\n-1\r\n20\r\n30\r\n0\r\n4\r\n");
  ASSERT_TRUE(n.line.WaitFor("Press any key to continue...")) << n.line.screen().Text();
  n.line.Type("x");
  ASSERT_TRUE(n.line.WaitFor("Press <A> to use ANSI or <C> to continue without ANSI."))
      << n.line.screen().Text();
  n.line.Type("c");
  ASSERT_TRUE(n.line.WaitFor("Q]  Abort and quit back to BBS")) << n.line.screen().Text();
  ASSERT_TRUE(n.line.Press("Q", "Thanks for calling")) << n.line.screen().Text();
  std::optional<host::ExitStatus> status = n.gvhost->WaitExit(kDeadline);
  ASSERT_TRUE(e2e::ExitedWith(status, 0)) << host::Describe(status);
  EXPECT_TRUE(n.line.WaitFor("Thanks for calling, and come back soon!")) << n.line.screen().Text();
  EXPECT_TRUE(n.LinkGone());
  EXPECT_NE(ReadFileBytes(n.board + "/GVDOORS.DAT").find("\r\nBo\r\n"), std::string::npos);
}

// The BBS ends the door with SIGTERM while the caller's connection has stalled and
// takes no output: the door must still end and the line come back.
TEST(StdioDoorEnd, SigtermEndsTheDoorWhileTheCallerTakesNoOutput) {
  Node n("DOOR32.SYS", Door32Sys());
  ASSERT_TRUE(n.line.WaitFor("Press any key to continue...")) << n.line.screen().Text();
  n.line.Type("x");
  ASSERT_TRUE(n.line.WaitFor("E]  Enter a message")) << n.line.screen().Text();
  EXPECT_EQ(e2e::ProcessesIn(n.board), 1);  // the door
  ASSERT_TRUE(n.line.StallOutput());

  n.gvhost->Kill(SIGTERM);
  std::optional<host::ExitStatus> status = n.gvhost->WaitExit(8s);
  ASSERT_TRUE(status.has_value()) << "gvhost still runs after SIGTERM";
  EXPECT_TRUE(status->exited) << host::Describe(status);
  EXPECT_TRUE(n.LinkGone());
  EXPECT_EQ(e2e::ProcessesIn(n.board), 0);
}

// Standard input from the BBS on a pipe: its end is the caller hanging up.
TEST(StdioDoorEnd, EndOfInputHangsUp) {
  Node n("DOOR32.SYS", Door32Sys(), true);
  ASSERT_TRUE(n.line.WaitFor("Press any key to continue...")) << n.line.screen().Text();
  ASSERT_EQ(write(n.input, "x", 1), 1);
  ASSERT_TRUE(n.line.WaitFor("E]  Enter a message")) << n.line.screen().Text();

  close(n.input);
  n.input = -1;
  std::optional<host::ExitStatus> status = n.gvhost->WaitExit(8s);
  ASSERT_TRUE(status.has_value()) << "gvhost still runs after the end of its input";
  EXPECT_TRUE(status->exited) << host::Describe(status);
  EXPECT_TRUE(n.LinkGone());
  EXPECT_EQ(e2e::ProcessesIn(n.board), 0);
}

// gvhost killed outright (SIGKILL, no chance to restore anything) leaves the BBS's open
// descriptions of the caller's line as it found them, blocking: the BBS's own reads and
// writes go on as before. The caller's line is shared, as a BBS hands it over: the same
// open pty on the door's standard streams, and the same socket by number.
TEST(DoorKilled, TheBbsDescriptorsStayBlocking) {
  Node node("DOOR32.SYS", Door32Sys());
  node.gvhost.reset();  // the Node's own call is not needed: this one shares the line
  FileDescriptor shared(open(node.line.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(shared.valid());
  e2e::TestListener bbs;
  FileDescriptor client = e2e::ConnectTo(bbs.port);
  FileDescriptor taken = bbs.Accept();
  const std::string socketNode = node.root.path() + "/node5";
  std::filesystem::create_directories(socketNode);
  WriteFileBytes(socketNode + "/DOOR32.SYS", e2e::Door32Sys(5, 2, taken.get()));
  struct SharedLine {
    const char* what;
    std::string dir;
    int line;  // the BBS's descriptor
    bool socket;
  };
  const SharedLine cases[] = {{"standard streams on the BBS's pty", node.node, shared.get(), false},
                              {"a socket handed over", socketNode, taken.get(), true}};
  for (const SharedLine& c : cases) {
    host::ChildSpec spec;
    spec.argv = {e2e::ProgramPath("gvhost"), "door",  "--dropfile",
                 c.dir + "/DOOR32.SYS",      "--dir", node.tacboard};
    spec.cwd = c.dir;
    spec.env = {"LC_ALL=C.UTF-8", "TERM=xterm"};
    if (c.socket) {
      spec.inherit_fd = c.line;
    } else {
      spec.stdin_fd = spec.stdout_fd = c.line;
    }
    host::ChildProcess gvhost(spec);
    // Once the viewer's screen is on the line, the call is in full swing.
    std::unique_ptr<e2e::TelnetCaller> caller;  // on the line until gvhost is killed
    if (c.socket) {
      caller = std::make_unique<e2e::TelnetCaller>(std::move(client));
      ASSERT_TRUE(caller->WaitFor("Press any key")) << c.what << "\n" << caller->screen().Text();
    } else {
      ASSERT_TRUE(node.line.WaitFor("Press any key")) << c.what << "\n"
                                                      << node.line.screen().Text();
    }
    ASSERT_EQ(kill(gvhost.pid(), SIGKILL), 0);
    ASSERT_TRUE(gvhost.WaitExit(kDeadline).has_value());
    EXPECT_EQ(fcntl(c.line, F_GETFL) & O_NONBLOCK, 0) << c.what;
  }
}

}  // namespace
}  // namespace tac
