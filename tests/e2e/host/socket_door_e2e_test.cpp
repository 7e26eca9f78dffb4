// gvhost as a door on a telnet connection over real loopback TCP: the socket handed over
// in DOOR32.SYS, and the door calling the BBS back (--connect). The caller is a telnet
// client that negotiates its window size and terminal type and types as today's
// terminal programs do.
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "host/child_process.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

enum class Way { kHandedOver, kCallBack };

// A Tacboard directory with telegrams on and two users, a node directory with the
// drop file, and gvhost started as the BBS would start it for `way`.
struct SocketCall {
  testing::TempDir root;
  std::string tacboard = root.path() + "/tacboard";
  std::string node = root.path() + "/node4";
  std::unique_ptr<host::ChildProcess> gvhost;
  std::unique_ptr<e2e::TelnetCaller> caller;

  explicit SocketCall(Way way) {
    std::filesystem::create_directories(tacboard);
    std::filesystem::create_directories(node);
    e2e::WriteBoard(tacboard, {.Telegrams = true, .Users = {"annie", "Bob Ray"}});
    e2e::TestListener bbs;
    host::ChildSpec spec;
    spec.argv = {e2e::ProgramPath("gvhost"), "door",  "--dropfile",
                 node + "/DOOR32.SYS",       "--dir", tacboard};
    spec.cwd = node;
    spec.env = {"LC_ALL=C.UTF-8"};
    if (way == Way::kHandedOver) {
      // The BBS took the caller's call and hands its end over by number.
      FileDescriptor client = e2e::ConnectTo(bbs.port);
      FileDescriptor taken = bbs.Accept();
      WriteFileBytes(node + "/DOOR32.SYS", e2e::Door32Sys(4, 2, taken.get()));
      spec.inherit_fd = taken.get();
      gvhost = std::make_unique<host::ChildProcess>(spec);
      caller = std::make_unique<e2e::TelnetCaller>(std::move(client));
    } else {
      // The BBS listens and names its port on the door's command line; standard input
      // is /dev/null.
      WriteFileBytes(node + "/DOOR32.SYS", e2e::Door32Sys(4, 2, -1));
      spec.argv.push_back("--connect");
      spec.argv.push_back("127.0.0.1:" + std::to_string(bbs.port));
      gvhost = std::make_unique<host::ChildProcess>(spec);
      caller = std::make_unique<e2e::TelnetCaller>(bbs.Accept());
    }
  }
};

class SocketDoor : public ::testing::TestWithParam<Way> {};

TEST_P(SocketDoor, ATelnetCallerCorrectsALineSavesItAndSendsATelegram) {
  SocketCall call(GetParam());
  e2e::TelnetCaller& caller = *call.caller;

  ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
  EXPECT_TRUE(caller.FarEndWill(TELNET_TELOPT_ECHO));
  EXPECT_TRUE(caller.FarEndWill(TELNET_TELOPT_SGA));
  EXPECT_TRUE(caller.FarEndWill(TELNET_TELOPT_BINARY));
  EXPECT_TRUE(caller.AskedToDo(TELNET_TELOPT_NAWS));
  EXPECT_TRUE(caller.AskedToDo(TELNET_TELOPT_TTYPE));
  caller.Type("x");
  ASSERT_TRUE(caller.WaitFor("E]  Enter a message")) << caller.screen().Text();

  // Delete for Backspace, a cursor key typed into the line, Enter as CR LF.
  ASSERT_TRUE(caller.Press("E", "Line 1:")) << caller.screen().Text();
  caller.Type("Hellp\x7fo \x1b[Aworld\r\n");
  ASSERT_TRUE(caller.WaitFor("Line 2:")) << caller.screen().Text();
  caller.Type("/M\r\n");
  ASSERT_TRUE(caller.WaitFor("S]  Save message")) << caller.screen().Text();
  ASSERT_TRUE(caller.Press("S", "Do you want to save this message? (Y/N)"))
      << caller.screen().Text();
  caller.Type("Y");
  ASSERT_TRUE(caller.WaitFor("Hello world")) << caller.screen().Text();
  ASSERT_TRUE(caller.WaitFor("T]  Toggle as message or telegram")) << caller.screen().Text();
  EXPECT_EQ(ReadFileBytes(call.tacboard + "/gvtacbrd.txt"), "Hello world\r\n");

  // A telegram: the LF after the addressee's name must not answer "Continue (y/n)".
  ASSERT_TRUE(caller.Press("T", "Message will be saved as a telegram")) << caller.screen().Text();
  ASSERT_TRUE(caller.Press("E", "you will erase the current message")) << caller.screen().Text();
  caller.Type("Y");
  ASSERT_TRUE(caller.WaitFor("Line 1:")) << caller.screen().Text();
  caller.Type("See you at noon\r\n/M\r\n");
  ASSERT_TRUE(caller.WaitFor("S]  Save message")) << caller.screen().Text();
  ASSERT_TRUE(caller.Press("S", "Please enter the callers name")) << caller.screen().Text();
  caller.Type("Bob Ray\r\n");
  ASSERT_TRUE(caller.WaitFor("Continue (y/n)")) << caller.screen().Text();
  caller.Type("y");
  ASSERT_TRUE(caller.WaitFor("Telegram saved...")) << caller.screen().Text();
  EXPECT_NE(ReadFileBytes(call.tacboard + "/2.BBS").find("See you at noon"), std::string::npos);

  ASSERT_TRUE(caller.Press("Q", "Thanks for calling")) << caller.screen().Text();
  EXPECT_TRUE(caller.WaitForEnd()) << "the connection stays open after the door has ended";
  EXPECT_TRUE(e2e::ExitedWith(call.gvhost->WaitExit(10s), 0));
  EXPECT_EQ(e2e::ProcessesIn(call.tacboard), 0);
}

// The caller drops the connection: the programs see the hang-up and gvhost ends.
TEST_P(SocketDoor, TheCallerHangingUpEndsTheCall) {
  SocketCall call(GetParam());
  ASSERT_TRUE(call.caller->WaitFor("Press any key to continue...")) << call.caller->screen().Text();
  call.caller->HangUp();
  std::optional<host::ExitStatus> status = call.gvhost->WaitExit(8s);
  ASSERT_TRUE(status.has_value()) << "gvhost still runs after the caller hung up";
  EXPECT_TRUE(status->exited) << host::Describe(status);
  EXPECT_EQ(e2e::ProcessesIn(call.tacboard), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, SocketDoor, ::testing::Values(Way::kHandedOver, Way::kCallBack),
                         [](const auto& p) {
                           return p.param == Way::kHandedOver ? "HandedOver" : "CallBack";
                         });

}  // namespace
}  // namespace tac
