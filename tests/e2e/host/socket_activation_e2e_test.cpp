// gvhost telnet started the way a systemd socket unit starts it, through
// systemd-socket-activate: with the unit's listening socket, and with Accept=yes, one
// connection per gvhost (telnet --inetd). Each serves a telnet caller to the main menu.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/call/child_process.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;

std::string SocketActivate() {
  for (const char* path : {"/usr/bin/systemd-socket-activate", "/bin/systemd-socket-activate"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// A port on 127.0.0.1 that nothing listens on just now.
int FreePort() {
  FileDescriptor probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(probe.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// systemd-socket-activate with its `flags`, listening on a free port and starting gvhost
// with `args`.
struct Activator {
  testing::TempDir root;
  std::string tacboard = root.path() + "/tacboard";
  std::unique_ptr<host::ChildProcess> process;
  int port = 0;
  std::string said;  // its standard error: what it listens on, what it starts

  Activator(const std::vector<std::string>& flags, const std::vector<std::string>& args) {
    std::filesystem::create_directories(tacboard);
    e2e::WriteBoard(tacboard, {.Users = {"annie"}});
    for (int attempt = 0; attempt < 5 && !Listening(); ++attempt) Start(flags, args);
  }
  ~Activator() {
    if (said_fd >= 0) close(said_fd);
  }

  // Reads what it says until `text` is there; false at the deadline or its end.
  bool WaitToSay(const std::string& text, std::chrono::milliseconds timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (said.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd wait{said_fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[512];
      const ssize_t n = read(said_fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      said.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

 private:
  bool Listening() { return port != 0 && said.find("Listening on") != std::string::npos; }

  void Start(const std::vector<std::string>& flags, const std::vector<std::string>& args) {
    process.reset();
    if (said_fd >= 0) close(said_fd);
    said.clear();
    port = FreePort();
    int err[2];
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    host::ChildSpec spec;
    spec.argv = {SocketActivate()};
    spec.argv.insert(spec.argv.end(), flags.begin(), flags.end());
    spec.argv.insert(spec.argv.end(), {"-l", "127.0.0.1:" + std::to_string(port),
                                       e2e::ProgramPath("gvhost"), "telnet", "--dir", tacboard});
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.stderr_fd = err[1];
    spec.env = {"LC_ALL=C.UTF-8"};
    process = std::make_unique<host::ChildProcess>(spec);
    close(err[1]);
    said_fd = err[0];
    // A port taken by someone else meanwhile: it ends at once, and the next try starts.
    if (!WaitToSay("Listening on")) port = 0;
  }

  int said_fd = -1;
};

// A telnet caller through the logon viewer to the door's main menu, then Q.
void CallToTheMainMenu(int port) {
  e2e::TelnetCaller caller(e2e::ConnectTo(port));
  ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
  caller.Type("x");
  ASSERT_TRUE(caller.WaitFor("Q]  Abort and quit back to BBS")) << caller.screen().Text();
  ASSERT_TRUE(caller.Press("Q", "Thanks for calling")) << caller.screen().Text();
  EXPECT_TRUE(caller.WaitForEnd());
}

TEST(SocketActivation, TheUnitsListeningSocketServesCallers) {
  if (SocketActivate().empty()) GTEST_SKIP() << "systemd-socket-activate is not installed";
  Activator activator({}, {});
  ASSERT_NE(activator.port, 0) << activator.said;
  // Started at the first connection, gvhost serves it and then the next one.
  CallToTheMainMenu(activator.port);
  CallToTheMainMenu(activator.port);
  activator.process->Kill(SIGTERM);
  EXPECT_TRUE(e2e::ExitedWith(activator.process->WaitExit(20s), 0)) << activator.said;
  EXPECT_EQ(e2e::ProcessesIn(activator.tacboard + "/nodes/1"), 0);
}

// Each connection a gvhost of its own: the connection passed as a socket unit with
// Accept=yes passes it, and on the standard streams as inetd gives it.
TEST(SocketActivation, EachConnectionGetsAnInetdGvhost) {
  if (SocketActivate().empty()) GTEST_SKIP() << "systemd-socket-activate is not installed";
  for (const std::vector<std::string>& flags :
       {std::vector<std::string>{"-a"}, std::vector<std::string>{"-a", "--inetd"}}) {
    SCOPED_TRACE(flags.back());
    Activator activator(flags, {"--inetd"});
    ASSERT_NE(activator.port, 0) << activator.said;
    CallToTheMainMenu(activator.port);
    // That gvhost ends with its call, and well.
    EXPECT_TRUE(activator.WaitToSay("died with code 0")) << activator.said;
    CallToTheMainMenu(activator.port);
    EXPECT_EQ(e2e::ProcessesIn(activator.tacboard + "/nodes/1"), 0);
  }
}

}  // namespace
}  // namespace tac
