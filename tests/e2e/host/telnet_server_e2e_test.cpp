// gvhost telnet: the small telnet door server, two telnet clients at once over real
// loopback TCP, each on a node of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "host/child_process.h"
#include "host/user_index_file.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using testing::ReadFileBytes;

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

  explicit Server(const std::vector<std::string>& options = {}) {
    std::filesystem::create_directories(tacboard);
    e2e::WriteBoard(tacboard, {.Telegrams = true, .Users = {"annie", "Bob Ray"}});
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    host::ChildSpec spec;
    spec.argv = {
        e2e::ProgramPath("gvhost"), "telnet", "--listen", "127.0.0.1:0", "--dir", tacboard};
    spec.argv.insert(spec.argv.end(), options.begin(), options.end());
    spec.stdout_fd = out[1];
    errors = open((root.path() + "/gvhost.err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    spec.stderr_fd = errors;
    spec.env = {"LC_ALL=C.UTF-8"};
    gvhost = std::make_unique<host::ChildProcess>(spec);
    close(out[1]);
    std::smatch found;
    while (!std::regex_search(said, found, std::regex(R"(127\.0\.0\.1:(\d+),)"))) {
      pollfd wait{out[0], POLLIN, 0};
      char buffer[256];
      if (poll(&wait, 1, 20000) <= 0) break;
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (!found.empty()) port = std::stoi(found[1]);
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
  EXPECT_NE(ReadFileBytes(server.tacboard + "/2.BBS").find("Lunch at one?"), std::string::npos);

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

  // Stopping the server hangs up the call still running.
  server.gvhost->Kill(SIGTERM);
  EXPECT_TRUE(first.WaitForEnd()) << "the call goes on after the server was stopped";
  EXPECT_TRUE(e2e::ExitedWith(server.gvhost->WaitExit(15s), 0));
  EXPECT_EQ(e2e::ProcessesIn(server.Node(1)), 0);
  EXPECT_EQ(e2e::ProcessesIn(server.Node(2)), 0);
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

}  // namespace
}  // namespace tac
