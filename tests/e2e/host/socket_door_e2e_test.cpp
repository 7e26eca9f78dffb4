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

#include "host/call/child_process.h"
#include "host/files/user_index_file.h"
#include "tests/e2e/harness/e2e_session.h"
#include "tests/e2e/harness/telnet_caller.h"
#include "tests/e2e/host/board_fixture.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

using namespace std::chrono_literals;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

enum class Way { kHandedOver, kCallBack, kCallBackRaw };

// A Tacboard directory with telegrams on and two users.
struct Board {
  testing::TempDir root;
  std::string tacboard = root.path() + "/tacboard";
  Board() {
    std::filesystem::create_directories(tacboard);
    e2e::WriteBoard(tacboard, {.Telegrams = true, .Users = {"annie", "Bob Ray"}});
  }
  std::string Node(int node) const { return tacboard + "/nodes/" + std::to_string(node); }
};

// One call: the BBS's node directory with the drop file for `alias` on `node`, and
// gvhost started as the BBS would start it for `way`.
struct Call {
  std::unique_ptr<host::ChildProcess> gvhost;
  std::unique_ptr<e2e::TelnetCaller> caller;

  Call(const Board& board, Way way, int node = 4, const std::string& alias = "annie") {
    std::string bbsNode = board.root.path() + "/bbs-node" + std::to_string(node);
    std::filesystem::create_directories(bbsNode);
    e2e::TestListener bbs;
    host::ChildSpec spec;
    spec.argv = {e2e::ProgramPath("gvhost"), "door",  "--dropfile",
                 bbsNode + "/DOOR32.SYS",    "--dir", board.tacboard};
    spec.cwd = bbsNode;
    spec.env = {"LC_ALL=C.UTF-8"};
    if (way == Way::kHandedOver) {
      // The BBS took the caller's call and hands its end over by number.
      FileDescriptor client = e2e::ConnectTo(bbs.port);
      FileDescriptor taken = bbs.Accept();
      WriteFileBytes(bbsNode + "/DOOR32.SYS", e2e::Door32Sys(node, 2, taken.get(), alias));
      spec.inherit_fd = taken.get();
      gvhost = std::make_unique<host::ChildProcess>(spec);
      caller = std::make_unique<e2e::TelnetCaller>(std::move(client));
    } else {
      // The BBS listens and names its port on the door's command line; standard input
      // is /dev/null.
      // With --raw the BBS relays its caller's bytes as they are.
      WriteFileBytes(bbsNode + "/DOOR32.SYS", e2e::Door32Sys(node, 2, -1, alias));
      spec.argv.push_back("--connect");
      spec.argv.push_back("127.0.0.1:" + std::to_string(bbs.port));
      if (way == Way::kCallBackRaw) spec.argv.push_back("--raw");
      gvhost = std::make_unique<host::ChildProcess>(spec);
      caller = std::make_unique<e2e::TelnetCaller>(
          bbs.Accept(), e2e::TelnetCallerOptions{.Telnet = way != Way::kCallBackRaw});
    }
  }
};

class SocketDoor : public ::testing::TestWithParam<Way> {};

TEST_P(SocketDoor, ATelnetCallerCorrectsALineSavesItAndSendsATelegram) {
  Board board;
  Call call(board, GetParam());
  e2e::TelnetCaller& caller = *call.caller;

  ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
  if (GetParam() == Way::kCallBackRaw) {
    EXPECT_EQ(caller.Data().find('\xff'), std::string::npos) << "no telnet on a plain relay";
  } else {
    EXPECT_TRUE(caller.FarEndWill(TELNET_TELOPT_ECHO));
    EXPECT_TRUE(caller.FarEndWill(TELNET_TELOPT_SGA));
    EXPECT_TRUE(caller.FarEndWill(TELNET_TELOPT_BINARY));
    EXPECT_TRUE(caller.AskedToDo(TELNET_TELOPT_NAWS));
    EXPECT_TRUE(caller.AskedToDo(TELNET_TELOPT_TTYPE));
  }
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
  EXPECT_EQ(ReadFileBytes(board.tacboard + "/gvtacbrd.txt"), "Hello world\r\n");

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

  ASSERT_TRUE(caller.Press("Q", "Thanks for calling")) << caller.screen().Text();
  EXPECT_TRUE(caller.WaitForEnd()) << "the connection stays open after the door has ended";
  EXPECT_TRUE(e2e::ExitedWith(call.gvhost->WaitExit(10s), 0));
  // Written in the node, passed on to Bob's file as the call ended.
  EXPECT_NE(ReadFileBytes(board.tacboard + "/2.BBS").find("See you at noon"), std::string::npos);
  EXPECT_EQ(e2e::ProcessesIn(board.Node(4)), 0);
}

// The caller drops the connection: the programs see the hang-up and gvhost ends.
TEST_P(SocketDoor, TheCallerHangingUpEndsTheCall) {
  Board board;
  Call call(board, GetParam());
  ASSERT_TRUE(call.caller->WaitFor("Press any key to continue...")) << call.caller->screen().Text();
  call.caller->HangUp();
  std::optional<host::ExitStatus> status = call.gvhost->WaitExit(8s);
  ASSERT_TRUE(status.has_value()) << "gvhost still runs after the caller hung up";
  EXPECT_TRUE(status->exited) << host::Describe(status);
  EXPECT_EQ(e2e::ProcessesIn(board.Node(4)), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, SocketDoor,
                         ::testing::Values(Way::kHandedOver, Way::kCallBack, Way::kCallBackRaw),
                         [](const auto& p) {
                           return p.param == Way::kHandedOver ? "HandedOver"
                                  : p.param == Way::kCallBack ? "CallBack"
                                                              : "CallBackRaw";
                         });

// Calls on different nodes run at once, each in its own node directory; a caller the
// index does not know joins it once, and a caller on another node can then send them a
// telegram. Only a second call on the same node is sent away.
TEST(Nodes, ANewCallerJoinsTheIndexOnceAndGetsATelegramFromAnotherNode) {
  Board board;
  const std::string index = board.tacboard + "/GVUSERS.PTR";
  auto record = host::EncodeUserRecord("Cy New");
  const std::string cyRecord(reinterpret_cast<const char*>(record.data()), record.size());

  Call cy(board, Way::kHandedOver, 1, "Cy New");
  ASSERT_TRUE(cy.caller->WaitFor("Press any key to continue...")) << cy.caller->screen().Text();
  ASSERT_EQ(ReadFileBytes(index).size(), 3 * host::kUserRecordSize);
  EXPECT_EQ(ReadFileBytes(index).substr(2 * host::kUserRecordSize), cyRecord);

  {
    Call busy(board, Way::kCallBack, 1, "Bob Ray");
    EXPECT_TRUE(busy.caller->WaitFor("Tacboard is in use on another line. Please try again later."))
        << busy.caller->screen().Text();
    // Not served: the BBS hears of it through the status.
    EXPECT_TRUE(e2e::ExitedWith(busy.gvhost->WaitExit(10s), 1));
  }

  Call ann(board, Way::kCallBack, 2, "annie");
  e2e::TelnetCaller& caller = *ann.caller;
  ASSERT_TRUE(caller.WaitFor("Press any key to continue...")) << caller.screen().Text();
  caller.Type("x");
  ASSERT_TRUE(caller.WaitFor("T]  Toggle as message or telegram")) << caller.screen().Text();
  ASSERT_TRUE(caller.Press("T", "Message will be saved as a telegram")) << caller.screen().Text();
  ASSERT_TRUE(caller.Press("E", "Line 1:")) << caller.screen().Text();
  caller.Type("Welcome aboard, Cy\r/M\r");
  ASSERT_TRUE(caller.WaitFor("S]  Save message")) << caller.screen().Text();
  ASSERT_TRUE(caller.Press("S", "Please enter the callers name")) << caller.screen().Text();
  caller.Type("cy new\r");
  ASSERT_TRUE(caller.WaitFor("Continue (y/n)")) << caller.screen().Text();
  caller.Type("y");
  ASSERT_TRUE(caller.WaitFor("Telegram saved...")) << caller.screen().Text();
  EXPECT_TRUE(e2e::ProcessesIn(board.Node(1)) >= 1) << "node 1's call ended meanwhile";
  caller.HangUp();
  cy.caller->HangUp();
  EXPECT_TRUE(ann.gvhost->WaitExit(10s).has_value());
  EXPECT_TRUE(cy.gvhost->WaitExit(10s).has_value());
  // Written in Ann's node, passed on to Cy's file as her call ended.
  EXPECT_NE(ReadFileBytes(board.tacboard + "/3.BBS").find("Welcome aboard, Cy"), std::string::npos);

  // Cy calls again: the index already has them.
  Call again(board, Way::kHandedOver, 1, "Cy New");
  ASSERT_TRUE(again.caller->WaitFor("Press any key to continue..."))
      << again.caller->screen().Text();
  EXPECT_EQ(ReadFileBytes(index).size(), 3 * host::kUserRecordSize);
}

}  // namespace
}  // namespace tac
