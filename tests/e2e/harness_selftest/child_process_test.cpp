#include "host/call/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

#include "host/call/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace tac::host {
namespace {

using namespace std::chrono_literals;

// Runs sh -c script with stdout on a pipe and returns what it printed, and its status.
std::pair<std::string, std::optional<ExitStatus>> RunShell(const std::string& script,
                                                           ChildSpec spec = {}) {
  int out[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  spec.argv = {"/bin/sh", "-c", script};
  spec.stdout_fd = out[1];
  ChildProcess child(spec);
  close(out[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  return {text, child.WaitExit(10s)};
}

TEST(ChildProcessTest, ReportsExitCodesAndSignals) {
  EXPECT_EQ(Describe(RunShell("exit 3").second), "exit 3");
  EXPECT_EQ(Describe(RunShell("exit 0").second), "exit 0");
  ChildSpec spec;
  spec.argv = {"sleep", "30"};  // found through PATH
  ChildProcess child(spec);
  EXPECT_FALSE(child.WaitExit(50ms).has_value());
  EXPECT_TRUE(child.Running());
  child.Kill(SIGTERM);
  auto status = child.WaitExit(10s);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->exited);
  EXPECT_EQ(status->signal, SIGTERM);
  EXPECT_EQ(child.WaitExit(0ms)->signal, SIGTERM);  // the same status again
}

TEST(ChildProcessTest, StartFailuresThrowWithTheReason) {
  ChildSpec missing;
  missing.argv = {"/nonexistent/program"};
  try {
    ChildProcess child(missing);
    FAIL() << "started a program that does not exist";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
  }
  ChildSpec bad_dir;
  bad_dir.argv = {"/bin/true"};
  bad_dir.cwd = "/nonexistent/dir";
  EXPECT_THROW(ChildProcess child(bad_dir), std::system_error);
  EXPECT_THROW(ChildProcess child(ChildSpec{}), std::system_error);
}

TEST(ChildProcessTest, SetsDirectoryEnvironmentAndClosesOtherFds) {
  tac::testing::TempDir dir;
  int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec: the child must close it anyway
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(dup2(leaked, 47), 47);
  setenv("TAC_HARNESS_DROP", "x", 1);
  ChildSpec spec;
  spec.cwd = dir.path();
  spec.env = {"TAC_HARNESS_EXTRA=one two", "HOME=/elsewhere"};
  spec.unset_env = {"TAC_HARNESS_DROP"};
  auto [text, status] = RunShell(
      "pwd; echo \"$TAC_HARNESS_EXTRA|$HOME|${TAC_HARNESS_DROP-unset}\";"
      " if [ -e /proc/$$/fd/47 ]; then echo fd47 open; else echo fd47 closed; fi",
      spec);
  close(47);
  close(leaked);
  unsetenv("TAC_HARNESS_DROP");
  char real[4096];
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(text, std::string(real) + "\none two|/elsewhere|unset\nfd47 closed\n");
  EXPECT_EQ(Describe(status), "exit 0");
}

TEST(ChildProcessTest, TerminalBecomesTheControllingTerminal) {
  PtyPair pty(WindowSize{25, 80});
  ChildSpec spec;
  spec.terminal = pty.slave_path();
  auto [text, status] = RunShell("stty size; [ \"$(tty)\" = \"" + pty.slave_path() +
                                     "\" ] && echo same; exec 3</dev/tty && echo controlling",
                                 spec);
  EXPECT_EQ(text, "25 80\nsame\ncontrolling\n");
  EXPECT_EQ(Describe(status), "exit 0");
}

TEST(ChildProcessTest, DestructorKillsARunningChild) {
  pid_t pid;
  {
    ChildSpec spec;
    spec.argv = {"sleep", "30"};
    ChildProcess child(spec);
    pid = child.pid();
  }
  EXPECT_EQ(kill(pid, 0), -1);  // reaped: no such process
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace tac::host
