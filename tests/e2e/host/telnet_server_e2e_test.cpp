// gvhost telnet: the small telnet door server, two telnet clients at once over real
// loopback TCP, each on a node of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/call/child_process.h"
#include "host/files/user_index_file.h"
#include "records/status_record.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/announced_port.h"
#include "tests/support/group_member.h"
#include "tests/support/process_usage.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using testing::ChildrenOf;
using testing::CpuTime;
using testing::PeakKb;
using testing::ReadFileBytes;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The most a call may hold: a call under attack stays near a fresh one's 2 to 3 MB.
constexpr long kMostCallKb = 8 * 1024;

// Waits until `done` holds or the deadline passes, looking every 10 ms.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit) {
  Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Whether nobody holds the node: its lock can be taken (and is let go at once).
bool NodeFree(const std::string& nodeDir) {
  FileDescriptor fd(open((nodeDir + "/gvhost.lck").c_str(), O_RDWR | O_CLOEXEC));
  return fd.valid() && flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

// The server on a port the kernel picks, read back from what it prints.
struct Server {
  testing::TempDir root;
  std::string tacboard = root.path() + "/tacboard";
  std::unique_ptr<host::ChildProcess> gvhost;
  int port = 0;
  std::string said;
  int errors = -1;  // the server's standard error, for failure messages
  ~Server() { close(errors); }
  std::string Errors() const { return ReadFileBytes(root.path() + "/gvhost.err"); }

  // `launcher` runs gvhost (prlimit with a lower descriptor limit, say).
  explicit Server(const std::vector<std::string>& options = {},
                  const std::vector<std::string>& launcher = {}) {
    std::filesystem::create_directories(tacboard);
    e2e::WriteBoard(tacboard, {.Telegrams = true, .Users = {"annie", "Bob Ray"}});
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    host::ChildSpec spec;
    spec.argv = {
        e2e::ProgramPath("gvhost"), "telnet", "--listen", "127.0.0.1:0", "--dir", tacboard};
    spec.argv.insert(spec.argv.end(), options.begin(), options.end());
    spec.argv.insert(spec.argv.begin(), launcher.begin(), launcher.end());
    spec.stdout_fd = out[1];
    errors = open((root.path() + "/gvhost.err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    spec.stderr_fd = errors;
    spec.env = {"LC_ALL=C.UTF-8"};
    gvhost = std::make_unique<host::ChildProcess>(spec);
    close(out[1]);
    port = testing::ReadAnnouncedPort(out[0], said);
    close(out[0]);
  }
  std::string Node(int n) const { return tacboard + "/nodes/" + std::to_string(n); }
};

TEST(TelnetServer, TwoCallersAtOnceOnTwoNodes) {
  Server server;
  ASSERT_NE(server.port, 0) << server.said;
  EXPECT_NE(server.said.find("nodes 1 to 4"), std::string::npos) << server.said;

  e2e::TelnetCaller first(e2e::ConnectTo(server.port));
  ASSERT_TRUE(first.WaitFor("Press any key to continue...")) << first.screen().Text();
  e2e::TelnetCaller second(e2e::ConnectTo(server.port));
  ASSERT_TRUE(second.WaitFor("Press any key to continue...")) << second.screen().Text();
  EXPECT_EQ(ReadFileBytes(server.Node(1) + "/GVDOORS.DAT").substr(0, 3), "1\r\n");
  EXPECT_EQ(ReadFileBytes(server.Node(2) + "/GVDOORS.DAT").substr(0, 3), "2\r\n");

  first.Type("x");
  second.Type("x");
  ASSERT_TRUE(first.WaitFor("T]  Toggle as message or telegram")) << first.screen().Text();
  ASSERT_TRUE(second.WaitFor("T]  Toggle as message or telegram")) << second.screen().Text();

  // The second caller sends a telegram, Enter as CR LF throughout.
  ASSERT_TRUE(second.Press("T", "Message will be saved as a telegram")) << second.screen().Text();
  ASSERT_TRUE(second.Press("E", "Line 1:")) << second.screen().Text();
  second.Type("Lunch\x1b[D at one?\r\n/M\r\n");
  ASSERT_TRUE(second.WaitFor("S]  Save message")) << second.screen().Text();
  ASSERT_TRUE(second.Press("S", "Please enter the callers name")) << second.screen().Text();
  second.Type("Bob Ray\r\n");
  ASSERT_TRUE(second.WaitFor("Continue (y/n)")) << second.screen().Text();
  second.Type("y");
  ASSERT_TRUE(second.WaitFor("Telegram saved...")) << second.screen().Text();

  // Meanwhile the first saves the public message, with a correction.
  ASSERT_TRUE(first.Press("E", "Line 1:")) << first.screen().Text();
  first.Type("Hellp\x7fo \x1bOAworld\r\n");
  ASSERT_TRUE(first.WaitFor("Line 2:")) << first.screen().Text();
  first.Type("/M\r\n");
  ASSERT_TRUE(first.WaitFor("S]  Save message")) << first.screen().Text();
  ASSERT_TRUE(first.Press("S", "Do you want to save this message? (Y/N)")) << first.screen().Text();
  first.Type("Y");
  ASSERT_TRUE(first.WaitFor("Hello world")) << first.screen().Text();
  EXPECT_EQ(ReadFileBytes(server.tacboard + "/gvtacbrd.txt"), "Hello world\r\n");

  ASSERT_TRUE(second.Press("Q", "Thanks for calling")) << second.screen().Text();
  EXPECT_TRUE(second.WaitForEnd());
  // The telegram the door wrote in its node reaches Bob's file when the call ends.
  EXPECT_NE(ReadFileBytes(server.tacboard + "/2.BBS").find("Lunch at one?"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(server.Node(2) + "/2.BBS"));

  // Stopping the server hangs up the call still running.
  server.gvhost->Kill(SIGTERM);
  EXPECT_TRUE(first.WaitForEnd()) << "the call goes on after the server was stopped";
  EXPECT_TRUE(e2e::ExitedWith(server.gvhost->WaitExit(15s), 0));
  EXPECT_EQ(e2e::ProcessesIn(server.Node(1)), 0);
  EXPECT_EQ(e2e::ProcessesIn(server.Node(2)), 0);
}

// A call's viewer and door run at a lower priority than the server (a sysop sees their
// niceness in ps), so that while calls' programs fill every CPU the server still answers.
TEST(TelnetServer, ACallsProgramsRunNicerThanTheServer) {
  struct Case {
    std::vector<std::string> options;
    int added;
  };
  for (const Case& c : {Case{{}, 19}, Case{{"--call-nice", "3"}, 3}}) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    Server server(c.options);
    ASSERT_NE(server.port, 0) << server.said;
    const std::optional<int> serverNice = testing::Niceness(server.gvhost->pid());
    ASSERT_TRUE(serverNice.has_value());
    ASSERT_LT(*serverNice, 16) << "the test runs at too low a priority to see the change";
    const int callNice = std::min(*serverNice + c.added, 19);
    const auto nicenessInNode = [&] {
      std::vector<int> seen;
      for (pid_t pid : e2e::ProcessesInDir(server.Node(1))) {
        if (std::optional<int> nice = testing::Niceness(pid)) seen.push_back(*nice);
      }
      return seen;
    };

    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
    const std::vector<int> viewer = nicenessInNode();
    EXPECT_FALSE(viewer.empty());
    EXPECT_TRUE(std::ranges::all_of(viewer, [&](int n) { return n == callNice; }))
        << ::testing::PrintToString(viewer) << " beside the server's " << *serverNice;
    for (pid_t call : ChildrenOf(server.gvhost->pid())) {
      EXPECT_EQ(testing::Niceness(call), callNice);
    }

    caller.Type("x");
    ASSERT_TRUE(caller.WaitFor("T]  Toggle as message or telegram")) << caller.screen().Text();
    const std::vector<int> door = nicenessInNode();
    EXPECT_FALSE(door.empty());
    EXPECT_TRUE(std::ranges::all_of(door, [&](int n) { return n == callNice; }))
        << ::testing::PrintToString(door) << " beside the server's " << *serverNice;
    EXPECT_EQ(testing::Niceness(server.gvhost->pid()), serverNice) << "the server stays as it was";
  }
}

// Each caller's terminal is asked what it shows: a UTF-8 one gets the message's box
// characters in UTF-8, a CP437 one and one that never answers get the PC's bytes.
TEST(TelnetServer, TheProbeFindsEachCallersCharacterSet) {
  Server server;
  ASSERT_NE(server.port, 0) << server.said;
  e2e::WriteMessage(server.tacboard, "\xC9\xCD\xCD\xBB boxed \xB3");
  struct Case {
    const char* what;
    e2e::TelnetCallerOptions terminal;
    const char* bytes;  // how the message's corner and line arrive
  };
  const Case cases[] = {
      {"a UTF-8 terminal", {.Cp437 = false}, "\xE2\x95\x94\xE2\x95\x90"},
      {"a CP437 terminal", {.Cp437 = true}, "\xC9\xCD"},
      {"a terminal that never answers", {.Cp437 = true, .AnswersCursorQuery = false}, "\xC9\xCD"},
  };
  // One after the other, each read at once so that it answers the probe in time; all
  // three stay on, each on a node of its own.
  std::vector<std::unique_ptr<e2e::TelnetCaller>> callers;
  for (size_t i = 0; i < std::size(cases); ++i) {
    callers.push_back(
        std::make_unique<e2e::TelnetCaller>(e2e::ConnectTo(server.port), cases[i].terminal));
    e2e::TelnetCaller& caller = *callers[i];
    ASSERT_TRUE(caller.WaitFor("Press any key to continue..."))
        << cases[i].what << "\n"
        << server.Errors() << caller.screen().Text();
    caller.Type("x");
    ASSERT_TRUE(caller.WaitFor("T]  Toggle as message or telegram")) << cases[i].what << "\n"
                                                                     << caller.screen().Text();
    EXPECT_TRUE(caller.screen().Contains("\u2554\u2550\u2550\u2557 boxed \u2502"))
        << cases[i].what << "\n"
        << caller.screen().Text();
    EXPECT_NE(caller.Data().find(cases[i].bytes), std::string::npos)
        << cases[i].what << ": " << e2e::Printable(caller.Data());
  }
  EXPECT_EQ(callers[1]->Data().find("\xE2\x95\x94"), std::string::npos);
}

// With --ask-name each caller says who they are, with a correction, and joins the index.
TEST(TelnetServer, ACallerAskedForTheirNameBecomesAUserOfTheirOwn) {
  Server server({"--ask-name"});
  ASSERT_NE(server.port, 0) << server.said;
  e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
  ASSERT_TRUE(caller.WaitFor("Tacboard: your name, please:")) << caller.screen().Text();
  caller.Type("  \r\n");  // nothing given: asked again
  caller.Type("Dee Doe\x7f\x7f");
  caller.Type("ot\r\n");
  ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
  caller.Type("x");
  ASSERT_TRUE(caller.WaitFor("T]  Toggle as message or telegram")) << caller.screen().Text();
  auto record = host::EncodeUserRecord("Dee Dot");
  const std::string index = ReadFileBytes(server.tacboard + "/GVUSERS.PTR");
  EXPECT_EQ(index.substr(2 * host::kUserRecordSize),
            std::string(reinterpret_cast<const char*>(record.data()), record.size()));
  EXPECT_NE(ReadFileBytes(server.Node(1) + "/GVDOORS.DAT").find("\r\nDee Dot\r\n"),
            std::string::npos);
}

// A caller who stops the line (Ctrl-S while the viewer pauses after its header, so its
// next words wait), types far ahead and hangs up: what the line cannot take yet is read
// and dropped, so the hang-up queued behind it is seen and the node freed within a
// second, whatever was typed.
TEST(TelnetServer, ACallerWhoTypesFarAheadAndHangsUpFreesTheNodeWithinASecond) {
  struct Typed {
    const char* what;
    char key;
    size_t count;
  };
  for (const Typed& typed :
       {Typed{"100 KB of x", 'x', 100 * 1024}, Typed{"200 000 NULs", '\0', 200'000},
        Typed{"200 000 ESCs", '\x1b', 200'000}}) {
    SCOPED_TRACE(typed.what);
    Server server;
    ASSERT_NE(server.port, 0) << server.said;
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    ASSERT_TRUE(caller.WaitFor("Tacboard for Gavelin BBS!")) << caller.screen().Text();
    ASSERT_TRUE(caller.SendRaw("\x13" + std::string(typed.count, typed.key)));
    // Typing ahead is no hang-up: the call goes on.
    std::this_thread::sleep_for(300ms);
    ASSERT_FALSE(NodeFree(server.Node(1)));
    caller.EndSending();
    Clock::time_point gone = Clock::now();
    EXPECT_TRUE(WaitUntil([&] { return NodeFree(server.Node(1)); }, 1s))
        << "still busy after " << (Clock::now() - gone) / 1ms << " ms";
    EXPECT_NE(server.Errors().find("ahead of the door; the keys beyond are dropped"),
              std::string::npos)
        << server.Errors();
  }
}

// Callers who send without end and never read: a name prompt answered with line ends
// gives up after a few, a storm of option toggles is answered only as far as the caller
// takes the answers, and a subnegotiation of 100 KB reaches nobody. No call grows.
TEST(TelnetServer, AFloodingCallerWhoNeverReadsCostsAFewKilobytes) {
  {
    Server server({"--ask-name"});
    ASSERT_NE(server.port, 0) << server.said;
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    ASSERT_TRUE(WaitUntil([&] { return !ChildrenOf(server.gvhost->pid()).empty(); }, 20s));
    pid_t call = ChildrenOf(server.gvhost->pid()).front();
    long peak = 0;
    const std::string lineEnds(64 * 1024, '\r');
    for (int i = 0; i < 256 && caller.SendRaw(lineEnds, 2s); ++i) {
      peak = std::max(peak, PeakKb(call));
    }
    peak = std::max(peak, PeakKb(call));
    EXPECT_TRUE(WaitUntil([&] { return PeakKb(call) == 0; }, 10s)) << "the call goes on";
    EXPECT_TRUE(kSanitized || peak < kMostCallKb) << peak << " KB";
    std::printf("16 MB of line ends at the name prompt: the call's peak %ld KB\n", peak);
  }
  {
    Server server;
    ASSERT_NE(server.port, 0) << server.said;
    std::string toggles;
    while (toggles.size() < 6 * 1024 * 1024)
      toggles += "\xff\xfb\x00\xff\xfc\x00\xff\xfd\x01\xff\xfe\x01";
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    // Three rounds, each taken only as far as the answers leave.
    for (int round = 0; round < 3; ++round) caller.SendRaw(toggles, 2s);
    // Whatever the server has taken in has been answered (or not) by now.
    WaitUntil([&] { return caller.Unacknowledged() == 0; }, 3s);
    std::vector<pid_t> calls = ChildrenOf(server.gvhost->pid());
    ASSERT_EQ(calls.size(), 1u);
    long peak = PeakKb(calls[0]);
    EXPECT_GT(peak, 0);
    EXPECT_TRUE(kSanitized || peak < kMostCallKb) << peak << " KB";
    std::printf("3 x 6 MB of option toggles: the call's peak %ld KB\n", peak);
  }
}

// A subnegotiation far longer than any a client needs, holding keys that would quit the
// door: it is dropped whole, and the door goes on reading the keys after it.
TEST(TelnetServer, AHugeSubnegotiationNeverReachesTheDoor) {
  Server server;
  ASSERT_NE(server.port, 0) << server.said;
  e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
  ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
  caller.Type("x");
  ASSERT_TRUE(caller.WaitFor("T]  Toggle as message or telegram")) << caller.screen().Text();
  ASSERT_TRUE(caller.SendRaw(std::string("\xff\xfa\x18\x00", 4) + std::string(100 * 1024, 'Q') +
                             "\xff\xf0"));
  ASSERT_TRUE(caller.Press("T", "Message will be saved as a telegram")) << caller.screen().Text();
  EXPECT_FALSE(caller.screen().Contains("Thanks for calling")) << caller.screen().Text();
  EXPECT_EQ(caller.Data().find("Thanks for calling"), std::string::npos);
}

constexpr const char* kBusyLine = "Tacboard is in use on another line";
constexpr const char* kNamePrompt = "Tacboard: your name, please:";

// Every connection counts from its accept, the name prompt included: one caller too
// many on the server, or from one address, hears the busy line and is closed at once,
// and a caller who hangs up makes room.
TEST(TelnetServer, CallersAreCappedOnTheServerAndPerAddress) {
  Server server({"--ask-name", "--max-callers", "3", "--max-per-address", "2"});
  ASSERT_NE(server.port, 0) << server.said;
  struct Case {
    const char* from;
    const char* hears;
  };
  const Case cases[] = {
      {"127.0.0.1", kNamePrompt}, {"127.0.0.1", kNamePrompt}, {"127.0.0.1", kBusyLine},
      {"127.0.0.2", kNamePrompt}, {"127.0.0.3", kBusyLine},
  };
  std::vector<std::unique_ptr<e2e::TelnetCaller>> callers;
  for (const Case& c : cases) {
    callers.push_back(std::make_unique<e2e::TelnetCaller>(e2e::ConnectTo(server.port, c.from)));
    e2e::TelnetCaller& caller = *callers.back();
    ASSERT_TRUE(caller.WaitFor(c.hears)) << c.from << " " << c.hears << "\n"
                                         << caller.screen().Text();
    if (std::string(c.hears) == kBusyLine) {
      EXPECT_TRUE(caller.WaitForEnd(5s)) << c.from;
      EXPECT_FALSE(caller.screen().Contains(kNamePrompt)) << c.from;
    }
  }
  callers[0]->HangUp();
  ASSERT_TRUE(WaitUntil([&] { return ChildrenOf(server.gvhost->pid()).size() == 2; }, 20s));
  e2e::TelnetCaller next(e2e::ConnectTo(server.port, "127.0.0.3"));
  EXPECT_TRUE(next.WaitFor(kNamePrompt)) << next.screen().Text();
}

// A call's end gives its address its place back: a caller from there, turned away while
// the address had its one call, is served once that call has ended, and takes node 1
// again.
TEST(TelnetServer, AnAddressCallsAgainOnceItsCallHasEnded) {
  Server server({"--ask-name", "--max-per-address", "1"});
  ASSERT_NE(server.port, 0) << server.said;
  for (int call = 0; call < 3; ++call) {
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port, "127.0.0.1"));
    ASSERT_TRUE(caller.WaitFor(kNamePrompt)) << call << "\n" << caller.screen().Text();
    e2e::TelnetCaller another(e2e::ConnectTo(server.port, "127.0.0.1"));
    EXPECT_TRUE(another.WaitFor(kBusyLine)) << call << "\n" << another.screen().Text();
    caller.Type("Dee Dot\r\n");
    ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
    EXPECT_EQ(ReadFileBytes(server.Node(1) + "/GVDOORS.DAT").substr(0, 3), "1\r\n") << call;
    caller.HangUp();
    ASSERT_TRUE(WaitUntil([&] { return ChildrenOf(server.gvhost->pid()).empty(); }, 20s));
  }
}

// How much of a core a process uses over two seconds.
double CoreShare(pid_t pid) {
  std::chrono::milliseconds before = CpuTime(pid);
  Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(2s);  // the span measured, not a wait for something
  return static_cast<double>((CpuTime(pid) - before).count()) /
         static_cast<double>((Clock::now() - start) / 1ms);
}

// Callers held at the name prompt fill a 256-descriptor limit and more: the server
// sleeps while they wait, and a new caller is still answered at once (a node's prompt
// or the busy line).
TEST(TelnetServer, ManyCallersWaitingUnderALowDescriptorLimit) {
  Server server({"--ask-name", "--max-callers", "1000", "--max-per-address", "1000"},
                {"prlimit", "--nofile=256", "--"});
  ASSERT_NE(server.port, 0) << server.said;
  std::vector<std::unique_ptr<e2e::TelnetCaller>> callers;
  for (int i = 0; i < 300; ++i) {
    callers.push_back(std::make_unique<e2e::TelnetCaller>(e2e::ConnectTo(server.port)));
  }
  int held = 0;
  for (auto& caller : callers) {
    ASSERT_TRUE(caller->WaitFor("Tacboard", 30s)) << caller->screen().Text();
    if (caller->screen().Contains(kNamePrompt)) ++held;
  }
  double share = CoreShare(server.gvhost->pid());
  EXPECT_LT(share, 0.05);
  Clock::time_point called = Clock::now();
  e2e::TelnetCaller late(e2e::ConnectTo(server.port));
  EXPECT_TRUE(late.WaitFor("Tacboard", 2s)) << late.screen().Text();
  std::printf(
      "%d of 300 callers held at the name prompt; the waiting server used %.2f%% of a "
      "core; a new caller was answered in %ld ms\n",
      held, share * 100, static_cast<long>((Clock::now() - called) / 1ms));
}

// With no descriptor left for a caller at all, the server neither spins nor leaves the
// caller hanging: each hears the busy line, and the sysop is told once.
TEST(TelnetServer, OutOfDescriptorsCallersHearTheBusyLineAndNothingSpins) {
  // Standard streams, the signal pipe, the listener and the descriptor held back.
  Server server({}, {"prlimit", "--nofile=7", "--"});
  ASSERT_NE(server.port, 0) << server.said;
  for (int i = 0; i < 3; ++i) {
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    EXPECT_TRUE(caller.WaitFor(kBusyLine, 5s)) << caller.screen().Text();
    EXPECT_TRUE(caller.WaitForEnd(5s));
  }
  e2e::TelnetCaller waiting(e2e::ConnectTo(server.port));
  EXPECT_LT(CoreShare(server.gvhost->pid()), 0.05);
  const std::string errors = server.Errors();
  const std::string told = "no file descriptor left for a new caller";
  EXPECT_NE(errors.find(told), std::string::npos) << errors;
  EXPECT_EQ(errors.find(told), errors.rfind(told)) << errors;
}

// A node that cannot be prepared is passed over, and the sysop told: the caller is
// served on the next.
TEST(TelnetServer, ABrokenNodeIsPassedOver) {
  struct Case {
    const char* what;
    std::function<void(const Server&)> breakNode;
  };
  const Case cases[] = {
      {"nodes/1 a plain file",
       [](const Server& server) {
         std::filesystem::create_directories(server.tacboard + "/nodes");
         testing::WriteFileBytes(server.Node(1), "not a directory");
       }},
      {"nodes/1/COM1 a plain file",
       [](const Server& server) {
         std::filesystem::create_directories(server.Node(1));
         testing::WriteFileBytes(server.Node(1) + "/COM1", "not a line");
       }},
  };
  for (const Case& c : cases) {
    Server server;
    ASSERT_NE(server.port, 0) << server.said;
    c.breakNode(server);
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << c.what << "\n"
                                                                << caller.screen().Text();
    EXPECT_EQ(ReadFileBytes(server.Node(2) + "/GVDOORS.DAT").substr(0, 3), "2\r\n") << c.what;
    EXPECT_NE(server.Errors().find("node 1 passed over"), std::string::npos) << c.what << "\n"
                                                                             << server.Errors();
  }
}

// An open trial server may keep its anonymous callers from counting showings (and so
// from expiring the message); a caller who gives a name counts as usual.
TEST(TelnetServer, CountShowingsNoLeavesTheAnonymousCallersUncounted) {
  struct Case {
    std::vector<std::string> options;
    int callers;
    int16_t timesShown;
  };
  const Case cases[] = {
      {{}, 1, 1},
      {{"--count-showings", "no"}, 4, 0},
      {{"--count-showings", "no", "--ask-name"}, 1, 1},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.options);
    Server server(c.options);
    ASSERT_NE(server.port, 0) << server.said;
    e2e::WriteMessage(server.tacboard, "Counted or not");
    for (int i = 0; i < c.callers; ++i) {
      e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
      if (c.options.size() == 3) {
        ASSERT_TRUE(caller.WaitFor(kNamePrompt)) << caller.screen().Text();
        caller.Type("Dee Dot\r\n");
      }
      ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << what << caller.screen().Text();
      EXPECT_TRUE(caller.screen().Contains("Counted or not")) << what << caller.screen().Text();
      caller.HangUp();
      ASSERT_TRUE(WaitUntil([&] { return ChildrenOf(server.gvhost->pid()).empty(); }, 20s));
    }
    const std::string dat = ReadFileBytes(server.tacboard + "/gvtacbrd.dat");
    ASSERT_GE(dat.size(), StatusRecord::kSize);
    StatusRecord status =
        DecodeStatus(std::span(reinterpret_cast<const uint8_t*>(dat.data()), StatusRecord::kSize));
    EXPECT_EQ(status.TimesShown, c.timesShown) << what;
  }
}

// Someone who may write the Tacboard directory (the shared group) plants symbolic links
// where gvhost and the programs work: none is followed out of it. A node directory that
// is a link is passed over, a link standing for one of gvhost's own files is replaced by
// the file, a node's link to a shared file that leads elsewhere is put right, and a
// shared file that is itself a link is no file of the Tacboard directory's: no node is
// prepared with it. Nothing outside the Tacboard directory is written.
TEST(TelnetServer, NoPlantedLinkLeadsAWriteOutOfTheTacboardDirectory) {
  namespace fs = std::filesystem;
  using Plant = std::function<void(const Server&, const std::string&)>;
  auto linkInNode = [](const char* name) -> Plant {
    return [name](const Server& server, const std::string& victim) {
      fs::create_directories(server.Node(1));
      fs::create_symlink(victim, server.Node(1) + "/" + name);
    };
  };
  struct Case {
    const char* what;
    Plant plant;
    int node;  // the node the caller is served on; 0: none, the busy line
  };
  const Case cases[] = {
      {"nodes a link",
       [](const Server& server, const std::string& victim) {
         fs::create_directory_symlink(fs::path(victim).parent_path(), server.tacboard + "/nodes");
       },
       0},
      {"nodes/1 a link",
       [](const Server& server, const std::string& victim) {
         fs::create_directories(server.tacboard + "/nodes");
         fs::create_directory_symlink(fs::path(victim).parent_path(), server.Node(1));
       },
       2},
      {"GVDOORS.DAT a link", linkInNode("GVDOORS.DAT"), 1},
      {"callers.tmp a link in another letter case", linkInNode("CALLERS.TMP"), 1},
      {"the node lock a link", linkInNode("gvhost.lck"), 1},
      {"the call log a link", linkInNode("node-local.log"), 1},
      {"the node's message link leads elsewhere", linkInNode("gvtacbrd.txt"), 1},
      // A member of the group that may write the Tacboard directory plants it: the node
      // is prepared all the same, the programs refuse the link, the sysop's log says so.
      {"the Tacboard directory's message a link",
       [](const Server& server, const std::string& victim) {
         testing::MakeGroupDirectory(server.tacboard);
         ASSERT_TRUE(testing::AsGroupMember(
             [&] { fs::create_symlink(victim, server.tacboard + "/gvtacbrd.txt"); }));
       },
       1},
  };
  for (const Case& c : cases) {
    Server server;
    ASSERT_NE(server.port, 0) << server.said;
    const std::string elsewhere = server.root.path() + "/elsewhere";
    fs::create_directories(elsewhere);
    const std::string victim = elsewhere + "/victim";
    testing::WriteFileBytes(victim, "the user's own");
    c.plant(server, victim);
    {
      e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
      ASSERT_TRUE(caller.WaitFor(c.node ? "Press any key to continue..." : kBusyLine))
          << c.what << "\n"
          << caller.screen().Text() << server.Errors();
    }
    ASSERT_TRUE(WaitUntil([&] { return ChildrenOf(server.gvhost->pid()).empty(); }, 20s)) << c.what;
    EXPECT_EQ(testing::ListDirectory(elsewhere), std::vector<std::string>{"victim"}) << c.what;
    EXPECT_EQ(ReadFileBytes(victim), "the user's own") << c.what;
    if (fs::is_symlink(server.tacboard + "/gvtacbrd.txt")) {
      EXPECT_NE(server.Errors().find("gvtacbrd.txt is a symbolic link in a directory the BBS's "
                                     "group may write"),
                std::string::npos)
          << server.Errors();
    }
    if (c.node) {
      EXPECT_EQ(ReadFileBytes(server.Node(c.node) + "/GVDOORS.DAT").substr(0, 3),
                std::to_string(c.node) + "\r\n")
          << c.what;
      EXPECT_EQ(fs::read_symlink(server.Node(c.node) + "/gvtacbrd.txt"), "../../gvtacbrd.txt")
          << c.what;
    }
  }
}

// A member of the group makes annie's telegram file a FIFO. Her call's gvhost, about to
// show her telegrams after the logon viewer, once slept in its open() of the FIFO, long
// after she hung up; now the FIFO is refused (and logged), the door runs, and her
// hang-up ends the call.
TEST(TelnetServer, AFifoAsTheCallersTelegramFileHoldsNoNode) {
  Server server;
  ASSERT_NE(server.port, 0) << server.said;
  testing::MakeGroupDirectory(server.tacboard);
  const std::string fifo = server.tacboard + "/1.BBS";
  ASSERT_TRUE(testing::AsGroupMember([&] { ASSERT_EQ(mkfifo(fifo.c_str(), 0660), 0); }));
  {
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
    caller.Type(" ");
    EXPECT_TRUE(caller.WaitFor("Abort and quit back to BBS")) << caller.screen().Text();
    caller.HangUp();
  }
  EXPECT_TRUE(WaitUntil([&] { return ChildrenOf(server.gvhost->pid()).empty(); }, 10s))
      << server.Errors();
  EXPECT_NE(server.Errors().find("1.BBS is no plain file"), std::string::npos) << server.Errors();
}

// A call killed while it cut the telegrams it showed from the front of a long telegram file
// leaves its copy of the rest, `1.BBS.new-<pid>`; the next logon of that user takes the
// file's lock and deletes it (it once stayed for good, as big as the file).
TEST(TelnetServer, TheNextLogonDeletesTheCopyOfATelegramCutThatWasKilled) {
  namespace fs = std::filesystem;
  Server server({}, {"/usr/bin/env", "TACBOARD_STOP_AT=telegrams-cut-written"});
  ASSERT_NE(server.port, 0) << server.said;
  // More than a logon shows (256 KB), so the rest is copied into a new file.
  const std::string file = server.tacboard + "/1.BBS";
  testing::WriteFileBytes(file, std::string(300 * 1024, 'x') + "\r\n\x10\r\n");
  std::string scratch;
  {
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitFor("xxxxxxxxxx")) << caller.screen().Text();
    ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
    caller.Type(" ");
    // The call stops itself once the copy is written; it is killed there.
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const auto& entry : fs::directory_iterator(server.tacboard)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("1.BBS.new-")) scratch = entry.path().string();
          }
          return !scratch.empty() &&
                 server.Errors().find("[stopped at telegrams-cut-written]") != std::string::npos;
        },
        20s))
        << server.Errors();
    const pid_t cut = std::stoi(scratch.substr(scratch.rfind('-') + 1));
    ASSERT_EQ(kill(cut, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return ChildrenOf(server.gvhost->pid()).empty(); }, 20s));
  }
  ASSERT_TRUE(fs::exists(scratch));
  {
    e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
    ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
    caller.Type(" ");
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(scratch); }, 10s)) << server.Errors();
    // The telegrams were never taken away: the file is whole, and shown again.
    EXPECT_TRUE(caller.WaitFor("xxxxxxxxxx")) << caller.screen().Text();
  }
  EXPECT_EQ(fs::file_size(file), 300u * 1024 + 5);
}

// The server prepares a node's directory at its first call; should nodes/1 or nodes/ be
// replaced by a link afterwards, the next call checks the directory again: nothing is
// written through the link, and the caller is served on a node whose directory holds.
TEST(TelnetServer, ANodeDirectoryReplacedAfterAnEarlierCallIsCheckedAgain) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    void (*swap)(const std::string& tacboard, const std::string& elsewhere);
    int node;  // the node the second caller is served on; 0: none, the busy line
  };
  const Case cases[] = {
      {"nodes/1 a link",
       [](const std::string& tacboard, const std::string& elsewhere) {
         fs::rename(tacboard + "/nodes/1", tacboard + "/nodes/moved");
         fs::create_directory_symlink(elsewhere, tacboard + "/nodes/1");
       },
       2},
      {"nodes a link",
       [](const std::string& tacboard, const std::string& elsewhere) {
         fs::create_directory(elsewhere + "/1");
         fs::rename(tacboard + "/nodes", tacboard + "/moved");
         fs::create_directory_symlink(elsewhere, tacboard + "/nodes");
       },
       0},
  };
  for (const Case& c : cases) {
    Server server;
    ASSERT_NE(server.port, 0) << server.said;
    {
      e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
      ASSERT_TRUE(caller.WaitFor("Press any key to continue..."))
          << c.what << "\n"
          << caller.screen().Text() << server.Errors();
    }
    ASSERT_TRUE(WaitUntil([&] { return ChildrenOf(server.gvhost->pid()).empty(); }, 20s)) << c.what;
    const std::string elsewhere = server.root.path() + "/elsewhere";
    fs::create_directories(elsewhere);
    c.swap(server.tacboard, elsewhere);
    const std::vector<std::string> before = testing::ListDirectory(elsewhere);
    {
      e2e::TelnetCaller caller(e2e::ConnectTo(server.port));
      ASSERT_TRUE(caller.WaitFor(c.node ? "Press any key to continue..." : kBusyLine))
          << c.what << "\n"
          << caller.screen().Text() << server.Errors();
    }
    ASSERT_TRUE(WaitUntil([&] { return ChildrenOf(server.gvhost->pid()).empty(); }, 20s)) << c.what;
    EXPECT_EQ(testing::ListDirectory(elsewhere), before) << c.what;
    if (c.node) {
      EXPECT_EQ(ReadFileBytes(server.Node(c.node) + "/GVDOORS.DAT").substr(0, 3),
                std::to_string(c.node) + "\r\n")
          << c.what;
    }
  }
}

}  // namespace
}  // namespace tac
