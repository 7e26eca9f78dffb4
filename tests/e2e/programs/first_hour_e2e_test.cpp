// "The first hour" of the sysop's guide, walked as it is written in a scratch root: the
// directories owned by the user that runs the programs (the package's tacboard, or a
// real BBS's own user), who then runs every step, from the set-up to a
// caller's saved message seen at the next logon, and a telegram to a second user shown
// at that user's next logon and then taken away. Under root the BBS's user is nobody
// (65534); otherwise it is the user running the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness/e2e_session.h"
#include "tests/support/temp_dir.h"

namespace tac {
namespace {

constexpr uid_t kNobody = 65534;

// Tacboard's files as the guide names them, below the scratch root.
struct Layout {
  testing::TempDir root;
  std::string tacboard = root.path() + "/srv/tacboard";
  std::string work = root.path() + "/srv/bbs/work";
  std::string display = root.path() + "/srv/bbs/display";
  uid_t bbs = geteuid() == 0 ? kNobody : geteuid();
  gid_t bbsGroup = geteuid() == 0 ? kNobody : getegid();

  // A step of the guide as the BBS's user: `runuser -u tacboard -- ARGS`, here through setpriv.
  e2e::E2eOptions AsBbs(const std::vector<std::string>& args, const std::string& dir) const {
    e2e::E2eOptions options;
    options.work_dir = dir;
    if (geteuid() == 0) {
      options.program = "/usr/bin/setpriv";
      options.args = {"--reuid=" + std::to_string(bbs), "--regid=" + std::to_string(bbsGroup),
                      "--clear-groups", "env", "HOME=/tmp"};
    } else {
      options.program = "/usr/bin/env";
    }
    options.args.insert(options.args.end(), args.begin(), args.end());
    return options;
  }
};

// The programs' own directory must be open to the BBS's user.
bool ProgramsWithinReach(const Layout& layout) {
  e2e::E2eSession s(layout.AsBbs({"test", "-x", e2e::ProgramPath("gvhost")}, layout.root.path()));
  return e2e::ExitedWith(s.WaitExit(), 0);
}

// What in `dir` (itself included) does not belong to `uid`, whose later calls would then
// fail to change it.
std::vector<std::string> NotOwnedBy(const std::string& dir, uid_t uid) {
  std::vector<std::string> strangers;
  std::vector<std::string> paths = {dir};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    paths.push_back(entry.path().string());
  }
  for (const std::string& path : paths) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && info.st_uid != uid) strangers.push_back(path);
  }
  return strangers;
}

// At the door's main menu: E, a line of text, and /M to end the message; true once the
// menu is back.
bool EnterOneLine(e2e::E2eSession& s, const std::string& line) {
  if (!s.PressLocalAtMenu("E", "Line 1:")) return false;
  s.TypeLocal(line + "\r");
  if (!s.WaitForLocal("Line 2:")) return false;
  s.TypeLocal("/M\r");
  return s.WaitForLocal("S]  Save message");
}

TEST(FirstHour, FromTheSetUpToASavedMessageAndATelegramAsTheBbsUser) {
  Layout layout;
  ASSERT_EQ(chmod(layout.root.path().c_str(), 0755), 0);
  if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  if (!ProgramsWithinReach(layout)) GTEST_SKIP() << "the build is out of the BBS user's reach";

  // Step 2: the directories, the BBS's user as their owner, made as root would.
  {
    e2e::E2eOptions install;
    install.program = "/usr/bin/install";
    install.args = {"-d",
                    "-o",
                    std::to_string(layout.bbs),
                    "-g",
                    std::to_string(layout.bbsGroup),
                    layout.tacboard,
                    layout.work,
                    layout.display};
    install.work_dir = layout.root.path();
    e2e::E2eSession s(install);
    ASSERT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  }
  // The set-up, its answers from a pipe; the paths lead to directories, so no warning.
  {
    e2e::E2eOptions options = layout.AsBbs({e2e::ProgramPath("gvtacset")}, layout.tacboard);
    options.stdin_pipe = true;
    e2e::E2eSession s(options);
    ASSERT_TRUE(s.TypeLocal("Sam Sysop\nNight Owl BBS\n3\n1Y054Y255\nYY" + layout.work + "\n" +
                            layout.display + "\n"));
    s.CloseLocalInput();
    ASSERT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("Writing Message Data:")) << s.Dump();
    EXPECT_FALSE(s.LocalScreen().Contains("Warning")) << s.Dump();
  }
  EXPECT_EQ(
      testing::ListDirectory(layout.tacboard),
      (std::vector<std::string>{"gvtacbrd.cfg", "gvtacbrd.dat", "gvtacbrd.his", "gvtacbrd.lck"}));
  // Step 3: the default message, written in a UTF-8 editor.
  {
    e2e::E2eOptions options = layout.AsBbs({"sh", "-c", "cat > gvtacbrd.dft"}, layout.tacboard);
    options.stdin_pipe = true;
    e2e::E2eSession s(options);
    ASSERT_TRUE(s.TypeLocal("Welcome to the Night Owl \u2014 caf\u00e9 au lait\n"));
    s.CloseLocalInput();
    ASSERT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  }
  // Step 5: a user, then a call as that user.
  {
    e2e::E2eSession s(
        layout.AsBbs({e2e::ProgramPath("gvhost"), "users", "add", "--dir", layout.work, "Ann Lee"},
                     layout.tacboard));
    ASSERT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  }
  // A remote call as the guide types it, the caller at this terminal.
  auto callAs = [&](const std::string& name) {
    return std::vector<std::string>{e2e::ProgramPath("gvhost"),
                                    "logon",
                                    "--dir",
                                    layout.tacboard,
                                    "--remote",
                                    "--name",
                                    name,
                                    "--level",
                                    "10"};
  };
  const std::vector<std::string> call = callAs("Ann Lee");
  {
    e2e::E2eSession s(layout.AsBbs(call, layout.tacboard));
    ASSERT_TRUE(s.WaitForLocal("Press any key to continue...")) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("Welcome to the Night Owl ? caf\u00e9 au lait"))
        << s.Dump();
    s.TypeLocal("x");
    ASSERT_TRUE(s.WaitForLocal("E]  Enter a message")) << s.Dump();
    ASSERT_TRUE(EnterOneLine(s, "Hello from Ann")) << s.Dump();
    ASSERT_TRUE(s.PressLocalAtMenu("S", "Do you want to save this message? (Y/N)")) << s.Dump();
    s.TypeLocal("Y");
    ASSERT_TRUE(s.WaitForLocal("do you wish to do so? (Y/N)")) << s.Dump();
    s.TypeLocal("N");
    ASSERT_TRUE(s.WaitForLocal("Hello from Ann")) << s.Dump();
    ASSERT_TRUE(s.WaitForLocal("Q]  Abort and quit back to BBS")) << s.Dump();
    ASSERT_TRUE(s.PressLocalAtMenu("Q", "Returning you to Night Owl BBS")) << s.Dump();
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(std::chrono::seconds(30)), 0)) << s.Dump();
  }
  EXPECT_EQ(testing::ReadFileBytes(layout.tacboard + "/gvtacbrd.txt"), "Hello from Ann\r\n");
  // The next call: the viewer shows the message and its first viewer is told so.
  {
    e2e::E2eSession s(layout.AsBbs(call, layout.tacboard));
    ASSERT_TRUE(s.WaitForLocal("Press any key to continue...")) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("Hello from Ann")) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("You are the first to see this message!")) << s.Dump();
    s.TypeLocal("x");
    ASSERT_TRUE(s.WaitForLocal("Q]  Abort and quit back to BBS")) << s.Dump();
    ASSERT_TRUE(s.PressLocalAtMenu("Q", "Returning you to Night Owl BBS")) << s.Dump();
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(std::chrono::seconds(30)), 0)) << s.Dump();
  }
  // Step 6: the local screen's log, readable as it stands.
  EXPECT_NE(testing::ReadFileBytes(layout.tacboard + "/node-local.log")
                .find("Sysop info: Message author is Ann Lee"),
            std::string::npos);
  // Step 7: a second user, and a telegram to them from Ann's call.
  {
    e2e::E2eSession s(layout.AsBbs(
        {e2e::ProgramPath("gvhost"), "users", "add", "--dir", layout.work, "Bob Smith"},
        layout.tacboard));
    ASSERT_TRUE(e2e::ExitedWith(s.WaitExit(), 0)) << s.Dump();
  }
  {
    e2e::E2eSession s(layout.AsBbs(call, layout.tacboard));
    ASSERT_TRUE(s.WaitForLocal("Press any key to continue...")) << s.Dump();
    s.TypeLocal("x");
    ASSERT_TRUE(s.WaitForLocal("E]  Enter a message")) << s.Dump();
    ASSERT_TRUE(EnterOneLine(s, "Hi Bob, welcome aboard")) << s.Dump();
    ASSERT_TRUE(s.PressLocalAtMenu("T", "Message will be saved as a telegram")) << s.Dump();
    ASSERT_TRUE(
        s.PressLocalAtMenu("S", "Please enter the callers name you wish to send the telegram to."))
        << s.Dump();
    s.TypeLocal("Bob Smith\r");
    ASSERT_TRUE(s.WaitForLocal("Continue (y/n)")) << s.Dump();
    s.TypeLocal("Y");
    ASSERT_TRUE(s.WaitForLocal("Telegram saved...")) << s.Dump();
    ASSERT_TRUE(s.WaitForLocal("Q]  Abort and quit back to BBS")) << s.Dump();
    ASSERT_TRUE(s.PressLocalAtMenu("Q", "Returning you to Night Owl BBS")) << s.Dump();
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(std::chrono::seconds(30)), 0)) << s.Dump();
  }
  // Bob is user 2; the public message stays Ann's first one.
  const std::string telegram = layout.display + "/2.BBS";
  const std::string sent = testing::ReadFileBytes(telegram);
  EXPECT_TRUE(sent.starts_with("\r\nTacboard for Gavelin BBS!  Telegram sent ")) << sent;
  EXPECT_TRUE(
      sent.ends_with("\r\nby Ann Lee\r\nStart:\r\nHi Bob, welcome aboard\r\nStop:\r\n\x10\r\n"))
      << sent;
  EXPECT_EQ(testing::ReadFileBytes(layout.tacboard + "/gvtacbrd.txt"), "Hello from Ann\r\n");
  // Bob's call: after the message, his telegram; once he has read it, it is gone.
  {
    e2e::E2eSession s(layout.AsBbs(callAs("Bob Smith"), layout.tacboard));
    ASSERT_TRUE(s.WaitForLocal("Press any key to continue...")) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("Hello from Ann")) << s.Dump();
    s.TypeLocal("x");
    ASSERT_TRUE(s.WaitForLocal("Hi Bob, welcome aboard", std::chrono::seconds(30))) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("Tacboard for Gavelin BBS!  Telegram sent ")) << s.Dump();
    EXPECT_TRUE(s.LocalScreen().Contains("by Ann Lee")) << s.Dump();
    ASSERT_TRUE(s.WaitForLocal("Press any key to continue...")) << s.Dump();
    s.TypeLocal("x");
    ASSERT_TRUE(s.WaitForLocal("Q]  Abort and quit back to BBS", std::chrono::seconds(30)))
        << s.Dump();
    EXPECT_FALSE(std::filesystem::exists(telegram));
    ASSERT_TRUE(s.PressLocalAtMenu("Q", "Returning you to Night Owl BBS")) << s.Dump();
    EXPECT_TRUE(e2e::ExitedWith(s.WaitExit(std::chrono::seconds(30)), 0)) << s.Dump();
  }
  EXPECT_EQ(testing::ListDirectory(layout.display), std::vector<std::string>{});
  for (const std::string& dir : {layout.tacboard, layout.work, layout.display}) {
    EXPECT_EQ(NotOwnedBy(dir, layout.bbs), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tac
